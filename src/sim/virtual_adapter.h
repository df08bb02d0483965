#pragma once
// A model of the programmer adapter, for tests and for trying the program without hardware.
//
// Input: the host's bytes, each with its ninth bit (`Receive`) or without it when the transport
// cannot carry it (`ReceivePlain`, a pseudo-terminal). Every frame is checked (see FrameParser);
// only a frame that passes is answered, once its trailing zero has arrived. A rejected frame gets
// no answer; it is counted and its reason kept in `lastRejection`.
//
// Output: the answer bytes are queued; the transport takes them (`TakeOutput`).
//
// Answers:
//  - CmdRead24C16/24C32/24C64, CmdReadDS: the next block (128 or 256 bytes) of the inserted chip
//    and its 8-bit sum.
//  - CmdWrite24C16/24C32/24C64, CmdWriteDS: the block is stored at the block position; the answer
//    is the block's sum.
//  - CmdStop: always the one byte 0x80 (the host reads it or purges it); it also switches the RFID
//    reader off.
//  - CmdPollTouch: the frame b0 b1 b2 sum of the oldest touched key, which leaves the queue;
//    nothing when no key is waiting.
//  - CmdStartRfid: nothing; from then on every presented card is sent as a frame of its own,
//    until CmdStop. A card presented while the reader is off is not seen. Closing the port does
//    not switch the reader off (the adapter cannot see the port), but frames sent while it is
//    closed are lost.
//
// Chips: a command answers only for its own chip kind: CmdRead24C16 and CmdWrite24C16 a 24C16,
// the 24C32 and 24C64 commands their chips, CmdReadDS and CmdWriteDS a DS1995 or a DS1996. With
// no chip, or a chip of another kind, a read or write request stays silent (and moves nothing).
//
// Block position: the first block request of a run addresses block 0, each further one the next
// block. The position goes back to block 0 on
//  - any request whose command differs from the previous accepted request's (so the copy's
//    switch from reading to writing starts the writing at block 0, and so does any CmdPollTouch
//    or CmdStartRfid in between),
//  - CmdStop,
//  - the port being closed or opened (`PortClosed`, `PortOpened`).
// Rejected frames leave it alone. Past the chip's last block it wraps to block 0, as the chip's
// own address counter does; a run of the chip's size therefore also ends back at block 0.
//
// Every public operation takes an internal lock, so the exchange thread and a test or window
// thread may use one adapter together. The logger runs under that lock: it must not call back.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "chips/chip_kind.h"
#include "sim/adapter_fault.h"
#include "sim/chip.h"
#include "sim/frame_parser.h"
#include "sim/reader_key.h"

namespace kesta::sim {

struct AdapterCounters {
  std::size_t bytesReceived = 0;
  std::size_t framesAccepted = 0;  // frames that passed every check
  std::size_t framesRejected = 0;
  std::size_t answers = 0;        // answers sent, whole or cut by a fault
  std::size_t silentFrames = 0;   // accepted frames that got no answer
  std::size_t faultsApplied = 0;  // answers a fault changed or suppressed
  std::size_t blocksRead = 0;
  std::size_t blocksWritten = 0;
  std::size_t cardsSent = 0;
  std::size_t cardsIgnored = 0;  // presented while the RFID reader was off
  std::size_t portOpens = 0;
  std::size_t portCloses = 0;
};

// True when `command` reads or writes chips of `kind`.
bool CommandServesChip(std::uint8_t command, ChipKind kind);

class VirtualAdapter {
 public:
  VirtualAdapter() = default;
  VirtualAdapter(const VirtualAdapter&) = delete;
  VirtualAdapter& operator=(const VirtualAdapter&) = delete;

  // Chips. `Insert` and `SetAside` return the chip they replace, `Swap` exchanges the inserted
  // chip with the one set aside (either may be missing) and returns false when both are.
  std::optional<Chip> Insert(Chip chip);
  std::optional<Chip> Remove();
  std::optional<Chip> SetAside(Chip chip);
  std::optional<Chip> TakeAside();
  bool Swap();
  std::optional<Chip> InsertedChip() const;  // copies
  std::optional<Chip> AsideChip() const;

  // Readers.
  void TouchKey(ReaderKey key);
  std::size_t WaitingKeys() const;
  // Presents a card to the RFID reader: sent at once when the reader is on, otherwise lost.
  // True when it was sent.
  bool PresentCard(ReaderKey key);
  bool RfidOn() const;

  // Faults, until cleared or replaced.
  void SetFault(const AdapterFault& fault);
  void ClearFault();
  AdapterFault Fault() const;

  // Input from the host.
  void Receive(std::uint8_t byte, bool ninthBit);
  void ReceivePlain(std::uint8_t byte);
  // The line has gone quiet: a frame still under way is thrown away (and counted).
  void LineIdle();
  bool InFrame() const;
  void PortOpened();
  void PortClosed();

  // Output to the host.
  bool HasOutput() const;
  std::size_t OutputSize() const;
  std::vector<OutputByte> TakeOutput();
  std::vector<std::uint8_t> TakeOutputBytes();  // the values only, pauses dropped
  void DiscardOutput();

  // What tests look at. The block position counts the blocks of the current run so far (block
  // requests that found no chip do not count); the chip address wraps, the count does not.
  std::size_t BlockPosition() const;
  AdapterCounters Counters() const;
  std::optional<FrameRejection> LastRejection() const;
  std::string LastRejectionText() const;  // empty when nothing was rejected

  // Rejections, faults and chip problems go to `logger`; with `everyFrame`, each accepted frame too.
  void SetLogger(std::function<void(std::string_view)> logger, bool everyFrame = false);

 private:
  void Accept(std::optional<bool> ninthBit, std::uint8_t byte);
  void Handle(const FrameParser::Result& result);
  void Answer(const Frame& frame);
  void ReadBlock(const AdapterCommandInfo& info);
  void WriteBlock(const AdapterCommandInfo& info, std::span<const std::uint8_t> data);
  void Send(AnswerKind kind, std::uint8_t command, std::size_t block, std::span<const std::uint8_t> answer);
  bool ChipAnswers(const AdapterCommandInfo& info) const;
  void ResetPosition();
  void Log(const std::string& text) const;

  mutable std::mutex mutex_;
  std::optional<Chip> inserted_;
  std::optional<Chip> aside_;
  std::deque<ReaderKey> touched_;
  bool rfidOn_ = false;
  AdapterFault fault_;
  FrameParser parser_;
  std::optional<std::uint8_t> positionCommand_;
  std::size_t position_ = 0;
  std::deque<OutputByte> output_;
  AdapterCounters counters_;
  std::optional<FrameRejection> lastRejection_;
  std::function<void(std::string_view)> logger_;
  bool logEveryFrame_ = false;
};

}  // namespace kesta::sim
