/*
 * Tests how a Document ties the record, the selected type and the form together. NewDocument
 * resets the record to the selected type's defaults, shows the pages and puts the focus on that
 * type's first field. LoadChipImage changes the record, the page and the DS1995 flag only when the
 * image is accepted. StoreSelectedImage writes the selected type's chip image.
 */
#include "document/document.h"

#include <gtest/gtest.h>

#include "keydb/encodings.h"

namespace kesta {
namespace {

TEST(NewDocument, ResetsShowsAndActivatesTheTypesPage) {
  struct Case {
    IntercomType type;
    Page page;
    const char* focus;
  };
  // Each type with the page NewDocument must activate and the field that must get the focus.
  for (const Case c :
       {Case{IntercomType::Fim72, Page::TabSheet1, "MaskEdit1"},
        Case{IntercomType::Fim71, Page::TabSheet1, "MaskEdit1"}, Case{IntercomType::Tev50, Page::TabSheet2, "Edit2"},
        Case{IntercomType::Fim86, Page::TabSheet4, "MaskEdit6"}, Case{IntercomType::S20, Page::TabSheet5, "MaskEdit8"},
        Case{IntercomType::Fim72M, Page::TabSheet7, "MaskEdit14"}}) {
    SCOPED_TRACE(IndexOf(c.type));
    Document doc;
    doc.selection.type = c.type;
    NewDocument(doc);
    EXPECT_EQ(doc.form.activePage, c.page);
    EXPECT_TRUE(doc.form.pagesVisible);
    EXPECT_EQ(doc.form.focus, c.focus);
    EXPECT_EQ(TypeNamed(doc.db), c.type);
    // Every new record, whatever its type, carries the same service password.
    EXPECT_EQ(doc.db.ServicePassword, 0x7394);
  }
}

TEST(NewDocument, TypeThreeStoresTheLockTimeItShows) {
  Document doc;
  doc.selection.type = IntercomType::Fim84;
  NewDocument(doc);
  // The lock time of 12 shown in the spin edit is also what the record stores in CommonCode.
  EXPECT_EQ(doc.form.CSpinEdit1.value, 12);
  EXPECT_EQ(doc.db.CommonCode, 12);
  EXPECT_EQ(doc.form.MaskEdit7.text, "07");
}

TEST(NewDocument, AfterADs1995ReadTheDs1995PageIsFilled) {
  // New keeps the DS1995 flag: the DS1995 table is filled while the DS1996 page is made active.
  Document doc;
  // The DS1995 flag is set before New and kept by it.
  doc.selection = {IntercomType::S20, true};
  NewDocument(doc);
  EXPECT_EQ(doc.form.activePage, Page::TabSheet5);
  EXPECT_EQ(doc.form.StringGrid2.RowCount(), 108);
  EXPECT_EQ(doc.form.SGrid6.RowCount(), 0);
}

TEST(LoadChipImage, AcceptedImageIsNamedShownAndFlagsTheDs1995Form) {
  Document doc;
  doc.selection.type = IntercomType::S20;
  KeyDatabase source;
  ResetToDefaults(source, IntercomType::S20);
  source.KeyTable[3] = 0xFF0A0B0C;
  const Image image = StoreType5Image(source);

  // The callback answers false, yet the image is accepted, so a well-formed type 5 image is taken
  // without that answer.
  const ImageLoad load = LoadChipImage(doc, false, image, [] { return false; });
  EXPECT_EQ(load.result, LoadResult::Accepted);
  EXPECT_EQ(TypeNamed(doc.db), IntercomType::S20);
  EXPECT_FALSE(doc.selection.s20OnDs1995);
  EXPECT_EQ(doc.form.activePage, Page::TabSheet5);
  // KeyTable[3] is shown in column 5 of row 1, as KeyTable[0] is in column 2.
  EXPECT_EQ(doc.form.SGrid6.Cell(5, 1), "0A 0B 0C");

  // The same bytes as a DS1995 image: the reduced form, on its own page.
  const ImageLoad ds1995 = LoadChipImage(doc, true, std::span(image).first(2048), [] { return true; });
  EXPECT_EQ(ds1995.result, LoadResult::Accepted);
  EXPECT_TRUE(doc.selection.s20OnDs1995);
  EXPECT_EQ(doc.form.activePage, Page::TabSheet6);
  EXPECT_EQ(doc.form.StringGrid2.RowCount(), 108);
}

TEST(LoadChipImage, RejectedImageLeavesRecordNameAndFlagAsTheyWere) {
  Document doc;
  doc.selection = {IntercomType::S20, false};
  NewDocument(doc);
  doc.db.KeyTable[0] = 0xFF010203;
  ShowSelectedPage(doc);
  const KeyDatabase before = doc.db;
  // A blank 2048-byte image makes LoadChipImage ask once; answering false rejects it, and the
  // record, the flag and the page all stay as they were.
  const std::vector<std::uint8_t> blank(2048, 0xFF);
  int asked = 0;
  const ImageLoad load = LoadChipImage(doc, true, blank, [&] {
    ++asked;
    return false;
  });
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(load.result, LoadResult::Rejected);
  EXPECT_EQ(doc.db, before);
  EXPECT_FALSE(doc.selection.s20OnDs1995);
  EXPECT_EQ(doc.form.SGrid6.Cell(2, 1), "01 02 03") << "the page keeps the previous data";
}

TEST(StoreSelectedImage, TypeFiveAlwaysStoresTheDs1996Form) {
  Document doc;
  doc.selection = {IntercomType::S20, true};
  NewDocument(doc);
  // The DS1995 flag is set, yet the stored image is the 8192-byte DS1996 form.
  EXPECT_EQ(StoreSelectedImage(doc).size(), 8192u);
}

}  // namespace
}  // namespace kesta
