/*
 * Builds the printable report of the shown intercom type's page. ReportText first picks the form
 * to read, the page as shown, or, when its tables are smaller than the layout, a scratch form
 * filled from a copy of the database. It then writes the fixed address lines and, per type,
 * labelled fields, an apartment header and grid rows through AppendApartments and AppendRow.
 * ReportFileBytes turns that text's "\n" line ends into CR LF and converts it to Windows-1251.
 */
#include "report/report.h"

#include <cstdio>
#include <optional>

#include "keydb/cp1251.h"
#include "layouts/grid_geometry.h"
#include "layouts/type_table.h"

namespace kesta {
namespace {

// At least two digits: 5 gives "05", 123 gives "123".
std::string Number(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", n);
  return text;
}

// "№ кв.\tкод\tключ1\t\tключ2 ... \n": two tabs between the key titles.
std::string ApartmentHeader(int keys, bool withCode) {
  std::string line = "№ кв.\t";
  if (withCode) line += "код\t";
  // E.g. keys 2 with a code gives "№ кв.\tкод\tключ1\t\tключ2\n".
  for (int k = 1; k <= keys; ++k) line += (k > 1 ? "\t\tключ" : "ключ") + std::to_string(k);
  return line + "\n";
}

// One line per row: a prefix, then the cells of columns first..last separated by tabs.
void AppendRow(std::string& out, std::string prefix, const GridModel& grid, int row, int first, int last) {
  out += prefix;
  for (int c = first; c <= last; ++c) {
    if (c > first) out += '\t';
    out += grid.Cell(c, row);
  }
  out += '\n';
}

// Apartment lines numbered r - offset, with the code and key columns.
void AppendApartments(std::string& out, const GridGeometry& geometry, const FormModel& form, int rows, int offset) {
  const GridModel& grid = form.*geometry.grid;
  // A layout without a code column (codeColumn 0) starts its rows at the first key column, so the
  // same call serves both.
  const int first = geometry.codeColumn != 0 ? geometry.codeColumn : geometry.firstKeyColumn;
  // The printed number is the row less the offset: with offset 1, row 1 prints "00"; with offset
  // 0, "01".
  for (int r = 1; r <= rows; ++r) AppendRow(out, Number(r - offset) + "\t", grid, r, first, geometry.lastKeyColumn);
}

void AppendField(std::string& out, std::string_view label, const std::string& text, std::string_view end = "\n") {
  out += label;
  out += text;
  out += end;
}

void AppendSpecialKeys(std::string& out, std::string_view title, const SpecialKeyGrid& geometry,
                       const FormModel& form) {
  const GridModel& grid = form.*geometry.grid;
  out += title;
  // Only column 1 of each special-key row, one key per line.
  for (int r = 1; r <= geometry.rows; ++r) out += grid.Cell(1, r) + "\n";
}

bool Filled(const GridModel& grid, int columns, int rows) {
  // At least the sizes: a larger grid also counts as filled.
  return grid.ColumnCount() >= columns && grid.RowCount() >= rows;
}

// Whether the tables the type's report reads have been filled by a show routine.
bool PageFilled(const FormModel& form, IntercomType type) {
  const GridGeometry& geometry = *LayoutInfoOf(type).grid;
  // One row more than the data rows, because data rows start at 1.
  if (!Filled(form.*geometry.grid, geometry.columns, geometry.dataRows + 1)) return false;
  // These two types also print a special-key grid, which must be filled as well.
  if (type == IntercomType::Tev50) return Filled(form.*kSGrid3.grid, 2, kSGrid3.rows + 1);
  if (type == IntercomType::Fim72M) return Filled(form.*kSGrid10.grid, 2, kSGrid10.rows + 1);
  return true;
}

// The controls the report prints: the page as shown, or, for a page never filled (the DS1996
// page of data read from a DS1995), the page as its show routine fills it from the record.
const FormModel& PrintedForm(const FormModel& form, IntercomType type, const KeyDatabase& db,
                             std::optional<FormModel>& scratch) {
  if (PageFilled(form, type)) return form;
  // The show routine runs on a copy, so `db` stays unchanged.
  KeyDatabase copy = db;
  // The scratch form belongs to the caller, so the reference returned stays valid after this
  // returns.
  scratch.emplace();
  LayoutInfoOf(type).show(copy, type, *scratch);
  return *scratch;
}

}  // namespace

std::string ReportText(const FormModel& shownForm, IntercomType type, const KeyDatabase& db) {
  // Declared here so that it outlives `form`, which may refer to it.
  std::optional<FormModel> scratch;
  const FormModel& form = PrintedForm(shownForm, type, db, scratch);
  std::string out =
      "Адрес установки домофона: \n\n"
      "город: \n\n"
      "улица: \n\n"
      "дом №\n\n\n";
  switch (type) {
    case IntercomType::Fim72:
    case IntercomType::Fim71:
      AppendField(out, "Сервисный пароль - ", form.MaskEdit1.text);
      AppendField(out, "Общий код доступа - ", form.MaskEdit3.text, "\n\n");
      out += ApartmentHeader(kSGrid1.KeysPerRow(), true);
      AppendApartments(out, kSGrid1, form, kSGrid1.codeRows, 1);
      break;
    case IntercomType::Tev50:
      AppendField(out, "мастер ключ - ", form.Edit2.text, "\n\n");
      AppendSpecialKeys(out, "ключи охраны:\n", kSGrid3, form);
      out += "\nключи доступа:\n\n";
      // Tev50 key rows carry no number and no code, only their key columns.
      for (int r = 1; r <= kSGrid2.dataRows; ++r)
        AppendRow(out, "", form.SGrid2, r, kSGrid2.firstKeyColumn, kSGrid2.lastKeyColumn);
      break;
    case IntercomType::Fim84:
      AppendField(out, "системный ключ - ", form.Edit3.text, "\n\n");
      AppendField(out, "Номер квартиры консьержа - ", form.MaskEdit7.text, "\n\n");
      out += ApartmentHeader(kSGrid5.KeysPerRow(), false);
      // Numbered from 01, and every data row is listed, without a code column.
      AppendApartments(out, kSGrid5, form, kSGrid5.dataRows, 0);
      break;
    case IntercomType::Fim86:
      AppendField(out, "Консьерж - ", form.MaskEdit6.text);
      AppendField(out, "Пароль - ", form.MaskEdit5.text);
      AppendField(out, "Общий код доступа - ", form.MaskEdit4.text, "\n\n");
      out += ApartmentHeader(kSGrid4.KeysPerRow(), true);
      AppendApartments(out, kSGrid4, form, kSGrid4.codeRows, 1);
      break;
    case IntercomType::S20:
      // Always the DS1996 page, also for data read from a DS1995.
      AppendField(out, "Сервисный пароль - ", form.MaskEdit8.text);
      AppendField(out, "Системный пароль - ", form.MaskEdit9.text);
      AppendField(out, "Общий код доступа - ", form.MaskEdit10.text, "\n\n");
      out += ApartmentHeader(kSGrid6.KeysPerRow(), true);
      AppendApartments(out, kSGrid6, form, kSGrid6.codeRows, 1);
      // The rows past the code rows have keys only; the blank prefix stands in for the number and
      // code, so their keys fall under the key titles.
      for (int r = kSGrid6.codeRows + 1; r <= kSGrid6.dataRows; ++r)
        AppendRow(out, "  \t    \t", form.SGrid6, r, kSGrid6.firstKeyColumn, kSGrid6.lastKeyColumn);
      break;
    case IntercomType::Fim72M:
      AppendField(out, "Сервисный пароль - ", form.MaskEdit14.text);
      AppendField(out, "Системный пароль - ", form.MaskEdit15.text);
      AppendField(out, "Общий код доступа - ", form.MaskEdit16.text, "\n\n");
      AppendSpecialKeys(out, "системные ключи:\n", kSGrid10, form);
      out += ApartmentHeader(kSGrid9.KeysPerRow(), true);
      // Numbered by row, 1..200, while the page numbers these apartments from 0.
      AppendApartments(out, kSGrid9, form, kSGrid9.codeRows, 0);
      break;
  }
  return out;
}

std::string ReportFileBytes(const FormModel& form, IntercomType type, const KeyDatabase& db) {
  const std::string text = ReportText(form, type, db);
  std::string crlf;
  // About one sixteenth extra for the added CRs, e.g. 1600 bytes reserve 1700.
  crlf.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    // A CR before each LF turns "\n" into CR LF.
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  // Converted last; CR and LF are single ASCII bytes in both encodings.
  return Utf8ToCp1251(crlf);
}

}  // namespace kesta
