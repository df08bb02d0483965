#pragma once
// The conversions of the "Преобразование" menu: they re-label the key database as another type
// without moving any key or code.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "keydb/intercom_type.h"
#include "keydb/key_database.h"

namespace kesta {

enum class Conversion { toR10, toFIM71, toTEV52, toFIM86, toS20, toFIM72M };

struct ConversionInfo {
  Conversion conversion;
  std::string_view action;   // "toR10" ...
  std::string_view caption;  // the menu item's text
  IntercomType target;
  std::uint8_t flagsMask;  // ConfigFlags &= flagsMask (0 clears them)
  bool emptiesSpecialKeys;
};

inline constexpr std::array<ConversionInfo, 6> kConversions = {{
    {Conversion::toR10, "toR10", "в R10", IntercomType::Fim72, 0x5F, false},
    {Conversion::toFIM71, "toFIM71", "в FIM71", IntercomType::Fim71, 0x10, false},
    {Conversion::toTEV52, "toTEV52", "в TEV52", IntercomType::Tev50, 0x00, true},
    {Conversion::toFIM86, "toFIM86", "в FIM86", IntercomType::Fim86, 0x1F, false},
    {Conversion::toS20, "toS20", "toS20", IntercomType::S20, 0xBB, false},
    {Conversion::toFIM72M, "toFIM72M", "toFIM72M", IntercomType::Fim72M, 0x5F, true},
}};

const ConversionInfo& InfoOf(Conversion conversion);
// The conversion whose target is `type`; type 3 has none.
std::optional<Conversion> ConversionTo(IntercomType type);

// The selector and the DS1995 flag, which a conversion changes besides the record.
struct Selection {
  IntercomType type = IntercomType::Fim72;
  bool s20OnDs1995 = false;
};

struct ConversionResult {
  bool relabelled = false;   // the selector moved to the target: its page must be shown
  bool dataChanged = false;  // the switches or special keys changed
};

// Applies the switch mask; unless the target is already selected, selects it, records its name
// and empties the special keys where the target uses them.
ConversionResult ApplyConversion(Conversion conversion, KeyDatabase& db, Selection& selection);

}  // namespace kesta
