#pragma once
// kesta-px-cli identify: which intercom type an image file or a chip holds.

#include <iosfwd>
#include <string>
#include <vector>

namespace kesta::cli {

// identify INPUT [--chip KIND] [--json] | identify --port P --chip KIND [--json]: one line a
// candidate, best first, then the verdict. Exit 0 with one type (or a blank chip), 6 when no
// type fits, 7 when several fit equally.
int CommandIdentify(const std::vector<std::string>& words, std::ostream& out, std::ostream& err);

}  // namespace kesta::cli
