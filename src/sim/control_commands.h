#pragma once
// The simulator's control lines, one command a line, each answered with one line that starts with
// "ok" or "error: ":
//
//   insert KIND [FILE]   insert a chip (24c16, 24c32, 24c64, ds1995, ds1996): blank, or the bytes
//                        of FILE, which it is saved back to (a FILE that does not exist yet gives
//                        a blank chip that will be saved there)
//   aside KIND [FILE]    the same for the chip set aside, the one `swap` puts in
//   swap                 exchange the inserted chip with the one set aside
//   remove               take the chip out
//   save [FILE]          write the inserted chip to FILE, or to its own file
//   touch HEX6           touch a key to the contact reader ("0A0B0C": b2 = 0A, b1 = 0B, b0 = 0C)
//   card HEX6            present a card to the RFID reader (lost while the reader is off)
//   fault KIND [FROM_BLOCK] [only=COMMAND] [bytes=N] [gap=MS]
//                        KIND: silence, short, wrongsum, wrongack, cut; FROM_BLOCK counts from 0;
//                        COMMAND: a code 1..11 or a name such as CmdRead24C16; bytes: what a short
//                        answer keeps; gap: the pause of a cut answer in milliseconds
//   fault none           no more faults
//   status               one line: chips, readers, block position, counters
//   quit                 save the chips to their files and stop
//
// A chip that leaves the adapter (replaced, removed) is saved to its file first, so written
// blocks are never lost. Empty lines and lines starting with '#' are ignored without an answer.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/virtual_adapter.h"

namespace kesta::sim {

struct ControlReply {
  std::string text;  // empty for an ignored line
  bool quit = false;
};

class ControlCommands {
 public:
  explicit ControlCommands(VirtualAdapter& adapter) : adapter_(adapter) {}

  ControlReply Execute(std::string_view line);

  // Saves the inserted chip and the chip set aside to their files, if they have one; the
  // reasons of the failures.
  std::vector<std::string> SaveChipsToTheirFiles();

  // The text of `status` (without "ok ").
  std::string Status() const;

 private:
  VirtualAdapter& adapter_;
};

// The fault of a `fault` line's arguments (everything after the word "fault").
struct ParsedFault {
  std::optional<AdapterFault> fault;
  std::string error;
};
ParsedFault ParseFault(const std::vector<std::string>& words);

}  // namespace kesta::sim
