/*
 * Compares two key records of one intercom type as a user would see them. Each record is shown on
 * its own FormModel by the type's layout show routine; then the apartment grid is compared row by
 * row and the type's other fields through Pages. CompareRecords returns per-apartment code
 * changes, added and removed keys, and field changes. ComparisonText turns these into one line per
 * changed apartment or field.
 */
#include "history/record_compare.h"

#include <algorithm>
#include <functional>
#include <span>

#include "layouts/page_fill.h"
#include "layouts/type_table.h"

namespace kesta::history {
namespace {

// A key cell showing this text counts as an empty slot and is left out of the key sets.
constexpr std::string_view kEmptyKeyText = "FF FF FF";

// The two pages a comparison reads, each filled by the type's own show routine.
struct Pages {
  // Pages only holds references, so both pages and the output vector must outlive it;
  // CompareRecords builds it as a temporary for one call.
  const FormModel& before;
  const FormModel& after;
  std::vector<FieldChange>& out;

  // A field is recorded only when its shown text differs, as its name with the text before and
  // after.
  void Compare(std::string name, const std::function<std::string(const FormModel&)>& read) const {
    std::string a = read(before), b = read(after);
    if (a != b) out.push_back({std::move(name), std::move(a), std::move(b)});
  }
  // The member pointer picks which control of the page is read, so one routine serves every masked
  // edit.
  void Masked(std::string name, MaskedEditModel FormModel::*edit) const {
    Compare(std::move(name), [edit](const FormModel& f) { return (f.*edit).DisplayText(); });
  }
  void Text(std::string name, TextModel FormModel::*text) const {
    Compare(std::move(name), [text](const FormModel& f) { return (f.*text).text; });
  }
  void Spin(std::string name, SpinModel FormModel::*spin) const {
    Compare(std::move(name), [spin](const FormModel& f) { return std::to_string((f.*spin).value); });
  }
  void Switches(std::span<const SwitchSpec> specs) const {
    // The number counts every spec, shown or not, so switch 3 keeps its number even when switch 2
    // is hidden on both pages. A switch visible on either page is compared.
    int number = 0;
    for (const SwitchSpec& row : specs) {
      ++number;
      if (!(before.*row.box).visible && !(after.*row.box).visible) continue;
      const auto state = [&row](const FormModel& f) {
        const SwitchModel& box = f.*row.box;
        return std::string(box.checked ? "вкл: " : "выкл: ") + box.caption;
      };
      Compare("Переключатель " + std::to_string(number), state);
    }
  }
  void SpecialKeys(const SpecialKeyGrid& grid, const std::string& name) const {
    // Column 1, rows 1 to grid.rows, each named after its row, for example "Ключ охраны 2".
    for (int row = 1; row <= grid.rows; ++row)
      Compare(name + " " + std::to_string(row), [&grid, row](const FormModel& f) { return (f.*grid.grid).Cell(1, row); });
  }
};

// The keys of one table row, sorted, without the empty ones.
std::vector<std::string> RowKeys(const GridGeometry& grid, const GridModel& model, int row) {
  std::vector<std::string> keys;
  // The key columns run from first to last inclusive.
  for (int column = grid.firstKeyColumn; column <= grid.lastKeyColumn; ++column) {
    const std::string& text = model.Cell(column, row);
    if (!text.empty() && text != kEmptyKeyText) keys.push_back(text);
  }
  // set_difference in Minus needs sorted ranges.
  std::sort(keys.begin(), keys.end());
  return keys;
}

// Duplicates are counted: {"A","A","B"} minus {"A"} gives {"A","B"}.
std::vector<std::string> Minus(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  std::vector<std::string> out;
  std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
  return out;
}

// Each case names the controls of that type's page. For S20, a DS1995 chip uses another set of
// controls. A type with no case here adds no field changes.
void CompareFields(IntercomType type, bool ds1995, const Pages& p) {
  switch (type) {
    case IntercomType::Fim72:
    case IntercomType::Fim71:
      p.Masked("Пароль сервисный", &FormModel::MaskEdit1);
      p.Masked("Пароль системный", &FormModel::MaskEdit2);
      p.Masked("Общий код", &FormModel::MaskEdit3);
      p.Switches(kType01Switches);
      break;
    case IntercomType::Tev50:
      p.Text("Мастер-ключ", &FormModel::Edit2);
      p.SpecialKeys(kSGrid3, "Ключ охраны");
      break;
    case IntercomType::Fim84:
      p.Masked("Номер квартиры консьержа", &FormModel::MaskEdit7);
      p.Text("Мастер ключ", &FormModel::Edit3);
      p.Switches(kType3Switches);
      p.Spin("Время открывания замка, сек", &FormModel::CSpinEdit1);
      break;
    case IntercomType::Fim86:
      p.Masked("Консьерж", &FormModel::MaskEdit6);
      p.Masked("Пароль", &FormModel::MaskEdit5);
      p.Masked("Общий код", &FormModel::MaskEdit4);
      p.Switches(std::span(&kType4Switch, 1));
      break;
    case IntercomType::S20:
      if (ds1995) {
        p.Masked("Пароль сервисный", &FormModel::MaskEdit11);
        p.Masked("Пароль системный", &FormModel::MaskEdit12);
        p.Masked("Общий код", &FormModel::MaskEdit13);
        p.Switches(kType5Ds1995Switches);
      } else {
        p.Masked("Пароль сервисный", &FormModel::MaskEdit8);
        p.Masked("Пароль системный", &FormModel::MaskEdit9);
        p.Masked("Общий код", &FormModel::MaskEdit10);
        p.Switches(kType5Switches);
      }
      break;
    case IntercomType::Fim72M:
      p.Masked("Пароль сервисный", &FormModel::MaskEdit14);
      p.Masked("Пароль системный", &FormModel::MaskEdit15);
      p.Masked("Общий код", &FormModel::MaskEdit16);
      p.Switches(kType6Switches);
      p.SpecialKeys(kSGrid10, "Системный ключ");
      p.Spin("Время открывания замка, сек", &FormModel::CSpinEdit2);
      p.Spin("Номер квартиры консьержа", &FormModel::CSpinEdit3);
      p.Spin("Уровень громкости", &FormModel::CSpinEdit4);
      break;
  }
}

}  // namespace

RecordComparison CompareRecords(const KeyDatabase& before, const KeyDatabase& after, IntercomType type, bool ds1995) {
  // The same layout shows both records, so both pages have the same grid and controls.
  const LayoutInfo& layout = LayoutInfoOf(type, ds1995);
  // The show routines may touch the record (a switch click): each works on its own copy.
  KeyDatabase a = before, b = after;
  FormModel pageA, pageB;
  layout.show(a, type, pageA);
  layout.show(b, type, pageB);

  RecordComparison result;
  // The layout's grid is dereferenced without a check, so every layout used here has one.
  const GridGeometry& grid = *layout.grid;
  const GridModel& ga = pageA.*grid.grid;
  const GridModel& gb = pageB.*grid.grid;
  for (int row = 1; row <= grid.dataRows; ++row) {
    ApartmentChange change;
    // Column 0 of the "before" page gives the row's name.
    change.number = ga.Cell(0, row);
    // When rows are numbered by their first key, ComparisonText writes "ключи с №" instead of
    // "кв.".
    change.keyList = grid.numbering == RowNumbering::FirstKeyNumber;
    // A row with no number is named by its position, for example "строка 5".
    if (change.number.empty()) change.number = "строка " + std::to_string(row);
    // A code is compared only when the grid has a code column (column 0 means none) and the row is
    // within the first codeRows rows.
    if (grid.codeColumn != 0 && row <= grid.codeRows && ga.Cell(grid.codeColumn, row) != gb.Cell(grid.codeColumn, row)) {
      change.codeBefore = ga.Cell(grid.codeColumn, row);
      change.codeAfter = gb.Cell(grid.codeColumn, row);
    }
    const auto keysA = RowKeys(grid, ga, row), keysB = RowKeys(grid, gb, row);
    change.keysAdded = Minus(keysB, keysA);
    change.keysRemoved = Minus(keysA, keysB);
    // Only rows with a code change or a key difference are kept.
    if (change.codeBefore || !change.keysAdded.empty() || !change.keysRemoved.empty())
      result.apartments.push_back(std::move(change));
  }
  // Field changes come after all the apartment changes, and ComparisonText keeps that order.
  CompareFields(type, ds1995, Pages{pageA, pageB, result.fields});
  return result;
}

std::string ComparisonText(const RecordComparison& comparison) {
  if (comparison.Equal()) return "Данные совпадают\n";
  std::string out;
  const auto join = [](const std::vector<std::string>& keys) {
    std::string text;
    for (const std::string& key : keys) text += (text.empty() ? "" : ", ") + key;
    return text;
  };
  for (const ApartmentChange& change : comparison.apartments) {
    // A changed apartment gives lines such as "кв. 12: код 1 -> 2; добавлены ключи A".
    out += (change.keyList ? "ключи с № " : "кв. ") + change.number + ":";
    if (change.codeBefore) out += " код " + *change.codeBefore + " -> " + *change.codeAfter + ";";
    if (!change.keysAdded.empty()) out += " добавлены ключи " + join(change.keysAdded) + ";";
    if (!change.keysRemoved.empty()) out += " удалены ключи " + join(change.keysRemoved) + ";";
    // Each part ends with ';', and the last one becomes the line's newline, so "…ключи A;" ends as
    // "…ключи A\n".
    out.back() = '\n';
  }
  // Each changed field gives one line of the form "name: before -> after".
  for (const FieldChange& field : comparison.fields) out += field.name + ": " + field.before + " -> " + field.after + "\n";
  return out;
}

}  // namespace kesta::history
