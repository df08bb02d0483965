// Store then load through every chip layout with random data: the loaded record must be the
// previous record with exactly the fields the layout carries taken from the stored data, and
// exactly the ranges the loader empties emptied. Whole records are compared.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>

#include "keydb/crc8.h"
#include "keydb/encodings.h"
#include "keydb/key_database.h"
#include "layout_test_support.h"
#include "layouts/layouts.h"

namespace kesta {
namespace {

using test::Ds1995ImageOf;
using test::RandomRecord;
using test::RandomValidData;

// Checks that the store and load of each layout agree. Random valid data is stored, and the image
// must have the layout's exact size. Loading it into a record of random bytes must give the
// previous record with only that layout's carried fields replaced and its emptied ranges filled,
// as written out by one Expect function per layout. CopyRange and FillRange take inclusive index
// ranges, so those functions can name slot numbers directly. Loads use NeverAsked, so any
// integrity question on a freshly stored image fails the test. Further tests store the loaded
// record again and push zero digits through the code fields.
template <std::size_t N, typename T>
void CopyRange(std::array<T, N>& to, const std::array<T, N>& from, std::size_t first, std::size_t last) {
  // The last index is inclusive, hence last + 1 as the end iterator: CopyRange(e.KeyTable,
  // s.KeyTable, 0, 599) copies 600 slots.
  std::copy(from.begin() + static_cast<std::ptrdiff_t>(first), from.begin() + static_cast<std::ptrdiff_t>(last + 1),
            to.begin() + static_cast<std::ptrdiff_t>(first));
}
template <std::size_t N, typename T>
void FillRange(std::array<T, N>& to, T value, std::size_t first, std::size_t last) {
  // Inclusive like CopyRange: FillRange(t, kEmptySlot, 600, 1799) sets 1200 entries.
  std::fill(to.begin() + static_cast<std::ptrdiff_t>(first), to.begin() + static_cast<std::ptrdiff_t>(last + 1), value);
}

struct RoundTripCase {
  std::string name;
  std::function<Image(KeyDatabase&)> store;
  LoadResult (*load)(KeyDatabase&, std::span<const std::uint8_t>, const IntegrityQuestion&);
  // The exact byte count the store must produce; for some layouts it differs from the chip size,
  // e.g. 2042 for Type2 and 8194 for Type6.
  std::size_t imageSize;
  // The record a load of `stored`'s image gives when it replaces `previous`.
  std::function<KeyDatabase(const KeyDatabase& stored, const KeyDatabase& previous)> expected;
};

KeyDatabase ExpectType01(const KeyDatabase& s, const KeyDatabase& p) {
  KeyDatabase e = p;
  CopyRange(e.KeyTable, s.KeyTable, 0, 599);
  // Slots 600..1799 are emptied rather than kept, while slots from 1800 up keep the previous
  // content.
  FillRange(e.KeyTable, kEmptySlot, 600, 1799);
  CopyRange(e.CodeTable, s.CodeTable, 0, 99);
  FillRange(e.CodeTable, kEmptyCode, 100, 199);
  e.ServicePassword = s.ServicePassword;
  e.SystemPassword = s.SystemPassword;
  e.CommonCode = s.CommonCode;
  e.ConfigFlags = s.ConfigFlags;
  e.HeaderCrc = s.HeaderCrc;
  return e;
}

KeyDatabase ExpectType2(const KeyDatabase& s, const KeyDatabase& p) {
  KeyDatabase e = p;
  CopyRange(e.KeyTable, s.KeyTable, 0, 669);
  FillRange(e.KeyTable, kEmptySlot, 670, 2399);
  e.SpecialKeys = s.SpecialKeys;
  // Only the low three bytes come from the image; the top byte stays from the previous record,
  // e.g. previous 0x12345678 and stored 0xFFABCDEF give 0x12ABCDEF.
  e.MasterKey = (p.MasterKey & 0xFF000000u) | (s.MasterKey & 0x00FFFFFFu);
  e.ServicePassword = s.ServicePassword;
  e.HeaderCrc = s.HeaderCrc;
  return e;
}

KeyDatabase ExpectType3(const KeyDatabase& s, const KeyDatabase& p) {
  KeyDatabase e = p;
  CopyRange(e.KeyTable, s.KeyTable, 0, 479);
  // Unlike Type2, the top byte is forced to 0xFF instead of kept from the previous record.
  e.MasterKey = 0xFF000000u | (s.MasterKey & 0x00FFFFFFu);
  e.HeaderCrc = s.HeaderCrc;
  e.ConfigFlags = s.ConfigFlags;
  // Only the low byte of the common code is carried, e.g. 0x1234 loads as 0x0034.
  e.CommonCode = static_cast<std::uint16_t>(s.CommonCode & 0xFF);
  return e;
}

KeyDatabase ExpectType4(const KeyDatabase& s, const KeyDatabase& p) {
  KeyDatabase e = p;
  CopyRange(e.KeyTable, s.KeyTable, 0, 1199);
  // Type4 carries 1200 key slots and empties 1200..2399; it carries no header CRC but does carry
  // Type4Area.
  FillRange(e.KeyTable, kEmptySlot, 1200, 2399);
  e.CodeTable = s.CodeTable;
  e.ServicePassword = s.ServicePassword;
  e.SystemPassword = s.SystemPassword;
  e.CommonCode = s.CommonCode;
  e.ConfigFlags = s.ConfigFlags;
  e.Type4Area = s.Type4Area;
  return e;
}

KeyDatabase ExpectType5(const KeyDatabase& s, const KeyDatabase& p) {
  KeyDatabase e = p;
  // 1800 slots are taken and none are emptied, so any slots beyond them keep the previous record's
  // content.
  CopyRange(e.KeyTable, s.KeyTable, 0, 1799);
  e.CodeTable = s.CodeTable;
  e.ServicePassword = s.ServicePassword;
  e.SystemPassword = s.SystemPassword;
  e.CommonCode = s.CommonCode;
  e.ConfigFlags = s.ConfigFlags;
  e.HeaderCrc = 0;  // the check of the last key record
  return e;
}

KeyDatabase ExpectType5Ds1995(const KeyDatabase& s, const KeyDatabase& p) {
  KeyDatabase e = p;
  // The counts 425 and 100 match the key and code records that Ds1995ImageOf writes, and nothing
  // is emptied.
  CopyRange(e.KeyTable, s.KeyTable, 0, 424);
  CopyRange(e.CodeTable, s.CodeTable, 0, 99);
  e.ServicePassword = s.ServicePassword;
  e.SystemPassword = s.SystemPassword;
  e.CommonCode = s.CommonCode;
  e.ConfigFlags = s.ConfigFlags;
  e.HeaderCrc = 0;
  return e;
}

KeyDatabase ExpectType6(const KeyDatabase& s, const KeyDatabase& p) {
  KeyDatabase e = p;
  e.KeyTable = s.KeyTable;
  e.CodeTable = s.CodeTable;
  CopyRange(e.SpecialKeys, s.SpecialKeys, 0, 4);
  // Only the low 24 bits are carried, e.g. 0xAB123456 loads as 0x00123456.
  e.ConciergeApartment = s.ConciergeApartment & 0x00FFFFFF;
  e.ServicePassword = s.ServicePassword;
  e.SystemPassword = s.SystemPassword;
  e.CommonCode = s.CommonCode;
  e.ConfigFlags = s.ConfigFlags;
  e.HeaderCrc = s.HeaderCrc;
  e.VolumeLevel = s.VolumeLevel;
  e.LockOpenTime = s.LockOpenTime;
  return e;
}

std::vector<RoundTripCase> Cases() {
  return {
      {"Type01", StoreType01Image, LoadType01Image, 2048, ExpectType01},
      {"Type2", StoreType2Image, LoadType2Image, 2042, ExpectType2},
      {"Type3", StoreType3Image, LoadType3Image, 2048, ExpectType3},
      {"Type4", StoreType4Image, LoadType4Image, 4896, ExpectType4},
      {"Type5", StoreType5Image, LoadType5Image, 8192, ExpectType5},
      {"Type5Ds1995", [](KeyDatabase& db) { return Ds1995ImageOf(db); }, LoadType5Ds1995Image, 2048, ExpectType5Ds1995},
      {"Type6", StoreType6Image, LoadType6Image, 8194, ExpectType6},
  };
}

class RoundTripTest : public ::testing::TestWithParam<std::size_t> {
 protected:
  RoundTripCase c = Cases()[GetParam()];
};

TEST_P(RoundTripTest, LoadOfAStoredImageReproducesTheCarriedFieldsAndKeepsTheRest) {
  for (std::uint32_t seed = 1; seed <= 8; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    // Mixing in the parameter gives each layout different data for the same loop seed, e.g. seed 2
    // for case 3 gives 15841.
    std::mt19937 rng(seed * 7919u + static_cast<std::uint32_t>(GetParam()));
    KeyDatabase stored = RandomValidData(rng);
    const Image image = c.store(stored);
    // ASSERT ends the whole test, because a wrongly sized image would make the record comparison
    // meaningless.
    ASSERT_EQ(image.size(), c.imageSize);

    // Starting from random bytes makes kept fields distinguishable from fields the loader
    // overwrote or emptied.
    KeyDatabase loaded = RandomRecord(rng);
    const KeyDatabase previous = loaded;
    EXPECT_EQ(c.load(loaded, image, test::NeverAsked()), LoadResult::Accepted);
    EXPECT_EQ(loaded, c.expected(stored, previous));
  }
}

// Fields the layout does not carry may differ between stored and loaded, but they must not reach
// the image, so the second store must match byte for byte.
TEST_P(RoundTripTest, StoringTheLoadedRecordAgainGivesTheSameImage) {
  std::mt19937 rng(4242u + static_cast<std::uint32_t>(GetParam()));
  KeyDatabase stored = RandomValidData(rng);
  const Image image = c.store(stored);
  KeyDatabase loaded = RandomRecord(rng);
  ASSERT_EQ(c.load(loaded, image, test::NeverAsked()), LoadResult::Accepted);
  EXPECT_EQ(c.store(loaded), image);
}

TEST_P(RoundTripTest, ZeroDigitsInEveryDigitFieldSurvive) {
  KeyDatabase stored;
  ResetToDefaults(stored, IntercomType::Fim72M);
  stored.CodeTable.fill(0x0000);
  // Zero-digit codes must not read back as empty; 0x1000 and 0x0001 put the single nonzero digit
  // at either end of the last code of the first hundred and of the table.
  stored.CodeTable[99] = 0x1000;
  stored.CodeTable[199] = 0x0001;
  stored.ServicePassword = 0x0000;
  stored.SystemPassword = 0x1010;
  stored.CommonCode = 0x0100;
  stored.Type4Area.fill(0x00);
  const Image image = c.store(stored);
  KeyDatabase loaded;
  ASSERT_EQ(c.load(loaded, image, test::NeverAsked()), LoadResult::Accepted);
  // The previous record is a default KeyDatabase, because that is how loaded started.
  EXPECT_EQ(loaded, c.expected(stored, KeyDatabase{}));
}

INSTANTIATE_TEST_SUITE_P(EveryLayout, RoundTripTest, ::testing::Range<std::size_t>(0, 7),
                         [](const auto& p) { return Cases()[p.param].name; });

}  // namespace
}  // namespace kesta
