// The table of layouts: which layout serves each type, its page, chip, image file and sizes.

#include "layouts/type_table.h"

#include <gtest/gtest.h>

#include <string>

#include "keydb/intercom_type.h"
#include "keydb/key_database.h"
#include "layouts/layouts.h"

namespace kesta {
namespace {

// Holds the expected table entry for each intercom type, with a DS1995 flag for S20, and checks
// LayoutOf, LayoutInfoOf, InfoOf and PageOf against it. kRows has eight rows for seven layouts,
// because Fim72 and Fim71 share Type01 and S20 appears once per form. A storedSize of 0 marks the
// form with no store, which the store test skips. The tests also require that lookups by type and
// by layout return the same entry object. They also require that the DS1995 flag changes the
// layout of S20 alone.
struct TypeRow {
  IntercomType type;
  bool ds1995;
  Layout layout;
  Page page;
  ChipKind chip;
  const char* imageFile;
  // 0 only for the DS1995 form, which has no store.
  std::size_t storedSize;
  bool checksIntegrity;
};

const TypeRow kRows[] = {
    {IntercomType::Fim72, false, Layout::Type01, Page::TabSheet1, ChipKind::Chip24C16, "~dev24c16.tmp", 2048, true},
    {IntercomType::Fim71, false, Layout::Type01, Page::TabSheet1, ChipKind::Chip24C16, "~dev24c16.tmp", 2048, true},
    {IntercomType::Tev50, false, Layout::Type2, Page::TabSheet2, ChipKind::Chip24C16, "~dev24c16.tmp", 2042, true},
    {IntercomType::Fim84, false, Layout::Type3, Page::TabSheet3, ChipKind::Chip24C16, "~dev24c16.tmp", 2048, false},
    {IntercomType::Fim86, false, Layout::Type4, Page::TabSheet4, ChipKind::Chip24C64, "~dev24c64.tmp", 4896, false},
    {IntercomType::S20, false, Layout::Type5, Page::TabSheet5, ChipKind::DS1996, "~dev1996.tmp", 8192, true},
    {IntercomType::S20, true, Layout::Type5Ds1995, Page::TabSheet6, ChipKind::DS1995, "~dev1995.tmp", 0, true},
    {IntercomType::Fim72M, false, Layout::Type6, Page::TabSheet7, ChipKind::Chip24C64, "~dev24c64.tmp", 8194, true},
};

TEST(TypeTableTest, EachTypeHasItsLayoutPageChipAndImageFile) {
  for (const TypeRow& row : kRows) {
    SCOPED_TRACE(std::string(SelectorText(row.type)) + (row.ds1995 ? " DS1995" : ""));
    EXPECT_EQ(LayoutOf(row.type, row.ds1995), row.layout);
    const LayoutInfo& info = LayoutInfoOf(row.type, row.ds1995);
    EXPECT_EQ(info.layout, row.layout);
    EXPECT_EQ(info.page, row.page);
    EXPECT_EQ(info.chip, row.chip);
    EXPECT_EQ(info.imageFile, row.imageFile);
    EXPECT_EQ(info.storedSize, row.storedSize);
    EXPECT_EQ(info.checksIntegrity, row.checksIntegrity);
    // Compares addresses, so both lookups must yield one shared LayoutInfo.
    EXPECT_EQ(&InfoOf(row.layout), &info);
    ASSERT_NE(info.load, nullptr);
    ASSERT_NE(info.show, nullptr);
    // A null store and a zero stored size must go together, because the store test skips rows by
    // store alone.
    EXPECT_EQ(info.store == nullptr, row.storedSize == 0) << "only the DS1995 form has no store";
  }
}

TEST(TypeTableTest, StoreWritesTheListedNumberOfBytes) {
  for (const TypeRow& row : kRows) {
    const LayoutInfo& info = LayoutInfoOf(row.type, row.ds1995);
    if (info.store == nullptr) continue;
    KeyDatabase db;
    ResetToDefaults(db, row.type);
    EXPECT_EQ(info.store(db).size(), info.storedSize) << SelectorText(row.type);
  }
}

TEST(TypeTableTest, NewAndOpenShowTheDs1996PageForS20) {
  EXPECT_EQ(PageOf(IntercomType::S20), Page::TabSheet5);
  EXPECT_EQ(PageOf(IntercomType::Fim71), Page::TabSheet1);
  EXPECT_EQ(PageOf(IntercomType::Fim72M), Page::TabSheet7);
}

TEST(TypeTableTest, Ds1995ChoiceMattersOnlyForS20) {
  for (IntercomType type : kAllIntercomTypes) {
    if (type == IntercomType::S20) continue;
    EXPECT_EQ(LayoutOf(type, true), LayoutOf(type, false)) << SelectorText(type);
  }
}

}  // namespace
}  // namespace kesta
