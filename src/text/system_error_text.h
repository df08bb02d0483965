#pragma once
// The system's reasons in the program's own Russian words: what strerror and std::error_code
// say in English for the failures a user meets (a missing file, no access, a busy port, a full
// disk), whatever the system's locale.

#include <string>
#include <system_error>

namespace kesta {

// An errno value; one without words of the program's own keeps the system's text.
std::string SystemErrorText(int error);
// A std::error_code of the C library's numbers (generic, or the POSIX system category);
// any other keeps its own message.
std::string SystemErrorText(const std::error_code& error);

}  // namespace kesta
