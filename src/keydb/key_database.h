#pragma once
// The key database: the one record every intercom type maps onto, and the content of a "*.kst"
// data file byte for byte (11120 bytes, little-endian, fields at fixed offsets).

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "keydb/intercom_type.h"

namespace kesta {

inline constexpr std::size_t kRecordSize = 11120;
inline constexpr std::size_t kKeySlotCount = 2400;
inline constexpr std::size_t kCodeWordCount = 200;
inline constexpr std::size_t kSpecialKeyCount = 7;
inline constexpr std::size_t kTypeNameSize = 40;
inline constexpr std::size_t kType4AreaSize = 800;

// Field offsets in the record (and so in a data file).
namespace offsets {
inline constexpr std::size_t KeyTable = 0;
inline constexpr std::size_t CodeTable = 9600;
inline constexpr std::size_t SpecialKeys = 10000;
inline constexpr std::size_t ConciergeApartment = 10028;
inline constexpr std::size_t MasterKey = 10032;
inline constexpr std::size_t CurrentTypeName = 10036;
inline constexpr std::size_t ServicePassword = 10076;
inline constexpr std::size_t SystemPassword = 10078;
inline constexpr std::size_t CommonCode = 10080;
inline constexpr std::size_t ConfigFlags = 10082;
inline constexpr std::size_t HeaderCrc = 10083;
inline constexpr std::size_t KeyCounter = 10084;
inline constexpr std::size_t CodeCounter = 10086;
inline constexpr std::size_t Type4Area = 10088;
inline constexpr std::size_t ReservedCarried = 10888;  // 30 bytes, only ever copied
inline constexpr std::size_t ReservedFilled = 10918;   // 200 bytes, 0xFF after New
inline constexpr std::size_t VolumeLevel = 11118;
inline constexpr std::size_t LockOpenTime = 11119;
}  // namespace offsets

struct KeyDatabase {
  std::array<std::uint32_t, kKeySlotCount> KeyTable{};
  std::array<std::uint16_t, kCodeWordCount> CodeTable{};
  std::array<std::uint32_t, kSpecialKeyCount> SpecialKeys{};
  std::int32_t ConciergeApartment = 0;
  std::uint32_t MasterKey = 0;
  // NUL-terminated, Windows-1251, one byte a character.
  std::array<std::uint8_t, kTypeNameSize> CurrentTypeName{};
  std::uint16_t ServicePassword = 0;
  std::uint16_t SystemPassword = 0;
  std::uint16_t CommonCode = 0;
  std::uint8_t ConfigFlags = 0;
  std::uint8_t HeaderCrc = 0;
  std::uint16_t KeyCounter = 0;
  std::int16_t CodeCounter = 0;
  std::array<std::uint8_t, kType4AreaSize> Type4Area{};
  std::array<std::uint8_t, 30> ReservedCarried{};
  std::array<std::uint8_t, 200> ReservedFilled{};
  std::int8_t VolumeLevel = 0;
  std::int8_t LockOpenTime = 0;

  bool operator==(const KeyDatabase&) const = default;
};

using RecordBytes = std::array<std::uint8_t, kRecordSize>;

RecordBytes Serialize(const KeyDatabase& db);
KeyDatabase Deserialize(std::span<const std::uint8_t, kRecordSize> bytes);
// Replaces the start of the record with `bytes` (at most kRecordSize of them count); the rest
// keeps its content. This is how a data file is read into the record.
void OverlayRecordBytes(KeyDatabase& db, std::span<const std::uint8_t> bytes);

// The New command's reset for the chosen type.
void ResetToDefaults(KeyDatabase& db, IntercomType type);

// `CurrentTypeName` as UTF-8 (bytes up to the first NUL).
std::string TypeNameText(const KeyDatabase& db);
// Writes the Windows-1251 form of `utf8` (at most 39 bytes) and a NUL; bytes after the NUL keep
// their content, as a C string copy leaves them.
void SetTypeName(KeyDatabase& db, std::string_view utf8);
// The type named by `CurrentTypeName`, if it is one of the selector's texts.
std::optional<IntercomType> TypeNamed(const KeyDatabase& db);

}  // namespace kesta
