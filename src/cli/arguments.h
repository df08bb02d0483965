#pragma once
// A small command-line parser: positional words and "--name value" / "--flag" options, in any
// order.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kesta::cli {

struct OptionSpec {
  std::set<std::string> withValue;  // e.g. "--type", "-o"
  std::set<std::string> flags;      // e.g. "--json"
};

struct Arguments {
  std::vector<std::string> positional;
  std::map<std::string, std::string> values;
  std::set<std::string> flags;

  bool Has(const std::string& name) const { return values.count(name) != 0 || flags.count(name) != 0; }
  std::optional<std::string> Value(const std::string& name) const {
    const auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
  }
};

// Parses `words`; on an unknown option, a missing value or a repeated option it returns nothing
// and says why in `error`.
std::optional<Arguments> ParseArguments(const std::vector<std::string>& words, const OptionSpec& optionTable,
                                        std::string& error);

}  // namespace kesta::cli
