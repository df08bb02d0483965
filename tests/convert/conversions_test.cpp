/*
 * Checks ConvertDocument against each entry of kConversions. Each entry sets the type label, masks
 * the switch byte with its flagsMask, leaves the key and code tables alone, empties the special
 * keys where it says so, and activates the target's page. Further cases cover converting to the
 * type already selected, which applies only the mask, and a type 0/1 chip image converted to type
 * 6. They also cover the S20 DS1995 flag, how a type 2 key list lands on the type 6 page, when
 * dataChanged stays false, and the reverse lookup ConversionTo.
 */
#include "convert/conversions.h"

#include <gtest/gtest.h>

#include <random>

#include "document/document.h"
#include "keydb/encodings.h"

namespace kesta {
namespace {

// A type 6 database with every key slot, code and special key filled.
Document FilledFim72M() {
  // The type is set before NewDocument so the record and form start as that type's defaults; the
  // fixed seed 7 makes every run fill the same keys.
  Document doc;
  doc.selection.type = IntercomType::Fim72M;
  NewDocument(doc);
  std::mt19937 random(7);
  for (auto& slot : doc.db.KeyTable) slot = 0xFF000000 | (random() & 0xFFFFFF);
  for (auto& code : doc.db.CodeTable) code = 0x1234;
  for (auto& key : doc.db.SpecialKeys) key = 0xFF000000 | (random() & 0xFFFFFF);
  // With every switch set, the masked result equals the mask itself, e.g. a flagsMask of 0x1F
  // leaves ConfigFlags at 0x1F.
  doc.db.ConfigFlags = 0xFF;
  return doc;
}

TEST(Conversion, EachTargetRelabelsMasksTheSwitchesAndEmptiesItsSpecialKeys) {
  for (const ConversionInfo& info : kConversions) {
    // Converting to the selected type relabels nothing, so the expectations below would not hold;
    // the next test covers that case.
    if (info.target == IntercomType::Fim72M) continue;  // the source type itself
    SCOPED_TRACE(info.action);
    Document doc = FilledFim72M();
    // A copy taken before converting, so the tables can be compared entry by entry afterwards.
    const KeyDatabase before = doc.db;
    const ConversionResult result = ConvertDocument(doc, info.conversion);

    EXPECT_TRUE(result.relabelled);
    EXPECT_TRUE(result.dataChanged);
    EXPECT_EQ(doc.selection.type, info.target);
    EXPECT_EQ(TypeNamed(doc.db), info.target);
    EXPECT_EQ(doc.db.ConfigFlags, 0xFF & info.flagsMask);
    EXPECT_EQ(doc.db.KeyTable, before.KeyTable) << "no key moves";
    EXPECT_EQ(doc.db.CodeTable, before.CodeTable) << "no code moves";
    if (info.emptiesSpecialKeys) {
      for (auto key : doc.db.SpecialKeys) EXPECT_EQ(key, kEmptySlot);
    } else {
      EXPECT_EQ(doc.db.SpecialKeys, before.SpecialKeys);
    }
    EXPECT_EQ(doc.form.activePage, PageOf(info.target));
  }
}

TEST(Conversion, ToTheSelectedTypeOnlyAppliesTheSwitchMask) {
  Document doc;
  doc.selection.type = IntercomType::Tev50;
  NewDocument(doc);
  // The toTEV52 mask keeps none of 0x5A's bits, so the switches become 0 and dataChanged is true
  // although nothing is relabelled.
  doc.db.ConfigFlags = 0x5A;
  doc.db.SpecialKeys[2] = 0xFF112233;
  // A stale cell that survives shows the form is not redrawn when no relabelling happens.
  doc.form.SGrid2.SetCell(1, 1, "stale");
  const ConversionResult result = ConvertDocument(doc, Conversion::toTEV52);
  EXPECT_FALSE(result.relabelled);
  EXPECT_TRUE(result.dataChanged);
  EXPECT_EQ(doc.db.ConfigFlags, 0);
  EXPECT_EQ(doc.db.SpecialKeys[2], 0xFF112233u) << "guard keys stay when nothing is re-labelled";
  EXPECT_EQ(doc.form.SGrid2.Cell(1, 1), "stale") << "the page is not shown again";
}

TEST(Conversion, ChipReadOfA24C16ForTypeSixKeepsTheSystemKeys) {
  // A 24C16 read with type 6 selected loads the type 0/1 layout and converts to type 6, which is
  // selected already: only the switch mask applies.
  KeyDatabase source;
  ResetToDefaults(source, IntercomType::Fim72);
  source.ConfigFlags = 0xFF;
  source.KeyTable[5] = 0xFF445566;
  Document read;
  read.selection.type = IntercomType::Fim72M;
  read.db.SpecialKeys[0] = 0xFF010101;
  // The callback answers true and the image is accepted into read.db; SpecialKeys[0], set before
  // the load, is still there after it and after the conversion, so neither step touched the
  // special keys.
  ASSERT_EQ(LoadType01Image(read.db, StoreType01Image(source), [] { return true; }), LoadResult::Accepted);
  const ConversionResult result = ConvertDocument(read, Conversion::toFIM72M);
  EXPECT_FALSE(result.relabelled);
  // All switches of the type 0/1 record, 0xFF, pass through the type 6 mask as 0x5F.
  EXPECT_EQ(read.db.ConfigFlags, 0x5F);
  EXPECT_EQ(read.db.SpecialKeys[0], 0xFF010101u);
  EXPECT_EQ(read.db.KeyTable[5], 0xFF445566u);
}

TEST(Conversion, ToS20MovesDs1995DataToTheDs1996Page) {
  Document doc;
  // The second member is the DS1995 flag, which converting to S20 clears while switching to the
  // DS1996 page.
  doc.selection = {IntercomType::S20, true};
  NewDocument(doc);
  const ConversionResult result = ConvertDocument(doc, Conversion::toS20);
  EXPECT_TRUE(result.relabelled);
  EXPECT_FALSE(doc.selection.s20OnDs1995);
  EXPECT_EQ(doc.form.activePage, Page::TabSheet5);
  // The DS1996 page is filled, 301 rows, rather than the DS1995 table.
  EXPECT_EQ(doc.form.SGrid6.RowCount(), 301);
}

TEST(Conversion, KeyListOfTypeTwoAppearsAsTypeSixApartments) {
  Document doc;
  doc.selection.type = IntercomType::Tev50;
  NewDocument(doc);
  // Type 2 entries at the start, past 600 and at the end of the list, to trace where each lands on
  // the type 6 page.
  doc.db.KeyTable[0] = 0xFF000001;    // entry 1
  doc.db.KeyTable[600] = 0xFF000601;  // entry 601
  doc.db.KeyTable[669] = 0xFF000670;  // entry 670
  doc.db.SpecialKeys[0] = 0xFF999999;
  ConvertDocument(doc, Conversion::toFIM72M);
  // On this grid column k+1 holds key k and row a+1 holds apartment a, as the expected cells show:
  // apartment 11, key 10 is cell (11, 12).
  const GridModel& grid = doc.form.SGrid9;
  EXPECT_EQ(grid.Cell(2, 1), "00 00 01");    // apartment 0, key 1
  EXPECT_EQ(grid.Cell(8, 1), "00 06 01");    // apartment 0, key 7
  EXPECT_EQ(grid.Cell(11, 12), "00 06 70");  // apartment 11, key 10
  // The type 2 special key set above is gone, since this conversion empties the special keys.
  EXPECT_EQ(doc.form.SGrid10.Cell(1, 1), "FF FF FF") << "system keys are emptied";
}

TEST(Conversion, NothingChangedWhenTheSwitchesFitTheMaskAndTheKeysAreEmpty) {
  Document doc;
  doc.selection.type = IntercomType::Fim72;
  NewDocument(doc);
  // 0x1F lies inside the toFIM86 mask and a new record's keys are empty, so the label changes but
  // no data does.
  doc.db.ConfigFlags = 0x1F;
  const ConversionResult result = ConvertDocument(doc, Conversion::toFIM86);
  EXPECT_TRUE(result.relabelled);
  EXPECT_FALSE(result.dataChanged);
}

TEST(Conversion, NoneLeadsToTypeThree) {
  // Type 3 has no conversion leading to it; every other table entry is found again from its
  // target.
  EXPECT_FALSE(ConversionTo(IntercomType::Fim84));
  for (const ConversionInfo& info : kConversions) EXPECT_EQ(ConversionTo(info.target), info.conversion);
}

}  // namespace
}  // namespace kesta
