// The key database record: its data-file bytes, the type name and the New reset.

#include "keydb/key_database.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "keydb/encodings.h"
#include "keydb/intercom_type.h"

namespace kesta {
namespace {

// Sets every byte to fill, so any field a call leaves alone still shows that byte afterwards.
RecordBytes PatternRecord(std::uint8_t fill) {
  RecordBytes bytes{};
  bytes.fill(fill);
  return bytes;
}

// A fixed seed makes each run the same. The distribution is over int because
// uniform_int_distribution is not defined for single-byte types.
RecordBytes RandomBytes(std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> byte(0, 255);
  RecordBytes bytes{};
  for (auto& b : bytes) b = static_cast<std::uint8_t>(byte(rng));
  return bytes;
}

// Copies count bytes starting at offset; offset + count must stay within kRecordSize.
std::vector<std::uint8_t> Slice(const RecordBytes& bytes, std::size_t offset, std::size_t count) {
  return {bytes.begin() + static_cast<std::ptrdiff_t>(offset),
          bytes.begin() + static_cast<std::ptrdiff_t>(offset + count)};
}

// ---------------------------------------------------------------------------------------------
// Data-file bytes

TEST(RecordBytesTest, RecordIsElevenThousandOneHundredTwentyBytes) {
  EXPECT_EQ(kRecordSize, 11120u);
  EXPECT_EQ(Serialize(KeyDatabase{}).size(), 11120u);
}

TEST(RecordBytesTest, FreshRecordIsAllZero) {
  const RecordBytes bytes = Serialize(KeyDatabase{});
  EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST(RecordBytesTest, EveryFieldSitsAtItsOffsetLittleEndian) {
  KeyDatabase db;
  db.KeyTable[0] = 0xFF123456;
  db.KeyTable[1] = 0xFFA1B2C3;
  db.KeyTable[2399] = 0xFFABCDEF;
  db.CodeTable[0] = 0x1234;
  db.CodeTable[199] = 0x9876;
  db.SpecialKeys[0] = 0xFF010203;
  db.SpecialKeys[6] = 0xFF0A0B0C;
  // Negative fields are written in two's complement, so -2 shows up below as FE FF FF FF.
  db.ConciergeApartment = -2;
  db.MasterKey = 0x44332211;
  db.CurrentTypeName = {'S', '2', '0', 0};
  db.ServicePassword = 0x7394;
  db.SystemPassword = 0x1357;
  db.CommonCode = 0x6583;
  db.ConfigFlags = 0xA5;
  db.HeaderCrc = 0x5A;
  db.KeyCounter = 0xBEEF;
  db.CodeCounter = -1;
  db.Type4Area[0] = 0x11;
  db.Type4Area[799] = 0x99;
  db.ReservedCarried[0] = 0x21;
  db.ReservedCarried[29] = 0x29;
  db.ReservedFilled[0] = 0x31;
  db.ReservedFilled[199] = 0x39;
  db.VolumeLevel = -3;
  db.LockOpenTime = 5;

  const RecordBytes bytes = Serialize(db);
  struct Expect {
    std::size_t offset;
    std::vector<std::uint8_t> bytes;
  };
  // The expected offsets give this layout. 2400 four-byte key slots fill bytes 0 to 9599, with
  // slot 2399 at 9596. 200 code words fill 9600 to 9999, and seven special keys fill 10000 to
  // 10027. Then come ConciergeApartment and MasterKey, and a 40-byte type name at 10036 to 10075.
  // After that come the password and code words, the flag and CRC bytes and two counters, then an
  // 800-byte Type4Area at 10088. Next are 30 carried and 200 filled reserved bytes, and finally
  // one byte each for volume and lock time at 11118 and 11119.
  const std::vector<Expect> expected = {
      {0, {0x56, 0x34, 0x12, 0xFF}},
      {4, {0xC3, 0xB2, 0xA1, 0xFF}},
      {9596, {0xEF, 0xCD, 0xAB, 0xFF}},
      {9600, {0x34, 0x12}},
      {9998, {0x76, 0x98}},
      {10000, {0x03, 0x02, 0x01, 0xFF}},
      {10024, {0x0C, 0x0B, 0x0A, 0xFF}},
      {10028, {0xFE, 0xFF, 0xFF, 0xFF}},
      {10032, {0x11, 0x22, 0x33, 0x44}},
      {10036, {'S', '2', '0', 0x00}},
      {10076, {0x94, 0x73}},
      {10078, {0x57, 0x13}},
      {10080, {0x83, 0x65}},
      {10082, {0xA5}},
      {10083, {0x5A}},
      {10084, {0xEF, 0xBE}},
      {10086, {0xFF, 0xFF}},
      {10088, {0x11}},
      {10887, {0x99}},
      {10888, {0x21}},
      {10917, {0x29}},
      {10918, {0x31}},
      {11117, {0x39}},
      {11118, {0xFD}},
      {11119, {0x05}},
  };
  for (const Expect& e : expected) {
    SCOPED_TRACE("offset " + std::to_string(e.offset));
    EXPECT_EQ(Slice(bytes, e.offset, e.bytes.size()), e.bytes);
  }
}

TEST(RecordBytesTest, SerializeThenDeserializeGivesTheSameRecord) {
  for (std::uint32_t seed : {1u, 2u, 3u}) {
    // Random bytes serve as the record source, so every field gets arbitrary contents, including
    // values no setter would produce.
    const KeyDatabase db = Deserialize(RandomBytes(seed));
    EXPECT_EQ(Deserialize(Serialize(db)), db) << "seed " << seed;
  }
}

TEST(RecordBytesTest, EveryByteOfAFileBelongsToAField) {
  // Reading arbitrary file bytes and writing them back must not lose or change a single byte.
  for (std::uint32_t seed : {11u, 12u}) {
    const RecordBytes bytes = RandomBytes(seed);
    EXPECT_EQ(Serialize(Deserialize(bytes)), bytes) << "seed " << seed;
  }
}

TEST(RecordBytesTest, ShortFileReplacesOnlyTheStartOfTheRecord) {
  KeyDatabase db = Deserialize(RandomBytes(21));
  const RecordBytes before = Serialize(db);
  // KeyTable[25] starts at byte 100 (25 × 4), so the 101-byte run changes only its low byte, and
  // bytes 101 to 103 keep their earlier values, as the last check shows.
  const std::vector<std::uint8_t> run(101, 0x3C);  // ends inside KeyTable[25]
  OverlayRecordBytes(db, run);
  const RecordBytes after = Serialize(db);
  for (std::size_t i = 0; i < kRecordSize; ++i) ASSERT_EQ(after[i], i < run.size() ? 0x3C : before[i]) << "byte " << i;
  EXPECT_EQ(db.KeyTable[25] & 0xFF, 0x3Cu);
  EXPECT_EQ(db.KeyTable[25] >> 8, static_cast<std::uint32_t>(before[101] | (before[102] << 8) | (before[103] << 16)));
}

TEST(RecordBytesTest, LongFileUsesOnlyTheRecordsLength) {
  KeyDatabase db;
  std::vector<std::uint8_t> file(kRecordSize + 50, 0x00);
  const RecordBytes content = RandomBytes(31);
  std::copy(content.begin(), content.end(), file.begin());
  // The 50 bytes past the record are 0xEE and must be ignored.
  std::fill(file.begin() + static_cast<std::ptrdiff_t>(kRecordSize), file.end(), 0xEE);
  OverlayRecordBytes(db, file);
  EXPECT_EQ(Serialize(db), content);
}

TEST(RecordBytesTest, EmptyFileLeavesTheRecordAlone) {
  KeyDatabase db = Deserialize(RandomBytes(41));
  const KeyDatabase before = db;
  // An empty span changes nothing rather than clearing the record.
  OverlayRecordBytes(db, std::span<const std::uint8_t>());
  EXPECT_EQ(db, before);
}

// ---------------------------------------------------------------------------------------------
// Type name

TEST(TypeNameTest, NameIsKeptInWindows1251OneByteACharacter) {
  KeyDatabase db;
  SetTypeName(db, "ФИМ-84");
  // Each of the three Cyrillic letters takes one byte, so the six-character name fills six bytes
  // before its NUL at 10042.
  const std::vector<std::uint8_t> expected = {0xD4, 0xC8, 0xCC, 0x2D, 0x38, 0x34, 0x00};
  EXPECT_EQ(Slice(Serialize(db), 10036, expected.size()), expected);
  EXPECT_EQ(TypeNameText(db), "ФИМ-84");
}

TEST(TypeNameTest, EverySelectorTextNamesItsType) {
  for (IntercomType type : kAllIntercomTypes) {
    KeyDatabase db;
    // Every selector text must survive SetTypeName and TypeNameText and be recognised by TypeNamed
    // as its own type.
    SetTypeName(db, SelectorText(type));
    SCOPED_TRACE(std::string(SelectorText(type)));
    EXPECT_EQ(TypeNameText(db), SelectorText(type));
    ASSERT_TRUE(TypeNamed(db).has_value());
    EXPECT_EQ(*TypeNamed(db), type);
  }
}

TEST(TypeNameTest, LongFamilyNameIsStoredByteForByte) {
  KeyDatabase db;
  SetTypeName(db, "ФИМ-72_R10_PL10_KESTA-G10");
  const RecordBytes bytes = Serialize(db);
  const std::string expected = "\xD4\xC8\xCC-72_R10_PL10_KESTA-G10";
  // The 25-character name fills bytes 10036 to 10060, and its NUL sits at 10061.
  EXPECT_EQ(std::string(bytes.begin() + 10036, bytes.begin() + 10036 + 25), expected);
  EXPECT_EQ(bytes[10036 + 25], 0);
}

// Only an exact name matches: the all-zero field reads as empty, an unknown name gives no type,
// and lower-case "s20" differs from "S20".
TEST(TypeNameTest, UnknownOrEmptyNameNamesNoType) {
  KeyDatabase db;
  EXPECT_FALSE(TypeNamed(db).has_value());  // all zero: empty name
  SetTypeName(db, "ФИМ-85");
  EXPECT_FALSE(TypeNamed(db).has_value());
  SetTypeName(db, "s20");
  EXPECT_FALSE(TypeNamed(db).has_value());
}

TEST(TypeNameTest, FieldWithoutNulNamesNoType) {
  KeyDatabase db;
  // With no NUL in the 40 bytes, TypeNameText reads the whole field and TypeNamed finds no type.
  db.CurrentTypeName.fill('S');
  EXPECT_FALSE(TypeNamed(db).has_value());
  EXPECT_EQ(TypeNameText(db), std::string(40, 'S'));
}

TEST(TypeNameTest, ShorterNameKeepsTheBytesAfterItsNul) {
  KeyDatabase db;
  SetTypeName(db, "ФИМ-72_R10_PL10_KESTA-G10");
  const auto before = db.CurrentTypeName;
  // SetTypeName writes only the name and its NUL, so bytes 4 to 39 keep the tail of the longer
  // name; readers stop at the NUL.
  SetTypeName(db, "S20");
  EXPECT_EQ(db.CurrentTypeName[0], 'S');
  EXPECT_EQ(db.CurrentTypeName[1], '2');
  EXPECT_EQ(db.CurrentTypeName[2], '0');
  EXPECT_EQ(db.CurrentTypeName[3], 0);
  for (std::size_t i = 4; i < kTypeNameSize; ++i) EXPECT_EQ(db.CurrentTypeName[i], before[i]) << "byte " << i;
  EXPECT_EQ(TypeNamed(db), IntercomType::S20);
}

TEST(TypeNameTest, NameIsCutToThirtyNineBytesAndANul) {
  KeyDatabase db;
  db.CurrentTypeName.fill(0x55);
  // A 60-character name keeps 39 bytes, so the NUL fits at index 39, the last byte of the field.
  SetTypeName(db, std::string(60, 'x'));
  EXPECT_EQ(TypeNameText(db), std::string(39, 'x'));
  EXPECT_EQ(db.CurrentTypeName[39], 0);
}

// ---------------------------------------------------------------------------------------------
// New

struct ResetCase {
  IntercomType type;
  int configFlags;  // -1: keeps the previous value
};

void PrintTo(const ResetCase& c, std::ostream* os) {
  *os << "type " << IndexOf(c.type);
}

class ResetToDefaultsTest : public ::testing::TestWithParam<ResetCase> {};

TEST_P(ResetToDefaultsTest, SetsEveryFieldOfNew) {
  const ResetCase c = GetParam();
  // Starting from 0x5A everywhere shows which fields New leaves alone.
  KeyDatabase db = Deserialize(PatternRecord(0x5A));
  ResetToDefaults(db, c.type);

  for (std::size_t i = 0; i < kKeySlotCount; ++i) ASSERT_EQ(db.KeyTable[i], 0xFFFFFFFFu) << "slot " << i;
  for (std::size_t i = 0; i < kCodeWordCount; ++i) ASSERT_EQ(db.CodeTable[i], 0xFFFF) << "code " << i;
  for (std::uint32_t slot : db.SpecialKeys) EXPECT_EQ(slot, 0xFFFFFFFFu);
  EXPECT_EQ(db.MasterKey, 0xFFFFFFFFu);
  EXPECT_EQ(db.ServicePassword, 0x7394);
  EXPECT_EQ(db.SystemPassword, 0x7394);
  EXPECT_EQ(db.CommonCode, 0x6583);
  EXPECT_EQ(db.HeaderCrc, 7);
  EXPECT_EQ(db.KeyCounter, 0);
  EXPECT_EQ(db.CodeCounter, 0);
  EXPECT_EQ(db.ConciergeApartment, 0);
  EXPECT_EQ(db.VolumeLevel, 7);
  EXPECT_EQ(db.LockOpenTime, 1);
  for (std::uint8_t b : db.Type4Area) ASSERT_EQ(b, 0xFF);
  for (std::uint8_t b : db.ReservedFilled) ASSERT_EQ(b, 0xFF);
  for (std::uint8_t b : db.ReservedCarried) ASSERT_EQ(b, 0x5A) << "the 30 carried bytes are not New's";
  // Tev50 and Fim84 keep the flags byte, here 0x5A; the other types set 0x1F or 0x10, as listed in
  // the instantiation.
  EXPECT_EQ(db.ConfigFlags, c.configFlags < 0 ? 0x5A : c.configFlags);
  EXPECT_EQ(TypeNamed(db), c.type);
}

TEST_P(ResetToDefaultsTest, DataFileAfterNewHoldsTheFFPatternsAndTheTypeName) {
  const ResetCase c = GetParam();
  KeyDatabase db;
  ResetToDefaults(db, c.type);
  const RecordBytes bytes = Serialize(db);
  // The record starts zeroed. Bytes 10028 to 10031 are skipped because New sets ConciergeApartment
  // to 0, not FF.
  for (std::size_t i = 0; i < 10028; ++i) ASSERT_EQ(bytes[i], 0xFF) << "byte " << i;  // keys, codes, special keys
  for (std::size_t i = 10032; i < 10036; ++i) EXPECT_EQ(bytes[i], 0xFF) << "master key byte " << i;
  for (std::size_t i = 10088; i < 10888; ++i) ASSERT_EQ(bytes[i], 0xFF) << "byte " << i;
  for (std::size_t i = 10918; i < 11118; ++i) ASSERT_EQ(bytes[i], 0xFF) << "byte " << i;
  const std::string name = std::string(SelectorText(c.type));
  KeyDatabase named;
  SetTypeName(named, name);
  // The 40 name bytes must match what SetTypeName writes into a zeroed record, so the bytes after
  // the NUL stay as they were in a zeroed record.
  EXPECT_EQ(Slice(bytes, 10036, 40), Slice(Serialize(named), 10036, 40));
}

// gtest case names may hold only letters, digits and underscores, so each case is named Type
// followed by the type's index.
INSTANTIATE_TEST_SUITE_P(EveryType, ResetToDefaultsTest,
                         ::testing::Values(ResetCase{IntercomType::Fim72, 0x1F}, ResetCase{IntercomType::Fim71, 0x10},
                                           ResetCase{IntercomType::Tev50, -1}, ResetCase{IntercomType::Fim84, -1},
                                           ResetCase{IntercomType::Fim86, 0x10}, ResetCase{IntercomType::S20, 0x1F},
                                           ResetCase{IntercomType::Fim72M, 0x1F}),
                         [](const auto& p) { return "Type" + std::to_string(IndexOf(p.param.type)); });

TEST(ResetToDefaultsTest, NewForAnotherTypeLeavesNoTraceOfTheOldName) {
  KeyDatabase db;
  ResetToDefaults(db, IntercomType::Fim72);
  // The shorter name written second must read back on its own, since TypeNameText and TypeNamed
  // stop at its NUL.
  ResetToDefaults(db, IntercomType::S20);
  EXPECT_EQ(TypeNameText(db), "S20");
  EXPECT_EQ(TypeNamed(db), IntercomType::S20);
}

}  // namespace
}  // namespace kesta
