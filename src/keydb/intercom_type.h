#pragma once
// The seven intercom types, in the order of the type selector.

#include <array>
#include <optional>
#include <string_view>

namespace kesta {

enum class IntercomType : int {
  Fim72 = 0,   // "ФИМ-72_R10_PL10_KESTA-G10"
  Fim71 = 1,   // "ФИМ-71"
  Tev50 = 2,   // "ТЕВ 50_51_52"
  Fim84 = 3,   // "ФИМ-84"
  Fim86 = 4,   // "ФИМ-86"
  S20 = 5,     // "S20"
  Fim72M = 6,  // "ФИМ-72M"
};

inline constexpr int kIntercomTypeCount = 7;

inline constexpr std::array<IntercomType, kIntercomTypeCount> kAllIntercomTypes = {
    IntercomType::Fim72, IntercomType::Fim71, IntercomType::Tev50,  IntercomType::Fim84,
    IntercomType::Fim86, IntercomType::S20,   IntercomType::Fim72M,
};

constexpr int IndexOf(IntercomType type) {
  return static_cast<int>(type);
}

constexpr std::optional<IntercomType> IntercomTypeFromIndex(int index) {
  if (index < 0 || index >= kIntercomTypeCount) return std::nullopt;
  return static_cast<IntercomType>(index);
}

// The selector's text of a type (UTF-8). Data files keep it in Windows-1251.
constexpr std::string_view SelectorText(IntercomType type) {
  switch (type) {
    case IntercomType::Fim72:
      return "ФИМ-72_R10_PL10_KESTA-G10";
    case IntercomType::Fim71:
      return "ФИМ-71";
    case IntercomType::Tev50:
      return "ТЕВ 50_51_52";
    case IntercomType::Fim84:
      return "ФИМ-84";
    case IntercomType::Fim86:
      return "ФИМ-86";
    case IntercomType::S20:
      return "S20";
    case IntercomType::Fim72M:
      return "ФИМ-72M";
  }
  return {};
}

// The type whose selector text equals `text` (UTF-8), if any.
constexpr std::optional<IntercomType> IntercomTypeFromText(std::string_view text) {
  for (IntercomType type : kAllIntercomTypes)
    if (SelectorText(type) == text) return type;
  return std::nullopt;
}

}  // namespace kesta
