/*
 * Implements the page model's storage: grid cells kept in one row-major vector, masked-edit text,
 * and the captions and states the form starts with before any show routine runs.
 */
#include "layouts/page_model.h"

#include <cassert>

namespace kesta {

void GridModel::Resize(int columns, int rows) {
  columns_ = columns;
  rows_ = rows;
  // Every cell is reset to empty, even when the size is unchanged; cursor handling is left to the
  // caller.
  cells_.assign(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows), std::string());
}

std::size_t GridModel::Index(int column, int row) const {
  assert(column >= 0 && column < columns_ && row >= 0 && row < rows_);
  // Row-major: in a 4-column grid, cell (2, 3) is at 3 * 4 + 2 = 14.
  return static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(column);
}

void MaskedEditModel::SetText(std::string_view shown) {
  // The text always ends up exactly `positions` characters long. For example, with 4 positions,
  // "12a4" gives "12 4", "12" gives "12  ", and extra characters are dropped.
  text.assign(static_cast<std::size_t>(positions), ' ');
  for (std::size_t i = 0; i < text.size() && i < shown.size(); ++i)
    if (shown[i] >= '0' && shown[i] <= '9') text[i] = shown[i];
}

std::string MaskedEditModel::DisplayText() const {
  std::string shown = text;
  // Unfilled spaces show as 'F', so "12  " displays as "12FF".
  for (char& c : shown)
    if (c == ' ') c = 'F';
  return shown;
}

FormModel::FormModel() {
  Edit2.text = "FF FF FF";
  Edit3.text = "FF FF FF";

  // The captions and states the form is designed with; show routines replace them.
  CB4.visible = false;
  // The fields are in order: visible, enabled, checked, caption.
  CB12 = {false, true, true, "Разрешение спецключа DS1991"};
  const SwitchModel set{true, true, true, ""};
  CheckBox9 = set;
  CheckBox9.caption = "Поквартирная организация списка";
  CheckBox11 = {true, true, false, "Разрешена звуковая сигнализация в УКП квартир при использовании DS1990A"};
  CheckBox13 = set;
  CheckBox13.caption = "Разрешение индивидуальных кодов доступа для всех квартир";
  CheckBox15 = set;
  CheckBox15.caption = "Разрешение общего кода доступа";
  CheckBox16 = set;
  CheckBox16.caption = "Приоритет устройства - А";
  // The DS1995 page starts with the same states as the DS1996 page, except that its first box is
  // disabled.
  CheckBox1 = CheckBox9;
  CheckBox1.enabled = false;
  CheckBox2 = CheckBox11;
  CheckBox3 = CheckBox13;
  CheckBox4 = CheckBox15;
  CheckBox5 = CheckBox16;

  CB72 = {true, true, false, "Разрешена звуковая сигнализация в УКП квартир при использовании DS1990A"};
  CB74 = {true, true, true, "Использование спецключа DS1991  - разрешено"};
  CB77 = {true, true, true, "Разрешение индивидуальных кодов доступа"};
  CB79 = {true, true, true, "Разрешение общего кода доступа"};
  CB70 = {true, true, true, "EML замок"};
}

}  // namespace kesta
