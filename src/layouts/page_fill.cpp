/*
 * Turns a key database into the page model: key tables are rebuilt cell by cell from a grid
 * geometry, the special-key table from its row count, and each configuration switch from one bit
 * of the flags byte. The switch tables give, per page, the box member, its bit and its captions.
 * ShowSwitches walks one table in order and reports whether any box changed state, which the
 * caller takes as a click that marks the data modified.
 */
#include "layouts/page_fill.h"

#include <string>

#include "keydb/encodings.h"

namespace kesta {

// Seven boxes, one per bit from 0x40 down to 0x01; bit 0x80 has no box on this page.
const SwitchSpec kType01Switches[7] = {
    {&FormModel::CB2,
     "CB2",
     0x40,
     "время открытого состояния замка - 1сек",
     "время открытого состояния замка -  5сек",
     {},
     {}},
    {&FormModel::CB3,
     "CB3",
     0x20,
     "запрет звуковой сигнализации в УКП квартир при использовании DS1990A",
     "Разрешение звуковой сигнализации в УКП квартир при использовании DS1990A",
     {},
     {}},
    {&FormModel::CB4,
     "CB4",
     0x10,
     "Использование спецключа DS1991 - разрешено",
     "Использование спецключа DS1991 - запрещено",
     {},
     {}},
    {&FormModel::CB5,
     "CB5",
     0x08,
     "Разрешение индивидуальных кодов доступа (для всех квартир)",
     "запрет индивидуальных кодов доступа (для всех квартир)",
     {},
     {}},
    {&FormModel::CB6,
     "CB6",
     0x04,
     "Кол-во цифр в индивидуальном коде доступа - 3",
     "Кол-во цифр в индивидуальном коде доступа - 4",
     {},
     {}},
    {&FormModel::CB7, "CB7", 0x02, "Разрешение общего кода доступа", "запрет общего кода доступа", {}, {}},
    {&FormModel::CB8,
     "CB8",
     0x01,
     "Кол-во цифр в общем коде доступа - 3",
     "Кол-во цифр в общем коде доступа - 4",
     {},
     {}},
};

// Only the low three bits have boxes here.
const SwitchSpec kType3Switches[3] = {
    {&FormModel::CheckBox6,
     "CheckBox6",
     0x04,
     "Разрешено программирование ключей с трубки",
     "Запрещено программирование ключей с трубки",
     {},
     {}},
    {&FormModel::CheckBox7, "CheckBox7", 0x02, "высший приоритет", "низший приоритет", {}, {}},
    {&FormModel::CheckBox8, "CheckBox8", 0x01, "тип замка - ML", "тип замка - EL", {}, {}},
};

// Type 4 shows a single switch, on bit 0x10.
const SwitchSpec kType4Switch = {&FormModel::CB12,          "CB12", 0x10, "Разрешение спецключа DS1991",
                                 "Запрет спецключа DS1991", {},     {}};

// Both type 5 pages share these five bits (0x80, 0x20, 0x08, 0x02, 0x01) and captions and differ
// only in the boxes passed in; #B1 turns the member name into the spec's name string.
#define KESTA_S20_SWITCHES(B1, B2, B3, B4, B5)                                                               \
  {&FormModel::B1, #B1, 0x80, "Поквартирная организация списка", "Сплошная организация списка", {}, {}},     \
      {&FormModel::B2,                                                                                       \
       #B2,                                                                                                  \
       0x20,                                                                                                 \
       "Запрет звуковой сигнализации в УКП квартир при использовании DS1990A",                               \
       "Разрешена звуковая сигнализация в УКП квартир при использовании DS1990A",                            \
       {},                                                                                                   \
       {}},                                                                                                  \
      {&FormModel::B3,                                                                                       \
       #B3,                                                                                                  \
       0x08,                                                                                                 \
       "Разрешение индивидуальных кодов доступа для всех квартир",                                           \
       "Запрет индивидуальных кодов доступа для всех квартир",                                               \
       {},                                                                                                   \
       {}},                                                                                                  \
      {&FormModel::B4, #B4, 0x02, "Разрешение общего кода доступа", "Запрет общего кода доступа", {}, {}}, { \
    &FormModel::B5, #B5, 0x01, "Приоритет устройства - А", "Приоритет устройства - В", {}, {}                \
  }

const SwitchSpec kType5Switches[5] = {KESTA_S20_SWITCHES(CheckBox9, CheckBox11, CheckBox13, CheckBox15, CheckBox16)};
const SwitchSpec kType5Ds1995Switches[5] = {KESTA_S20_SWITCHES(CheckBox1, CheckBox2, CheckBox3, CheckBox4, CheckBox5)};
#undef KESTA_S20_SWITCHES

// The entries are not in bit order: the boxes are set CB79 first and CB70 last, and that order
// matters only for the order of the writes.
const SwitchSpec kType6Switches[5] = {
    {&FormModel::CB79, "CB79", 0x02, "Разрешение общего кода доступа", "запрет общего кода доступа", {}, {}},
    {&FormModel::CB77,
     "CB77",
     0x08,
     "Разрешение индивидуальных кодов доступа (для всех квартир)",
     "запрет индивидуальных кодов доступа (для всех квартир)",
     {},
     {}},
    {&FormModel::CB74,
     "CB74",
     0x10,
     "Использование спецключа DS1991 - разрешено",
     "Использование спецключа DS1991 - запрещено",
     {},
     {}},
    {&FormModel::CB72,
     "CB72",
     0x20,
     "запрет звуковой сигнализации в УКП квартир при использовании DS1990A",
     "Разрешение звуковой сигнализации в УКП квартир при использовании DS1990A",
     {},
     {}},
    // Showing the page writes "EML замок"; a click writes "EML - замок".
    {&FormModel::CB70, "CB70", 0x40, "EML замок", "ML замок", "EML - замок", "ML - замок"},
};

void FillKeyTable(const GridGeometry& geometry, const KeyDatabase& db, FormModel& form) {
  GridModel& grid = form.*geometry.grid;
  // Row 0 is the header, so a table of dataRows keys needs one more row; Resize empties every
  // cell, so every cell the table shows must be written again below.
  grid.Resize(geometry.columns, geometry.dataRows + 1);
  grid.cursorRow = 1;
  // The cursor stays in the same column unless the new width cuts it off, in which case it moves
  // to the last column.
  if (grid.cursorColumn >= geometry.columns) grid.cursorColumn = geometry.columns - 1;

  grid.SetCell(0, 0, std::string(geometry.numberHeader));
  // A codeColumn of 0 means the table has no code column, since column 0 always holds the row
  // numbers.
  if (geometry.codeColumn != 0) grid.SetCell(geometry.codeColumn, 0, "инд. код");
  // With numbered headers the first key column reads "ключ 1"; for example, if firstKeyColumn is
  // 2, column 4 reads "ключ 3".
  for (int c = geometry.firstKeyColumn; c <= geometry.lastKeyColumn; ++c)
    grid.SetCell(c, 0,
                 geometry.numberedKeyHeaders ? "ключ " + std::to_string(c - geometry.firstKeyColumn + 1) : "ключ");

  for (int r = 1; r <= geometry.dataRows; ++r) {
    grid.SetCell(0, r, RowNumberText(geometry, r));
    // Only the first codeRows rows get a code, with row r showing CodeTable[r - 1]; the code cells
    // of later rows stay empty after the Resize.
    if (geometry.codeColumn != 0 && r <= geometry.codeRows)
      grid.SetCell(geometry.codeColumn, r, CodeText(db.CodeTable[static_cast<std::size_t>(r - 1)]));
    for (int c = geometry.firstKeyColumn; c <= geometry.lastKeyColumn; ++c) {
      // The geometry must give every key cell a slot, because the result is used directly as an
      // index into KeyTable.
      const int slot = *SlotOfCell(geometry, {c, r});
      grid.SetCell(c, r, KeyText(db.KeyTable[static_cast<std::size_t>(slot)]));
    }
  }
}

void FillSpecialKeyTable(const SpecialKeyGrid& geometry, const KeyDatabase& db, FormModel& form) {
  GridModel& grid = form.*geometry.grid;
  // The table is resized only when its row count differs, so showing the page again keeps the
  // user's cursor; a resize empties the cells and puts the cursor on the first key.
  if (grid.RowCount() != geometry.rows + 1) {
    grid.Resize(2, geometry.rows + 1);
    grid.cursorColumn = 1;
    grid.cursorRow = 1;
  }
  grid.SetCell(0, 0, "");
  grid.SetCell(1, 0, "ключ");
  // Row r shows the number r and SpecialKeys[r - 1], so row 1 holds SpecialKeys[0].
  for (int r = 1; r <= geometry.rows; ++r) {
    grid.SetCell(0, r, std::to_string(r));
    grid.SetCell(1, r, KeyText(db.SpecialKeys[static_cast<std::size_t>(r - 1)]));
  }
}

bool ShowSwitch(const SwitchSpec& switchRow, std::uint8_t flags, FormModel& form) {
  SwitchModel& box = form.*switchRow.box;
  // The box is checked when its bit is set, whatever the other bits are. For example, flags 0x42
  // with mask 0x40 checks the box, and with mask 0x20 clears it.
  const bool checked = (flags & switchRow.mask) != 0;
  const bool changed = box.checked != checked;
  box.checked = checked;
  // Showing uses captionSet or captionClear, never the click captions.
  box.caption = std::string(checked ? switchRow.captionSet : switchRow.captionClear);
  return changed;
}

bool ShowSwitches(std::span<const SwitchSpec> specs, std::uint8_t flags, FormModel& form) {
  bool changed = false;
  // The |= keeps the loop going after the first change, so every box is set; a short-circuiting ||
  // would leave the later boxes unset.
  for (const SwitchSpec& switchRow : specs) changed |= ShowSwitch(switchRow, flags, form);
  return changed;
}

}  // namespace kesta
