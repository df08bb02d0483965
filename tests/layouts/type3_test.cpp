// Type 3 (FIM-84) on a 24C16: 16 apartments of 30 keys, a master key, the concierge apartment
// and the lock-open time, with no checksum.

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "keydb/encodings.h"
#include "keydb/key_database.h"
#include "layout_test_support.h"
#include "layouts/layouts.h"
#include "layouts/page_model.h"

namespace kesta {
namespace {

using test::AllFF;
using test::BytesAt;
using test::NeverAsked;

TEST(Type3StoreTest, FieldsLandAtTheirOffsets) {
  KeyDatabase db;
  ResetToDefaults(db, IntercomType::Fim84);
  db.MasterKey = 0xFF332211;
  // Type 3 reuses fields: HeaderCrc holds the concierge apartment and CommonCode holds the
  // lock-open time.
  db.HeaderCrc = 0x42;  // concierge apartment 42
  db.ConfigFlags = 0xF5;
  db.CommonCode = 0x0109;  // lock-open time: only the low byte is stored
  db.KeyTable[0] = 0xFF010203;
  db.KeyTable[30 * 15 + 29] = 0xFFC1C2C3;  // key 30 of apartment 16
  db.KeyTable[480] = 0xFF999999;           // beyond the layout
  const Image image = StoreType3Image(db);
  ASSERT_EQ(image.size(), 2048u);
  // Master key low byte first at 0..2, 0xFF at 3, concierge 0x42 unchanged at 4, switch byte at 5,
  // the time's low byte 0x09 at 6, and 0xFF at 7.
  EXPECT_EQ(BytesAt(image, 0, 8), (std::vector<std::uint8_t>{0x11, 0x22, 0x33, 0xFF, 0x42, 0xF5, 0x09, 0xFF}));
  EXPECT_EQ(BytesAt(image, 0x008, 3), (std::vector<std::uint8_t>{0x03, 0x02, 0x01}));
  // 16 apartments of 30 keys make 480 slots. Slot 479 is at 0x008 + 3*479 = 0x5A5, so the key area
  // ends at 0x5A8.
  EXPECT_EQ(BytesAt(image, 0x5A5, 3), (std::vector<std::uint8_t>{0xC3, 0xC2, 0xC1}));
  EXPECT_TRUE(AllFF(image, 0x5A8, 0x800));
}

TEST(Type3LoadTest, LastKeyOfTheLastApartmentSurvivesStoreAndLoad) {
  KeyDatabase db;
  ResetToDefaults(db, IntercomType::Fim84);
  // Slot 479 is the last of the 480 slots.
  db.KeyTable[479] = 0xFFABCDEF;
  const Image image = StoreType3Image(db);
  KeyDatabase loaded;
  ResetToDefaults(loaded, IntercomType::Fim84);
  ASSERT_EQ(LoadType3Image(loaded, image, NeverAsked()), LoadResult::Accepted);
  EXPECT_EQ(loaded.KeyTable[479], 0xFFABCDEFu);
  // Its neighbour stays empty, so the key was not shifted by a slot.
  EXPECT_EQ(loaded.KeyTable[478], kEmptySlot);
}

TEST(Type3LoadTest, ShortImageReadsFFIntoEveryField) {
  std::mt19937 rng(31);
  KeyDatabase db = test::RandomRecord(rng);
  KeyDatabase expected = db;
  const Image image = {0x01, 0x02, 0x03};  // only the master key
  // Every byte past the image's end reads as 0xFF.
  ASSERT_EQ(LoadType3Image(db, image, NeverAsked()), LoadResult::Accepted);
  expected.MasterKey = 0xFF030201;
  expected.HeaderCrc = 0xFF;
  expected.ConfigFlags = 0xFF;
  // The lock-open time comes from one byte, so its high byte is cleared: 0xFF becomes 0x00FF.
  expected.CommonCode = 0x00FF;
  // Only slots 0..479 are reset; slots from 480 on, like the code table, keep the random record's
  // values.
  for (std::size_t s = 0; s < 480; ++s) expected.KeyTable[s] = kEmptySlot;
  EXPECT_EQ(db, expected);
}

TEST(Type3LoadTest, BytesThreeAndSevenAreIgnored) {
  KeyDatabase db;
  ResetToDefaults(db, IntercomType::Fim84);
  Image image = StoreType3Image(db);
  KeyDatabase plain;
  ASSERT_EQ(LoadType3Image(plain, image, NeverAsked()), LoadResult::Accepted);
  // Bytes 3 and 7 reach no field, so changing them leaves the loaded record equal.
  image[3] = 0x12;
  image[7] = 0x34;
  KeyDatabase changed;
  ASSERT_EQ(LoadType3Image(changed, image, NeverAsked()), LoadResult::Accepted);
  EXPECT_EQ(changed, plain);
}

// ---------------------------------------------------------------------------------------------
// Show

struct LockTimeCase {
  // Value in CommonCode before the page is shown.
  std::uint16_t stored;
  // The spin box value, which is also the word written back into CommonCode.
  int shown;
};

void PrintTo(const LockTimeCase& c, std::ostream* os) {
  *os << "stored " << c.stored;
}

class Type3LockTimeTest : public ::testing::TestWithParam<LockTimeCase> {};

TEST_P(Type3LockTimeTest, SpinBoxClampsIntoOneToTwelveAndStoresWhatItShows) {
  KeyDatabase db;
  ResetToDefaults(db, IntercomType::Fim84);
  // Showing clamps CommonCode into 1..12 and writes the result back: 0 becomes 1, and 13, 0xFF and
  // 0x6583 all become 12.
  db.CommonCode = GetParam().stored;
  KeyDatabase expected = db;
  expected.CommonCode = static_cast<std::uint16_t>(GetParam().shown);
  FormModel form;
  ShowType3Page(db, IntercomType::Fim84, form);
  EXPECT_EQ(form.CSpinEdit1.value, GetParam().shown);
  EXPECT_EQ(db, expected) << "only the lock-open time may change";
}

INSTANTIATE_TEST_SUITE_P(Cases, Type3LockTimeTest,
                         ::testing::Values(LockTimeCase{0, 1}, LockTimeCase{1, 1}, LockTimeCase{5, 5},
                                           LockTimeCase{12, 12}, LockTimeCase{13, 12}, LockTimeCase{0xFF, 12},
                                           LockTimeCase{0x6583, 12}));

TEST(Type3ShowTest, LoadedLockTimeZeroIsShownAndStoredAsOne) {
  KeyDatabase db;
  ResetToDefaults(db, IntercomType::Fim84);
  Image image = StoreType3Image(db);
  // A zero time byte loads as 0, which the page raises to 1 and the next store writes out.
  image[6] = 0x00;
  ASSERT_EQ(LoadType3Image(db, image, NeverAsked()), LoadResult::Accepted);
  FormModel form;
  ShowType3Page(db, IntercomType::Fim84, form);
  EXPECT_EQ(form.CSpinEdit1.value, 1);
  EXPECT_EQ(StoreType3Image(db)[6], 0x01);
}

TEST(Type3ShowTest, NewShowsConcierge07AndLockTime12) {
  KeyDatabase db;
  ResetToDefaults(db, IntercomType::Fim84);
  FormModel form;
  ShowType3Page(db, IntercomType::Fim84, form);
  // The reset record shows concierge 07 and a time of 12. The show leaves 12 in CommonCode, so the
  // next store writes 12 at byte 6.
  EXPECT_EQ(form.MaskEdit7.text, "07");
  EXPECT_EQ(form.CSpinEdit1.value, 12);
  EXPECT_EQ(db.CommonCode, 12);
  EXPECT_EQ(StoreType3Image(db)[6], 12);
  // The reset master key is empty.
  EXPECT_EQ(form.Edit3.text, "FF FF FF");
}

TEST(Type3ShowTest, BlankChipShowsConciergeFFAsUnfilledPositions) {
  KeyDatabase db;
  ASSERT_EQ(LoadType3Image(db, test::Blank(2048), NeverAsked()), LoadResult::Accepted);
  FormModel form;
  ShowType3Page(db, IntercomType::Fim84, form);
  // A blank chip loads concierge 0xFF, shown as two unfilled positions that display as FF, and a
  // time of 0xFF that is clamped to 12.
  EXPECT_EQ(form.MaskEdit7.positions, 2);
  EXPECT_EQ(form.MaskEdit7.text, "  ");
  EXPECT_EQ(form.MaskEdit7.DisplayText(), "FF");
  EXPECT_EQ(form.CSpinEdit1.value, 12);
}

TEST(Type3ShowTest, MasterKeyFromTheChipIsTheOneEdit3Shows) {
  KeyDatabase db;
  ResetToDefaults(db, IntercomType::Fim84);
  Image image = StoreType3Image(db);
  // Bytes 0..2 hold the master key lowest byte first; Edit3 shows them highest first.
  image[0] = 0x56;
  image[1] = 0x34;
  image[2] = 0x12;
  ASSERT_EQ(LoadType3Image(db, image, NeverAsked()), LoadResult::Accepted);
  FormModel form;
  ShowType3Page(db, IntercomType::Fim84, form);
  EXPECT_EQ(form.Edit3.text, "12 34 56");
}

TEST(Type3ShowTest, SwitchesFollowBitsZeroToTwo) {
  struct Row {
    SwitchModel FormModel::*box;
    std::uint8_t mask;
    const char* set;
    const char* clear;
  };
  const Row rows[] = {
      {&FormModel::CheckBox6, 0x04, "Разрешено программирование ключей с трубки",
       "Запрещено программирование ключей с трубки"},
      {&FormModel::CheckBox7, 0x02, "высший приоритет", "низший приоритет"},
      {&FormModel::CheckBox8, 0x01, "тип замка - ML", "тип замка - EL"},
  };
  // 0x05 and 0xFA are complements. 0xFA also sets bits 3..7, which must survive the show.
  for (std::uint8_t flags : {std::uint8_t{0x05}, std::uint8_t{0xFA}, std::uint8_t{0x07}, std::uint8_t{0x00}}) {
    KeyDatabase db;
    ResetToDefaults(db, IntercomType::Fim84);
    db.ConfigFlags = flags;
    FormModel form;
    ShowType3Page(db, IntercomType::Fim84, form);
    for (const Row& row : rows) {
      const bool set = (flags & row.mask) != 0;
      EXPECT_EQ((form.*row.box).checked, set) << row.set;
      EXPECT_EQ((form.*row.box).caption, set ? row.set : row.clear);
    }
    EXPECT_EQ(db.ConfigFlags, flags) << "bits 3..7 are carried unchanged";
  }
}

TEST(Type3ShowTest, ApartmentTableAndFocus) {
  KeyDatabase db;
  ResetToDefaults(db, IntercomType::Fim84);
  db.KeyTable[0] = 0xFF000001;
  db.KeyTable[30 + 4] = 0xFF000235;  // apartment 2, key 5
  db.KeyTable[479] = 0xFF001630;
  FormModel form;
  // Focus is set first, so the check below can tell whether the page moves it.
  form.focus = "SGrid5";
  ShowType3Page(db, IntercomType::Fim84, form);
  const GridModel& g = form.SGrid5;
  // One header row plus 16 apartments. Column 0 numbers the apartments from 1, and columns 1..30
  // hold their keys.
  ASSERT_EQ(g.RowCount(), 17);
  ASSERT_EQ(g.ColumnCount(), 31);
  EXPECT_EQ(g.Cell(0, 0), "№ кв.");
  EXPECT_EQ(g.Cell(1, 0), "ключ 1");
  EXPECT_EQ(g.Cell(30, 0), "ключ 30");
  EXPECT_EQ(g.Cell(0, 1), "1");
  EXPECT_EQ(g.Cell(0, 16), "16");
  EXPECT_EQ(g.Cell(1, 1), "00 00 01");
  EXPECT_EQ(g.Cell(5, 2), "00 02 35");
  // Slot 479 is apartment 16's key 30.
  EXPECT_EQ(g.Cell(30, 16), "00 16 30");
  EXPECT_EQ(form.focus, "SGrid5") << "the type 3 page does not move the focus";
}

}  // namespace
}  // namespace kesta
