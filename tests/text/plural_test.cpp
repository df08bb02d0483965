/*
 * Checks the Russian count words. The form after a number follows its last two digits: 1, 21, 101
 * and 1001 take the singular, 2 to 4, 22 and 122 take the few form, and 0, 5, 11 to 14, 111 and
 * 112 take the many form.
 */
#include "text/plural.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace kesta {
namespace {

struct PluralCase {
  std::int64_t count;
  const char* records;
  const char* bytes;
};

TEST(Plural, RussianFormsOfCounts) {
  const PluralCase cases[] = {
      {0, "0 записей", "0 байт"},       {1, "1 запись", "1 байт"},        {2, "2 записи", "2 байта"},
      {4, "4 записи", "4 байта"},       {5, "5 записей", "5 байт"},       {11, "11 записей", "11 байт"},
      {12, "12 записей", "12 байт"},    {14, "14 записей", "14 байт"},    {21, "21 запись", "21 байт"},
      {22, "22 записи", "22 байта"},    {25, "25 записей", "25 байт"},    {100, "100 записей", "100 байт"},
      {101, "101 запись", "101 байт"},  {111, "111 записей", "111 байт"}, {112, "112 записей", "112 байт"},
      {122, "122 записи", "122 байта"}, {1001, "1001 запись", "1001 байт"}, {11120, "11120 записей", "11120 байт"},
  };
  for (const PluralCase& c : cases) {
    EXPECT_EQ(CountText(c.count, kRecordsWord), c.records) << c.count;
    EXPECT_EQ(CountText(c.count, kBytesWord), c.bytes) << c.count;
  }
}

// The genitive word has two forms. It is singular only for counts ending in 1 other than 11, so 1
// and 21 give one form, while 2, 11 and 40 give the other.
TEST(Plural, AfterOfTheGenitiveIsSingularOnlyAfterOne) {
  EXPECT_EQ(PluralWord(1, kOfBlocksWord), "блока");
  EXPECT_EQ(PluralWord(21, kOfBlocksWord), "блока");
  EXPECT_EQ(PluralWord(2, kOfBlocksWord), "блоков");
  EXPECT_EQ(PluralWord(11, kOfBlocksWord), "блоков");
  EXPECT_EQ(PluralWord(40, kOfBlocksWord), "блоков");
}

TEST(Plural, NegativeCountsTakeTheFormOfTheirMagnitude) {
  EXPECT_EQ(CountText(-1, kKeysWord), "-1 ключ");
  EXPECT_EQ(CountText(-3, kKeysWord), "-3 ключа");
  // The lowest int64 has no positive int64 counterpart; its last digit 8 picks the many form.
  EXPECT_EQ(PluralWord(std::numeric_limits<std::int64_t>::min(), kKeysWord), "ключей");  // ...808: many
}

}  // namespace
}  // namespace kesta
