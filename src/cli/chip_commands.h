#pragma once
// The tool's commands that talk to the adapter: ports, probe, read, write, copy.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "chips/chip_kind.h"

namespace kesta::cli {

int CommandPorts(const std::vector<std::string>& words, std::ostream& out);
int CommandProbe(const std::vector<std::string>& words, std::ostream& out);
int CommandRead(const std::vector<std::string>& words, std::ostream& err);
int CommandWrite(const std::vector<std::string>& words, std::ostream& err);
int CommandCopy(const std::vector<std::string>& words, std::ostream& err);

// The whole chip read through `port` (a failure ends the command with its status).
std::vector<std::uint8_t> ReadWholeChip(const std::string& port, ChipKind chip, std::ostream& err);

}  // namespace kesta::cli
