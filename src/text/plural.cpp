/*
 * Picks a word's form after a number from the number's last two digits, and writes the number
 * together with that form.
 */
#include "text/plural.h"

namespace kesta {

std::string_view PluralWord(std::int64_t count, const PluralForms& forms) {
  // Unsigned negation gives the magnitude even of the lowest int64. For example, -112 becomes 112,
  // whose last two digits are 12, so the form is many.
  const std::uint64_t n = count < 0 ? 0 - static_cast<std::uint64_t>(count) : static_cast<std::uint64_t>(count);
  const std::uint64_t lastTwo = n % 100;
  const std::uint64_t last = n % 10;
  if (lastTwo >= 11 && lastTwo <= 14) return forms.many;
  if (last == 1) return forms.one;
  if (last >= 2 && last <= 4) return forms.few;
  return forms.many;
}

std::string CountText(std::int64_t count, const PluralForms& forms) {
  return std::to_string(count) + " " + std::string(PluralWord(count, forms));
}

}  // namespace kesta
