/*
 * Reads the words once from left to right. A word shorter than two characters or not starting with
 * '-' is positional, so a lone "-" counts as a file name.
 */
#include "cli/arguments.h"

namespace kesta::cli {

std::optional<Arguments> ParseArguments(const std::vector<std::string>& words, const OptionSpec& optionTable,
                                        std::string& error) {
  Arguments args;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word.size() < 2 || word[0] != '-') {
      args.positional.push_back(word);
      continue;
    }
    // Has looks at both flags and values, so "--json --json" and "--type 1 --type 2" are both
    // refused.
    if (args.Has(word)) {
      error = "параметр указан дважды: " + word;
      return std::nullopt;
    }
    if (optionTable.flags.count(word)) {
      args.flags.insert(word);
    } else if (optionTable.withValue.count(word)) {
      // An option that takes a value fails when it is the last word. Otherwise the next word is
      // taken even if it starts with '-': "--type --json" sets --type to "--json".
      if (i + 1 >= words.size()) {
        error = "нет значения у параметра " + word;
        return std::nullopt;
      }
      args.values[word] = words[++i];
    } else {
      error = "неизвестный параметр: " + word;
      return std::nullopt;
    }
  }
  return args;
}

}  // namespace kesta::cli
