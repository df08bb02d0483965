#pragma once
// Pieces every show routine shares: filling a key table, the special-key tables, masked edits
// and switches.

#include <cstdint>
#include <span>
#include <string_view>

#include "keydb/key_database.h"
#include "layouts/grid_geometry.h"
#include "layouts/page_model.h"

namespace kesta {

// Writes the header row and every data row of `grid` from the key database; the cursor goes back
// to row 1 as when the table is cut down to two rows and grown again.
void FillKeyTable(const GridGeometry& grid, const KeyDatabase& db, FormModel& form);
// The header cells, the row numbers and the keys SpecialKeys[0 .. rows - 1].
void FillSpecialKeyTable(const SpecialKeyGrid& grid, const KeyDatabase& db, FormModel& form);

// A configuration switch: the box, its bit and its captions. A show routine sets the box from the
// bit and the caption for its state; a click writes the bit and sets the click caption.
struct SwitchSpec {
  SwitchModel FormModel::*box;
  std::string_view name;
  std::uint8_t mask;
  std::string_view captionSet;
  std::string_view captionClear;
  std::string_view clickCaptionSet;    // empty: the same as captionSet
  std::string_view clickCaptionClear;  // empty: the same as captionClear

  std::string_view ClickCaption(bool checked) const {
    if (checked) return clickCaptionSet.empty() ? captionSet : clickCaptionSet;
    return clickCaptionClear.empty() ? captionClear : clickCaptionClear;
  }
};

// Sets the box from its bit and its caption; true when the state changed (the box's click handler
// then ran, which marks the data modified).
bool ShowSwitch(const SwitchSpec& switchRow, std::uint8_t flags, FormModel& form);
// Sets every switch of `specs` in order; true when any of them changed state.
bool ShowSwitches(std::span<const SwitchSpec> specs, std::uint8_t flags, FormModel& form);

// The switch tables of the pages, in the order the show routines set them.
extern const SwitchSpec kType01Switches[7];       // CB2..CB8
extern const SwitchSpec kType3Switches[3];        // CheckBox6..CheckBox8
extern const SwitchSpec kType4Switch;             // CB12
extern const SwitchSpec kType5Switches[5];        // CheckBox9, 11, 13, 15, 16
extern const SwitchSpec kType5Ds1995Switches[5];  // CheckBox1..CheckBox5
extern const SwitchSpec kType6Switches[5];        // CB79, CB77, CB74, CB72, CB70

}  // namespace kesta
