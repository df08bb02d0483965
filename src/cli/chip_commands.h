#pragma once
// The tool's commands that talk to the adapter: ports, probe, read, write, copy.

#include <iosfwd>
#include <string>
#include <vector>

namespace kesta::cli {

int CommandPorts(const std::vector<std::string>& words, std::ostream& out);
int CommandProbe(const std::vector<std::string>& words, std::ostream& out);
int CommandRead(const std::vector<std::string>& words, std::ostream& err);
int CommandWrite(const std::vector<std::string>& words, std::ostream& err);
int CommandCopy(const std::vector<std::string>& words, std::ostream& err);

}  // namespace kesta::cli
