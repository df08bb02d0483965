/*
 * Implements the adapter model. Host bytes enter through Receive or ReceivePlain and go into the
 * FrameParser. Handle counts rejections and passes accepted frames to Answer, which dispatches by
 * command and keeps the block position. Every answer goes through Send, which applies the current
 * fault with ShapeAnswer before queuing the bytes in output_ for the transport's TakeOutput.
 * Public methods take mutex_; private helpers assume it is already held, which is why the logger
 * runs under the lock.
 */
#include "sim/virtual_adapter.h"

#include <algorithm>
#include <utility>

namespace kesta::sim {

// Both DS commands serve a DS1995 and a DS1996 alike; every command that is not a chip read or
// write gives false.
bool CommandServesChip(std::uint8_t command, ChipKind kind) {
  switch (command) {
    case CmdRead24C16:
    case CmdWrite24C16:
      return kind == ChipKind::Chip24C16;
    case CmdRead24C32:
    case CmdWrite24C32:
      return kind == ChipKind::Chip24C32;
    case CmdRead24C64:
    case CmdWrite24C64:
      return kind == ChipKind::Chip24C64;
    case CmdReadDS:
    case CmdWriteDS:
      return kind == ChipKind::DS1995 || kind == ChipKind::DS1996;
    default:
      return false;
  }
}

// Chips.

std::optional<Chip> VirtualAdapter::Insert(Chip chip) {
  std::lock_guard lock(mutex_);
  // resize cuts a longer image and pads a shorter one with 0xFF, so ReadBlock and WriteBlock can
  // always address whole blocks of ChipSize.
  chip.bytes.resize(ChipSize(chip.kind), 0xFF);
  return std::exchange(inserted_, std::move(chip));
}

std::optional<Chip> VirtualAdapter::Remove() {
  std::lock_guard lock(mutex_);
  return std::exchange(inserted_, std::nullopt);
}

std::optional<Chip> VirtualAdapter::SetAside(Chip chip) {
  std::lock_guard lock(mutex_);
  chip.bytes.resize(ChipSize(chip.kind), 0xFF);
  return std::exchange(aside_, std::move(chip));
}

std::optional<Chip> VirtualAdapter::TakeAside() {
  std::lock_guard lock(mutex_);
  return std::exchange(aside_, std::nullopt);
}

// Works with only one of the two present; the missing one simply moves to the other slot.
bool VirtualAdapter::Swap() {
  std::lock_guard lock(mutex_);
  if (!inserted_ && !aside_) return false;
  std::swap(inserted_, aside_);
  return true;
}

std::optional<Chip> VirtualAdapter::InsertedChip() const {
  std::lock_guard lock(mutex_);
  return inserted_;
}

std::optional<Chip> VirtualAdapter::AsideChip() const {
  std::lock_guard lock(mutex_);
  return aside_;
}

// Readers.

void VirtualAdapter::TouchKey(ReaderKey key) {
  std::lock_guard lock(mutex_);
  touched_.push_back(key);
}

std::size_t VirtualAdapter::WaitingKeys() const {
  std::lock_guard lock(mutex_);
  return touched_.size();
}

// A card goes out at once, without any host frame. cardsSent counts it even when the active fault
// suppresses the bytes.
bool VirtualAdapter::PresentCard(ReaderKey key) {
  std::lock_guard lock(mutex_);
  if (!rfidOn_) {
    ++counters_.cardsIgnored;
    Log("card " + ReaderKeyText(key) + " not seen: the RFID reader is off");
    return false;
  }
  ++counters_.cardsSent;
  // Reader frames carry no block, so Send is given 0 for its fault matching and log.
  Send(AnswerKind::ReaderFrame, CmdStartRfid, 0, ReaderFrame(key));
  return true;
}

bool VirtualAdapter::RfidOn() const {
  std::lock_guard lock(mutex_);
  return rfidOn_;
}

// Faults.

void VirtualAdapter::SetFault(const AdapterFault& fault) {
  std::lock_guard lock(mutex_);
  fault_ = fault;
}

void VirtualAdapter::ClearFault() {
  std::lock_guard lock(mutex_);
  fault_ = {};
}

AdapterFault VirtualAdapter::Fault() const {
  std::lock_guard lock(mutex_);
  return fault_;
}

// Input.

void VirtualAdapter::Receive(std::uint8_t byte, bool ninthBit) {
  std::lock_guard lock(mutex_);
  Accept(ninthBit, byte);
}

void VirtualAdapter::ReceivePlain(std::uint8_t byte) {
  std::lock_guard lock(mutex_);
  Accept(std::nullopt, byte);
}

// Expects mutex_ held; a nullopt ninth bit tells the parser the transport cannot carry it.
void VirtualAdapter::Accept(std::optional<bool> ninthBit, std::uint8_t byte) {
  ++counters_.bytesReceived;
  Handle(parser_.Feed(byte, ninthBit));
}

void VirtualAdapter::LineIdle() {
  std::lock_guard lock(mutex_);
  Handle(parser_.LineIdle());
}

bool VirtualAdapter::InFrame() const {
  std::lock_guard lock(mutex_);
  return parser_.InFrame();
}

void VirtualAdapter::PortOpened() {
  std::lock_guard lock(mutex_);
  ++counters_.portOpens;
  // Touched keys, inserted chips and rfidOn_ survive an open; only the parser, the pending answers
  // and the position are reset.
  parser_.Reset();
  output_.clear();
  ResetPosition();
}

void VirtualAdapter::PortClosed() {
  std::lock_guard lock(mutex_);
  ++counters_.portCloses;
  parser_.Reset();
  output_.clear();
  ResetPosition();
}

// A result that is neither a rejection nor a frame (the parser still collecting bytes) changes
// nothing.
void VirtualAdapter::Handle(const FrameParser::Result& result) {
  if (const auto* rejection = std::get_if<FrameRejection>(&result)) {
    ++counters_.framesRejected;
    lastRejection_ = *rejection;
    Log("frame rejected: " + std::string(FrameErrorText(rejection->error)));
  } else if (const auto* frame = std::get_if<Frame>(&result)) {
    ++counters_.framesAccepted;
    Answer(*frame);
  }
}

void VirtualAdapter::ResetPosition() {
  positionCommand_.reset();
  position_ = 0;
}

void VirtualAdapter::Answer(const Frame& frame) {
  const AdapterCommandInfo* info = FindAdapterCommand(frame.command);
  if (info == nullptr) return;  // the parser lets only commands of the table through
  // For example, three reads give positions 0, 1 and 2; a following write finds another command
  // and starts again at 0.
  if (positionCommand_ != frame.command) {
    position_ = 0;
    positionCommand_ = frame.command;
  }
  if (logEveryFrame_) Log(std::string(info->name) + ", block " + std::to_string(position_));
  // A frame counts as silent when answers did not grow. That covers missing chips, an empty key
  // queue, CmdStartRfid and answers a fault swallowed whole.
  const std::size_t answersBefore = counters_.answers;
  switch (frame.command) {
    case CmdRead24C16:
    case CmdRead24C32:
    case CmdRead24C64:
    case CmdReadDS:
      ReadBlock(*info);
      break;
    case CmdWrite24C16:
    case CmdWrite24C32:
    case CmdWrite24C64:
    case CmdWriteDS:
      WriteBlock(*info, frame.data);
      break;
    case CmdPollTouch:
      // The oldest touched key is answered and leaves the queue; with none waiting the poll stays
      // silent.
      if (!touched_.empty()) {
        const ReaderKey key = touched_.front();
        touched_.pop_front();
        Send(AnswerKind::ReaderFrame, CmdPollTouch, 0, ReaderFrame(key));
      }
      break;
    case CmdStartRfid:
      rfidOn_ = true;
      Log("RFID reader on");
      break;
    case CmdStop: {
      rfidOn_ = false;
      // Stopping also ends the current run, so the next block request addresses block 0.
      ResetPosition();
      const std::uint8_t ready[] = {kAdapterReady};
      Send(AnswerKind::Ready, CmdStop, 0, ready);
      break;
    }
    default:
      break;
  }
  if (counters_.answers == answersBefore) ++counters_.silentFrames;
}

// Logs why a block request stays silent; returning false leaves position_ untouched, so failed
// requests do not advance the run.
bool VirtualAdapter::ChipAnswers(const AdapterCommandInfo& info) const {
  if (!inserted_) {
    Log(std::string(info.name) + ": no chip inserted");
    return false;
  }
  if (!CommandServesChip(info.code, inserted_->kind)) {
    Log(std::string(info.name) + ": the inserted " + std::string(ChipName(inserted_->kind)) + " does not answer it");
    return false;
  }
  return true;
}

void VirtualAdapter::ReadBlock(const AdapterCommandInfo& info) {
  if (!ChipAnswers(info)) return;
  const std::size_t blocks = inserted_->bytes.size() / info.blockSize;
  // The position wraps over the chip's block count: a 2048-byte chip with 128-byte blocks has 16
  // blocks, so position 17 reads block 1, starting at byte 128.
  const std::size_t start = (position_ % blocks) * info.blockSize;
  std::vector<std::uint8_t> answer(inserted_->bytes.begin() + static_cast<std::ptrdiff_t>(start),
                                   inserted_->bytes.begin() + static_cast<std::ptrdiff_t>(start + info.blockSize));
  // The answer is the block followed by its 8-bit sum.
  answer.push_back(Sum8(answer));
  ++counters_.blocksRead;
  // Send gets the unwrapped position, then position_ advances for the next request of the run.
  Send(AnswerKind::ReadBlock, info.code, position_++, answer);
}

void VirtualAdapter::WriteBlock(const AdapterCommandInfo& info, std::span<const std::uint8_t> data) {
  if (!ChipAnswers(info)) return;
  const std::size_t blocks = inserted_->bytes.size() / info.blockSize;
  const std::size_t start = (position_ % blocks) * info.blockSize;
  std::copy(data.begin(), data.end(), inserted_->bytes.begin() + static_cast<std::ptrdiff_t>(start));
  ++counters_.blocksWritten;
  // The acknowledgement is the sum of the data as received, so the host can compare it with the
  // sum of what it sent.
  const std::uint8_t ack[] = {Sum8(data)};
  Send(AnswerKind::WriteAck, info.code, position_++, ack);
}

void VirtualAdapter::Send(AnswerKind kind, std::uint8_t command, std::size_t block,
                          std::span<const std::uint8_t> answer) {
  bool changed = false;
  // ShapeAnswer may cut, alter or empty the answer according to fault_; changed reports whether it
  // did.
  const std::vector<OutputByte> shaped = ShapeAnswer(fault_, kind, command, block, answer, &changed);
  if (changed) {
    ++counters_.faultsApplied;
    Log("fault " + std::string(FaultKindName(fault_.kind)) + " on block " + std::to_string(block));
  }
  // An answer the fault emptied queues nothing and is not counted in answers, though faultsApplied
  // was counted above.
  if (shaped.empty()) return;
  ++counters_.answers;
  output_.insert(output_.end(), shaped.begin(), shaped.end());
}

// Output.

bool VirtualAdapter::HasOutput() const {
  std::lock_guard lock(mutex_);
  return !output_.empty();
}

std::size_t VirtualAdapter::OutputSize() const {
  std::lock_guard lock(mutex_);
  return output_.size();
}

// Hands the whole queue over with each byte's pause and leaves it empty, so a later call returns
// only newer answers.
std::vector<OutputByte> VirtualAdapter::TakeOutput() {
  std::lock_guard lock(mutex_);
  std::vector<OutputByte> out(output_.begin(), output_.end());
  output_.clear();
  return out;
}

std::vector<std::uint8_t> VirtualAdapter::TakeOutputBytes() {
  std::lock_guard lock(mutex_);
  std::vector<std::uint8_t> out;
  out.reserve(output_.size());
  for (const OutputByte& byte : output_) out.push_back(byte.value);
  output_.clear();
  return out;
}

void VirtualAdapter::DiscardOutput() {
  std::lock_guard lock(mutex_);
  output_.clear();
}

// State.

std::size_t VirtualAdapter::BlockPosition() const {
  std::lock_guard lock(mutex_);
  return position_;
}

AdapterCounters VirtualAdapter::Counters() const {
  std::lock_guard lock(mutex_);
  return counters_;
}

std::optional<FrameRejection> VirtualAdapter::LastRejection() const {
  std::lock_guard lock(mutex_);
  return lastRejection_;
}

std::string VirtualAdapter::LastRejectionText() const {
  std::lock_guard lock(mutex_);
  // Empty when no frame has been rejected since the adapter was made.
  return lastRejection_ ? std::string(FrameErrorText(lastRejection_->error)) : std::string();
}

void VirtualAdapter::SetLogger(std::function<void(std::string_view)> logger, bool everyFrame) {
  std::lock_guard lock(mutex_);
  logger_ = std::move(logger);
  // Both settings change together under the lock, so a frame in progress sees either the old pair
  // or the new one.
  logEveryFrame_ = everyFrame;
}

// Called only with mutex_ held, so the logger must not call back into the adapter.
void VirtualAdapter::Log(const std::string& text) const {
  if (logger_) logger_(text);
}

}  // namespace kesta::sim
