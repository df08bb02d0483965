// Every apartment and key-list table as its show routine fills it: size, headers, row numbers,
// the code column and which key slot each key cell shows. Also the cell/slot geometry the editors
// and the report share.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "keydb/encodings.h"
#include "keydb/key_database.h"
#include "layout_test_support.h"
#include "layouts/grid_geometry.h"
#include "layouts/layouts.h"
#include "layouts/page_model.h"

namespace kesta {
namespace {

// Fills each table from a record whose key slots and codes are numbered by their own index, then
// reads the cells back to check size, headers, row numbers, the code column and which slot each
// key cell shows. A GridCase gives the show routine and intercom type, the table's GridGeometry
// and a member pointer to its GridModel in FormModel. It adds lambdas for each row's expected
// number and each cell's slot. The geometry test checks that SlotOfCell and CellOfSlot invert each
// other on every key cell and reject non-key cells. Other tests cover focus, an unchanged record,
// rebuilding after edits, and MaskedEditModel text.
struct GridCase {
  std::string name;
  ShowOutcome (*show)(KeyDatabase&, IntercomType, FormModel&);
  IntercomType type;
  const GridGeometry* geometry;
  // The tests reach the table through this pointer as form.*c.grid, so one test body serves every
  // table.
  GridModel FormModel::*grid;
  int columns;
  int rows;
  std::vector<std::string> headers;
  // Column 0 of data row r; "" where the row has no number.
  std::function<std::string(int row)> number;
  // Rows 1..codeRows show CodeTable[r - 1] in column 1; 0 when the table has no code column.
  int codeRows;
  int firstKeyColumn;
  // The key slot shown in data row r, column c.
  std::function<int(int row, int column)> slot;
  std::string focus;  // empty: the show routine leaves the focus where it was
};

// Gives a number column, a code column and one column per key, e.g. 8 headers for
// ApartmentHeaders(6), which matches the 8 columns of SGrid1.
std::vector<std::string> ApartmentHeaders(int keys) {
  std::vector<std::string> h = {"№ кв.", "инд. код"};
  for (int k = 1; k <= keys; ++k) h.push_back("ключ " + std::to_string(k));
  return h;
}

std::vector<GridCase> Cases() {
  // Row 1 is labelled "0", so apartment numbers are one less than the row.
  auto fromZero = [](int r) { return std::to_string(r - 1); };
  std::vector<std::string> sgrid5Headers = {"№ кв."};
  for (int k = 1; k <= 30; ++k) sgrid5Headers.push_back("ключ " + std::to_string(k));
  // For SGrid1, row 3 column 4 shows slot 6 * 2 + 2 = 14. SGrid2 numbers its rows 1, 6, 11, …, and
  // row 3 column 1 shows slot 10. SGrid6 has 300 data rows but numbers and codes only for the
  // first 200.
  return {
      {"SGrid1Type0", ShowType01Page, IntercomType::Fim72, &kSGrid1, &FormModel::SGrid1, 8, 101, ApartmentHeaders(6),
       fromZero, 100, 2, [](int r, int c) { return 6 * (r - 1) + (c - 2); }, "MaskEdit1"},
      {"SGrid1Type1", ShowType01Page, IntercomType::Fim71, &kSGrid1, &FormModel::SGrid1, 8, 101, ApartmentHeaders(6),
       fromZero, 100, 2, [](int r, int c) { return 6 * (r - 1) + (c - 2); }, "MaskEdit1"},
      {"SGrid2",
       ShowType2Page,
       IntercomType::Tev50,
       &kSGrid2,
       &FormModel::SGrid2,
       6,
       135,
       {"№", "ключ", "ключ", "ключ", "ключ", "ключ"},
       [](int r) { return std::to_string(5 * (r - 1) + 1); },
       0,
       1,
       [](int r, int c) { return 5 * (r - 1) + (c - 1); },
       "Edit2"},
      {"SGrid5", ShowType3Page, IntercomType::Fim84, &kSGrid5, &FormModel::SGrid5, 31, 17, sgrid5Headers,
       [](int r) { return std::to_string(r); }, 0, 1, [](int r, int c) { return 30 * (r - 1) + (c - 1); }, ""},
      {"SGrid4", ShowType4Page, IntercomType::Fim86, &kSGrid4, &FormModel::SGrid4, 8, 201, ApartmentHeaders(6),
       fromZero, 200, 2, [](int r, int c) { return 6 * (r - 1) + (c - 2); }, "MaskEdit6"},
      {"SGrid6", ShowType5Page, IntercomType::S20, &kSGrid6, &FormModel::SGrid6, 8, 301, ApartmentHeaders(6),
       [](int r) { return r <= 200 ? std::to_string(r - 1) : std::string(); }, 200, 2,
       [](int r, int c) { return 6 * (r - 1) + (c - 2); }, "MaskEdit8"},
      {"StringGrid2", ShowType5Ds1995Page, IntercomType::S20, &kStringGrid2, &FormModel::StringGrid2, 6, 108,
       ApartmentHeaders(4), fromZero, 100, 2, [](int r, int c) { return 4 * (r - 1) + (c - 2); }, "MaskEdit11"},
      {"SGrid9", ShowType6Page, IntercomType::Fim72M, &kSGrid9, &FormModel::SGrid9, 14, 201, ApartmentHeaders(12),
       fromZero, 200, 2,
       [](int r, int c) {
         // Apartment index from the row.
         const int a = r - 1;
         const int k = c - 2;
         // Apartments 100..199 start at slot 1200. Inside each half, keys 7..12 come 600 slots
         // after keys 1..6. For row 150, column 9 this gives 1200 + 600 + 6 * 49 + 1 = 2095.
         const int base = a < 100 ? 0 : 1200;
         return base + (k < 6 ? 0 : 600) + 6 * (a % 100) + k % 6;
       },
       "MaskEdit14"},
  };
}

// Each slot holds a key of its own: slot s shows "1s" in hexadecimal digits, e.g. 1200 -> "10 04 B0".
KeyDatabase Numbered() {
  KeyDatabase db;
  ResetToDefaults(db, IntercomType::Fim72M);
  // The slot index sits in the low bits, so every slot shows distinct text.
  for (std::size_t s = 0; s < kKeySlotCount; ++s) db.KeyTable[s] = 0xFF100000u | static_cast<std::uint32_t>(s);
  // Apartment a gets the code whose digits read a + 1000, e.g. apartment 57 shows "1057".
  for (std::size_t a = 0; a < kCodeWordCount; ++a) db.CodeTable[a] = test::Bcd(static_cast<int>(a) + 1000);
  return db;
}

class ShowGridTest : public ::testing::TestWithParam<std::size_t> {
 protected:
  GridCase c = Cases()[GetParam()];
};

TEST_P(ShowGridTest, SizeHeadersAndRowNumbers) {
  KeyDatabase db = Numbered();
  FormModel form;
  c.show(db, c.type, form);
  const GridModel& g = form.*c.grid;
  ASSERT_EQ(g.ColumnCount(), c.columns);
  ASSERT_EQ(g.RowCount(), c.rows);
  for (int col = 0; col < c.columns; ++col) EXPECT_EQ(g.Cell(col, 0), c.headers[static_cast<std::size_t>(col)]) << col;
  for (int r = 1; r < c.rows; ++r) ASSERT_EQ(g.Cell(0, r), c.number(r)) << "row " << r;
  // The cursor is checked right after the first show.
  EXPECT_EQ(g.cursorRow, 1) << "a freshly shown table starts at its first row";
}

TEST_P(ShowGridTest, CodeColumnShowsTheApartmentsCode) {
  // In a table without codes, column 1 is the first key column and shows slot 0.
  if (c.codeRows == 0) {
    KeyDatabase db = Numbered();
    FormModel form;
    c.show(db, c.type, form);
    EXPECT_EQ((form.*c.grid).Cell(1, 1), "10 00 00") << "column 1 holds keys in a table without codes";
    return;
  }
  KeyDatabase db = Numbered();
  // Row 4 shows apartment 3, whose emptied code must appear as "FFFF". Rows past codeRows, such as
  // SGrid6 rows 201..300, must show an empty cell.
  db.CodeTable[3] = kEmptyCode;
  FormModel form;
  c.show(db, c.type, form);
  const GridModel& g = form.*c.grid;
  for (int r = 1; r < c.rows; ++r) {
    std::string expected;
    if (r <= c.codeRows) expected = std::to_string(r - 1 + 1000);
    if (r == 4) expected = "FFFF";
    ASSERT_EQ(g.Cell(1, r), expected) << "row " << r;
  }
}

TEST_P(ShowGridTest, EveryKeyCellShowsItsSlot) {
  KeyDatabase db = Numbered();
  FormModel form;
  c.show(db, c.type, form);
  const GridModel& g = form.*c.grid;
  // The set lets the final count prove that no slot is shown twice, e.g. 200 rows by 12 key
  // columns give 2400 distinct slots in SGrid9.
  std::set<int> seen;
  for (int r = 1; r < c.rows; ++r)
    for (int col = c.firstKeyColumn; col < c.columns; ++col) {
      const int slot = c.slot(r, col);
      ASSERT_EQ(g.Cell(col, r), KeyText(0xFF100000u | static_cast<std::uint32_t>(slot)))
          << "row " << r << " column " << col;
      seen.insert(slot);
    }
  EXPECT_EQ(seen.size(), static_cast<std::size_t>((c.rows - 1) * (c.columns - c.firstKeyColumn)))
      << "no slot shows twice";
}

TEST_P(ShowGridTest, GeometryMapsCellsAndSlotsBothWays) {
  const GridGeometry& geo = *c.geometry;
  for (int r = 1; r < c.rows; ++r)
    for (int col = c.firstKeyColumn; col < c.columns; ++col) {
      const auto slot = SlotOfCell(geo, {col, r});
      ASSERT_TRUE(slot.has_value()) << "row " << r << " column " << col;
      ASSERT_EQ(*slot, c.slot(r, col));
      ASSERT_EQ(CellOfSlot(geo, *slot), (Cell{col, r}));
    }
  // Headers, the number column, rows past the end and columns past the end map to no slot.
  EXPECT_FALSE(SlotOfCell(geo, {0, 1}).has_value());
  EXPECT_FALSE(SlotOfCell(geo, {c.firstKeyColumn, 0}).has_value());
  EXPECT_FALSE(SlotOfCell(geo, {c.firstKeyColumn, c.rows}).has_value());
  EXPECT_FALSE(SlotOfCell(geo, {c.columns, 1}).has_value());
  if (c.firstKeyColumn == 2) {
    // The code column is not a key cell either, when the table has one.
    EXPECT_FALSE(SlotOfCell(geo, {1, 1}).has_value());
  }
  // The geometry's row labels must match those the show routine writes.
  for (int r = 1; r < c.rows; ++r) EXPECT_EQ(RowNumberText(geo, r), c.number(r)) << "row " << r;
}

TEST_P(ShowGridTest, FocusAfterShow) {
  KeyDatabase db = Numbered();
  FormModel form;
  // A sentinel focus shows whether the routine moves focus or leaves it.
  form.focus = "Elsewhere";
  c.show(db, c.type, form);
  EXPECT_EQ(form.focus, c.focus.empty() ? "Elsewhere" : c.focus);
}

TEST_P(ShowGridTest, ShowingReadsTheRecordWithoutChangingIt) {
  KeyDatabase db = Numbered();
  db.ConfigFlags = 0x5A;
  db.CommonCode = 0x0005;  // also a lock-open time the type 3 spin box can hold
  const KeyDatabase before = db;
  FormModel form;
  c.show(db, c.type, form);
  // Showing twice also catches changes that only a repeated show would make.
  c.show(db, c.type, form);
  EXPECT_EQ(db, before);
}

TEST_P(ShowGridTest, ShowingAgainRebuildsTheTableFromTheRecord) {
  KeyDatabase db = Numbered();
  FormModel form;
  c.show(db, c.type, form);
  (form.*c.grid).SetCell(c.firstKeyColumn, 1, "typed");
  (form.*c.grid).cursorRow = 5;
  db.KeyTable[static_cast<std::size_t>(c.slot(1, c.firstKeyColumn))] = 0xFFABCDEF;
  c.show(db, c.type, form);
  // The new slot value 0xFFABCDEF shows as its low three bytes.
  EXPECT_EQ((form.*c.grid).Cell(c.firstKeyColumn, 1), "AB CD EF");
  EXPECT_EQ((form.*c.grid).cursorRow, 1);
}

// Eight tables, so the range ends at 8 rather than 7.
INSTANTIATE_TEST_SUITE_P(EveryTable, ShowGridTest, ::testing::Range<std::size_t>(0, 8),
                         [](const auto& p) { return Cases()[p.param].name; });

TEST(MaskedEditTest, TextKeepsDigitsAndLeavesOtherPositionsUnfilled) {
  MaskedEditModel four;
  four.SetText("12F4");
  // A non-digit leaves a blank position in text, while DisplayText still returns "12F4"; the field
  // is not complete until every position holds a digit.
  EXPECT_EQ(four.text, "12 4");
  EXPECT_EQ(four.DisplayText(), "12F4");
  EXPECT_FALSE(four.Complete());
  four.SetText("0000");
  EXPECT_TRUE(four.Complete());
  four.SetText("98");
  // Short input is padded with blanks to the mask width, and input that is too long is cut to it,
  // as the two-digit mask shows.
  EXPECT_EQ(four.text, "98  ");
  MaskedEditModel two(2);
  two.SetText("1234");
  EXPECT_EQ(two.text, "12");
}

}  // namespace
}  // namespace kesta
