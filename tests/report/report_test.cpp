/*
 * Tests the printable report that ReportText builds from the form's shown controls, the intercom
 * type and the key database, and the file form produced by ReportFileBytes. Each report starts
 * with the same nine-line address block. Then come the type's password and key fields, a header
 * row beginning "№ кв." and one tab-separated line per apartment. The expected texts pin that
 * layout line by line for each type.
 */
#include "report/report.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "document/document.h"
#include "layouts/type_table.h"

namespace kesta {
namespace {

// Splits on line feeds only. getline yields no empty piece after a final line feed, so the line
// counts below match the number of lines printed.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A new document with the given type selected, its pages filled by NewDocument.
Document Shown(IntercomType type) {
  Document doc;
  doc.selection.type = type;
  NewDocument(doc);
  return doc;
}

std::string ReportOfShown(IntercomType type) {
  const Document doc = Shown(type);
  return ReportText(doc.form, type, doc.db);
}

// The fixed address header. Its line feeds make nine lines, which is why the indexes below start
// at 9 plus each type's own lines.
constexpr const char* kAddressBlock = "Адрес установки домофона: \n\nгород: \n\nулица: \n\nдом №\n\n\n";

// Joins times copies of cell with the separator between them. For example, Repeat("FF FF FF", 3)
// gives three keys separated by two tabs.
std::string Repeat(const std::string& cell, int times, const std::string& separator = "\t") {
  std::string out;
  for (int i = 0; i < times; ++i) out += (i ? separator : "") + cell;
  return out;
}

TEST(Report, TypeSixFreshDatabase) {
  const std::string text = ReportOfShown(IntercomType::Fim72M);
  const std::string expectedStart =
      std::string(kAddressBlock) +
      "Сервисный пароль - 7394\n"
      "Системный пароль - 7394\n"
      "Общий код доступа - 6583\n\n"
      "системные ключи:\nFF FF FF\nFF FF FF\nFF FF FF\nFF FF FF\nFF FF FF\n"
      "№ кв.\tкод\tключ1\t\tключ2\t\tключ3\t\tключ4\t\tключ5\t\tключ6\t\tключ7\t\tключ8\t\t"
      "ключ9\t\tключ10\t\tключ11\t\tключ12\n";
  ASSERT_EQ(text.substr(0, expectedStart.size()), expectedStart);
  const auto lines = Lines(text.substr(expectedStart.size()));
  ASSERT_EQ(lines.size(), 200u);
  for (int r = 1; r <= 200; ++r) {
    char number[8];
    std::snprintf(number, sizeof number, "%02d", r);
    // Type six numbers its 200 rows from 01 to 200, each with the code FFFF and twelve key
    // columns.
    EXPECT_EQ(lines[static_cast<std::size_t>(r - 1)], std::string(number) + "\tFFFF\t" + Repeat("FF FF FF", 12));
  }
}

TEST(Report, ApartmentLinesAreNumberedAsEachTypePrintsThem) {
  struct Case {
    IntercomType type;
    // This is 9 address lines plus the type's field lines and header, so the header sits one line
    // earlier.
    std::size_t firstApartmentLine;  // index of the first apartment line
    std::size_t apartments;
    std::string first;
    std::string last;
  };
  // Address block: 9 lines; then each type's fields and header.
  const Case cases[] = {
      {IntercomType::Fim72, 9 + 4, 100, "00", "99"},  {IntercomType::Fim71, 9 + 4, 100, "00", "99"},
      {IntercomType::Fim86, 9 + 5, 200, "00", "199"}, {IntercomType::S20, 9 + 5, 200, "00", "199"},
      {IntercomType::Fim84, 9 + 5, 16, "01", "16"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(IndexOf(c.type));
    const auto lines = Lines(ReportOfShown(c.type));
    ASSERT_GT(lines.size(), c.firstApartmentLine + c.apartments - 1);
    EXPECT_EQ(lines[c.firstApartmentLine - 1].rfind("№ кв.\t", 0), 0u);
    EXPECT_EQ(lines[c.firstApartmentLine].substr(0, c.first.size() + 1), c.first + "\t");
    EXPECT_EQ(lines[c.firstApartmentLine + c.apartments - 1].substr(0, c.last.size() + 1), c.last + "\t");
  }
}

TEST(Report, TypesZeroAndOnePrintTheServicePasswordAndCommonCodeOnly) {
  Document doc = Shown(IntercomType::Fim72);
  // The text set in MaskEdit2 shows in none of the lines checked. This type prints only the
  // service password and the common code, then a blank line and a header with six keys.
  doc.form.MaskEdit2.SetText("1111");
  const auto lines = Lines(ReportText(doc.form, IntercomType::Fim72, doc.db));
  EXPECT_EQ(lines[9], "Сервисный пароль - 7394");
  EXPECT_EQ(lines[10], "Общий код доступа - 6583");
  EXPECT_EQ(lines[11], "");
  EXPECT_EQ(lines[12], "№ кв.\tкод\tключ1\t\tключ2\t\tключ3\t\tключ4\t\tключ5\t\tключ6");
  EXPECT_EQ(lines[13], "00\tFFFF\t" + Repeat("FF FF FF", 6));
  // 13 lines before the apartments (9 address lines, 2 fields, 1 blank, 1 header) plus 100
  // apartment lines.
  EXPECT_EQ(lines.size(), 13u + 100u);
}

TEST(Report, TypeFivePrintsTheKeyOnlyRowsWithBlankNumberAndCode) {
  const auto lines = Lines(ReportOfShown(IntercomType::S20));
  // 200 numbered rows follow the header, then 100 key-only rows whose number and code cells are
  // blanks.
  ASSERT_EQ(lines.size(), 9u + 5u + 300u);
  EXPECT_EQ(lines[9 + 5 + 200], "  \t    \t" + Repeat("FF FF FF", 6));
  EXPECT_EQ(lines.back(), "  \t    \t" + Repeat("FF FF FF", 6));
}

// What the controls show is printed, an unfinished entry included, on every type's page.
TEST(Report, PrintsTheShownCellsNotTheRecord) {
  for (IntercomType type : kAllIntercomTypes) {
    SCOPED_TRACE(IndexOf(type));
    Document doc = Shown(type);
    const GridGeometry& geometry = *LayoutInfoOf(type).grid;
    (doc.form.*geometry.grid).SetCell(geometry.firstKeyColumn, 1, "0A 1");
    EXPECT_NE(ReportText(doc.form, type, doc.db).find("0A 1\t"), std::string::npos);
  }
}

// Data read from a DS1995 are shown on the DS1995 page; the report prints the DS1996 page, which
// then has never been filled: it is printed as its show routine would fill it from the record.
TEST(Report, TypeFiveFromADs1995PrintsTheRecordInTheDs1996Layout) {
  Document doc;
  doc.selection.type = IntercomType::S20;
  doc.selection.s20OnDs1995 = true;
  NewDocument(doc);
  // Keys are indexed apartment*6 + key, so 6*3+1 is apartment 3's second key, and 1200 = 200*6 is
  // the first key of the first key-only row. The high byte FF is not printed.
  doc.db.CodeTable[3] = 0x1234;
  doc.db.KeyTable[6 * 3 + 1] = 0xFF0A0B0C;
  doc.db.KeyTable[1200] = 0xFF010203;
  doc.db.ServicePassword = 0x4321;
  ShowSelectedPage(doc);
  // The DS1996 grid is still empty, so the report must build these lines from the record and leave
  // the grid untouched.
  ASSERT_EQ(doc.form.SGrid6.RowCount(), 0);

  const auto lines = Lines(ReportText(doc.form, IntercomType::S20, doc.db));
  ASSERT_EQ(lines.size(), 9u + 5u + 300u);
  EXPECT_EQ(lines[9], "Сервисный пароль - 4321");
  EXPECT_EQ(lines[14 + 3], "03\t1234\tFF FF FF\t0A 0B 0C\t" + Repeat("FF FF FF", 4));
  EXPECT_EQ(lines[14 + 200], "  \t    \t01 02 03\t" + Repeat("FF FF FF", 5));
  // The shown page is left as it was.
  EXPECT_EQ(doc.form.SGrid6.RowCount(), 0);
}

// Once the DS1996 page has been filled, the report prints what it last showed.
TEST(Report, TypeFivePrintsTheDs1996PageAsLastShown) {
  Document doc = Shown(IntercomType::S20);
  doc.db.CodeTable[0] = 0x5555;
  // The page was filled before the CodeTable[0] change, so the report prints the page as it was
  // filled, and row 00 still reads FFFF.
  doc.selection.s20OnDs1995 = true;
  ShowSelectedPage(doc);
  const auto lines = Lines(ReportText(doc.form, IntercomType::S20, doc.db));
  ASSERT_EQ(lines.size(), 9u + 5u + 300u);
  EXPECT_EQ(lines[14], "00\tFFFF\t" + Repeat("FF FF FF", 6));
}

TEST(Report, TypeTwoListsMasterGuardAndAccessKeys) {
  Document doc = Shown(IntercomType::Tev50);
  doc.db.MasterKey = 0xFFABCDEF;
  doc.db.SpecialKeys[6] = 0xFF000007;
  // Access keys print five per line over 134 lines, 670 keys, so KeyTable[669] is the last cell of
  // the last line.
  doc.db.KeyTable[669] = 0xFF000670;
  ShowSelectedPage(doc);
  const std::string text = ReportText(doc.form, IntercomType::Tev50, doc.db);
  const std::string expectedStart = std::string(kAddressBlock) + "мастер ключ - AB CD EF\n\nключи охраны:\n" +
                                    Repeat("FF FF FF\n", 6, "") + "00 00 07\n\nключи доступа:\n\n";
  ASSERT_EQ(text.substr(0, expectedStart.size()), expectedStart);
  const auto lines = Lines(text.substr(expectedStart.size()));
  ASSERT_EQ(lines.size(), 134u);
  EXPECT_EQ(lines[0], Repeat("FF FF FF", 5));
  EXPECT_EQ(lines[133], Repeat("FF FF FF", 4) + "\t00 06 70");
}

TEST(Report, TypeThreeHeaderHasThirtyKeysAndNoCode) {
  const auto lines = Lines(ReportOfShown(IntercomType::Fim84));
  // Type three has no code column: its header lists thirty keys, each key after the first preceded
  // by two tabs, and apartments start at 01.
  EXPECT_EQ(lines[9], "системный ключ - FF FF FF");
  EXPECT_EQ(lines[11], "Номер квартиры консьержа - 07");
  std::string header = "№ кв.";
  for (int k = 1; k <= 30; ++k) header += (k == 1 ? "\tключ" : "\t\tключ") + std::to_string(k);
  EXPECT_EQ(lines[13], header);
  EXPECT_EQ(lines[14], "01\t" + Repeat("FF FF FF", 30));
}

TEST(Report, PrintsTheTextsShownIncludingEmptyFieldsAndUnfinishedEntries) {
  Document doc = Shown(IntercomType::Fim86);
  // A system password of 0xFFFF shows as an empty field, and the report prints that field's blanks
  // as they are.
  doc.db.SystemPassword = 0xFFFF;
  ShowSelectedPage(doc);
  doc.form.SGrid4.SetCell(1, 3, "12");  // three digits typed, not yet committed
  const auto lines = Lines(ReportText(doc.form, IntercomType::Fim86, doc.db));
  EXPECT_EQ(lines[10], "Пароль -     ");
  EXPECT_EQ(lines[14 + 2].substr(0, 6), "02\t12\t");
}

TEST(ReportFile, IsWindows1251WithCrLfLineEnds) {
  // Every line feed must follow a carriage return. The 113 line ends match the 9 + 4 + 100 lines
  // of this type's report.
  const std::string bytes = ReportFileBytes(Shown(IntercomType::Fim72).form, IntercomType::Fim72, KeyDatabase{});
  EXPECT_EQ(bytes.rfind("\xC0\xE4\xF0\xE5\xF1", 0), 0u);         // "Адрес"
  EXPECT_NE(bytes.find("\xB9 \xEA\xE2.\t"), std::string::npos);  // "№ кв."
  std::size_t lineEnds = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\n') continue;
    ++lineEnds;
    ASSERT_GT(i, 0u);
    EXPECT_EQ(bytes[i - 1], '\r') << "bare line feed at " << i;
  }
  EXPECT_EQ(lineEnds, 9u + 4u + 100u);
}

}  // namespace
}  // namespace kesta
