#pragma once
// "Определить тип микросхемы": a chip read whole, its intercom type recognised, and the image then
// loaded as the type the user chooses. A chip read whose integrity check fails offers the same
// through "Определить тип" beside OK and Cancel. The commands themselves are MainWindowCore's
// (IdentifyChipCommand, LoadIdentified).

#include <cstdint>
#include <string_view>
#include <vector>

#include "chips/chip_kind.h"
#include "document/ui.h"
#include "layouts/type_recognition.h"

namespace kesta {

inline constexpr const char* kIdentifyCommandText = "Определить тип микросхемы";
inline constexpr const char* kIdentifyAnswerText = "Определить тип";

// A chip's image and what it was recognised as.
struct IdentifiedChip {
  ChipKind chip = ChipKind::Chip24C16;
  std::vector<std::uint8_t> image;
  TypeRecognition recognition;
};

IdentifiedChip Identify(ChipKind chip, std::vector<std::uint8_t> image);

// The integrity question of a chip read asked with "Определить тип" beside OK and Cancel; that
// answer refuses the data as Cancel does and leaves `identifyChosen` set. Every other message and
// the gauge go to `inner` unchanged.
class IdentifyOffer final : public ForwardingUi {
 public:
  using ForwardingUi::ForwardingUi;
  Answer ShowMessage(std::string_view text, std::string_view caption, Buttons buttons, Icon icon) override;

  bool identifyChosen = false;
};

}  // namespace kesta
