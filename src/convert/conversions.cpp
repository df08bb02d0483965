#include "convert/conversions.h"

#include "keydb/encodings.h"

namespace kesta {

const ConversionInfo& InfoOf(Conversion conversion) {
  return kConversions[static_cast<std::size_t>(conversion)];
}

std::optional<Conversion> ConversionTo(IntercomType type) {
  for (const ConversionInfo& info : kConversions)
    if (info.target == type) return info.conversion;
  return std::nullopt;
}

ConversionResult ApplyConversion(Conversion conversion, KeyDatabase& db, Selection& selection) {
  const ConversionInfo& info = InfoOf(conversion);
  const KeyDatabase before = db;
  ConversionResult result;

  db.ConfigFlags = static_cast<std::uint8_t>(db.ConfigFlags & info.flagsMask);
  // Data read from a DS1995 are moved to the DS1996 page even when S20 is selected already.
  const bool alreadySelected =
      selection.type == info.target && !(conversion == Conversion::toS20 && selection.s20OnDs1995);
  if (!alreadySelected) {
    selection.type = info.target;
    if (conversion == Conversion::toS20) selection.s20OnDs1995 = false;
    SetTypeName(db, SelectorText(info.target));
    if (info.emptiesSpecialKeys) db.SpecialKeys.fill(kEmptySlot);
    result.relabelled = true;
  }
  // The record's type name is the label of the data, not their content.
  KeyDatabase labelledBefore = before;
  labelledBefore.CurrentTypeName = db.CurrentTypeName;
  result.dataChanged = !(labelledBefore == db);
  return result;
}

}  // namespace kesta
