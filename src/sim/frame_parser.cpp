/*
 * Rebuilds request frames from single bytes with a state machine. Feed dispatches on `state_`:
 * Start chooses the command row and the next state, DataByte collects the data and checks the sum,
 * and TrailerByte hands out the frame. Reject sets the next state and reports the error.
 * `commandByte_`, `command_` and `data_` describe the frame under way and are shared by these
 * steps. LineIdle and Reset end a frame from outside.
 */
#include "sim/frame_parser.h"

namespace kesta::sim {

std::string_view FrameErrorText(FrameError error) {
  switch (error) {
    case FrameError::CommandNinthBit:
      return "command byte with ninth bit 0";
    case FrameError::UnknownCommand:
      return "unknown command byte";
    case FrameError::StrayByte:
      return "0x00 where a command byte was due";
    case FrameError::DataNinthBit:
      return "data or sum byte with ninth bit 1";
    case FrameError::ShortFrame:
      return "trailing zero before the data block was complete";
    case FrameError::Checksum:
      return "data checksum does not match";
    case FrameError::TrailerNinthBit:
      return "trailing zero with ninth bit 0";
    case FrameError::MissingTrailer:
      return "no trailing zero after the frame";
    case FrameError::Incomplete:
      return "line went quiet in the middle of the data block";
  }
  return "?";
}

// An empty `ninthBit` equals neither true nor false, so each ninth-bit test below applies only
// when the transport carries the bit.
FrameParser::Result FrameParser::Feed(std::uint8_t byte, std::optional<bool> ninthBit) {
  switch (state_) {
    case State::Idle:
      return Start(byte, ninthBit);
    case State::Data:
    case State::Sum:
      return DataByte(byte, ninthBit);
    case State::Trailer:
      return TrailerByte(byte, ninthBit);
    case State::Skip:
      // A byte with ninth bit 0 is data of the frame being thrown away.
      if (ninthBit == false) return {};
      if (byte == 0x00) {
        state_ = State::Idle;
        return {};
      }
      // With ninth bits a marked byte other than 0x00 begins the next frame; without them only a
      // zero can be trusted to end the skipped one.
      if (ninthBit == true) return Start(byte, ninthBit);
      return {};
  }
  return {};
}

FrameParser::Result FrameParser::Start(std::uint8_t byte, std::optional<bool> ninthBit) {
  // This is recorded before any check, so a rejection at the start reports the offending byte as
  // its command.
  commandByte_ = byte;
  command_ = FindAdapterCommand(byte);
  data_.clear();
  if (ninthBit == false) return Reject(FrameError::CommandNinthBit, byte, State::Skip);
  // This returns to Idle rather than Skip, because the zero itself is what would end a skipped
  // frame.
  if (byte == 0x00) return Reject(FrameError::StrayByte, byte, State::Idle);
  if (command_ == nullptr) return Reject(FrameError::UnknownCommand, byte, State::Skip);
  // A command with no data bytes goes straight to waiting for the trailing zero.
  state_ = command_->dataBytes == 0 ? State::Trailer : State::Data;
  return {};
}

FrameParser::Result FrameParser::Reject(FrameError error, std::uint8_t byte, State next) {
  state_ = next;
  return FrameRejection{error, commandByte_, byte};
}

FrameParser::Result FrameParser::DataByte(std::uint8_t byte, std::optional<bool> ninthBit) {
  if (ninthBit == true) {
    // A marked 0x00 during the data is the trailing zero arriving early.
    if (byte == 0x00) return Reject(FrameError::ShortFrame, byte, State::Idle);
    return Reject(FrameError::DataNinthBit, byte, State::Skip);
  }
  if (state_ == State::Data) {
    data_.push_back(byte);
    if (data_.size() == command_->dataBytes) state_ = State::Sum;
    return {};
  }
  // Data bytes 0x10 and 0x20, for example, must be followed by a sum byte of 0x30.
  if (byte != Sum8(data_)) return Reject(FrameError::Checksum, byte, State::Skip);
  state_ = State::Trailer;
  return {};
}

FrameParser::Result FrameParser::TrailerByte(std::uint8_t byte, std::optional<bool> ninthBit) {
  if (ninthBit == false) {
    return Reject(byte == 0x00 ? FrameError::TrailerNinthBit : FrameError::MissingTrailer, byte, State::Skip);
  }
  if (byte == 0x00) {
    state_ = State::Idle;
    return Frame{commandByte_, std::move(data_)};
  }
  // The trailing zero is missing; the byte may well be the next frame's command.
  Result rejection = Reject(FrameError::MissingTrailer, byte, State::Idle);
  if (ninthBit == true || FindAdapterCommand(byte) != nullptr) {
    // The state set by Start stands (Trailer, Data, Skip or Idle), but its own result is dropped.
    Start(byte, ninthBit);  // a rejection of this start is folded into the one above
  } else {
    // Without ninth bits, a byte that is no command cannot start a frame, so bytes are skipped
    // until the next zero.
    state_ = State::Skip;
  }
  return rejection;
}

FrameParser::Result FrameParser::LineIdle() {
  switch (state_) {
    case State::Idle:
      return {};
    case State::Skip:
      state_ = State::Idle;
      return {};
    case State::Data:
    case State::Sum:
      // The reported byte is 0 because no byte failed the check.
      return Reject(FrameError::Incomplete, 0x00, State::Idle);
    case State::Trailer:
      return Reject(FrameError::MissingTrailer, 0x00, State::Idle);
  }
  return {};
}

void FrameParser::Reset() {
  state_ = State::Idle;
  data_.clear();
}

// Skip counts as well, so this is also true while a rejected frame's bytes are being skipped.
bool FrameParser::InFrame() const {
  return state_ != State::Idle;
}

}  // namespace kesta::sim
