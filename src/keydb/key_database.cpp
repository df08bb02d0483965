/*
 * Converts a KeyDatabase to and from its fixed little-endian record image, and applies the New
 * command's defaults and the type name. RecordWriter and RecordReader move each field byte by byte
 * at its offset, so the layout does not depend on host byte order or struct padding. A data file
 * is read through OverlayRecordBytes, which serializes the current record, lays the file bytes
 * over its start and deserializes the result.
 */
#include "keydb/key_database.h"

#include <algorithm>

#include "keydb/cp1251.h"
#include "keydb/encodings.h"

namespace kesta {
namespace {

// Little-endian field access on the record bytes.
class RecordWriter {
 public:
  explicit RecordWriter(RecordBytes& bytes) : bytes_(bytes) {}
  template <typename T>
  void Put(std::size_t offset, T value) {
    using U = std::make_unsigned_t<T>;
    auto u = static_cast<U>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i) bytes_[offset + i] = static_cast<std::uint8_t>(u >> (8 * i));
  }
  template <typename T, std::size_t N>
  void PutArray(std::size_t offset, const std::array<T, N>& values) {
    // Elements are placed one after another at sizeof(T) steps: 2400 four-byte key slots fill
    // offsets 0..9599 and end where CodeTable starts at 9600.
    for (std::size_t i = 0; i < N; ++i) Put(offset + i * sizeof(T), values[i]);
  }

 private:
  RecordBytes& bytes_;
};

class RecordReader {
 public:
  explicit RecordReader(std::span<const std::uint8_t, kRecordSize> bytes) : bytes_(bytes) {}
  template <typename T>
  T Get(std::size_t offset) const {
    using U = std::make_unsigned_t<T>;
    U u = 0;
    // Each byte is shifted into its place in an unsigned value and then cast back, so the bytes FF
    // FF read as an int16 give -1.
    for (std::size_t i = 0; i < sizeof(T); ++i) u = static_cast<U>(u | (U{bytes_[offset + i]} << (8 * i)));
    return static_cast<T>(u);
  }
  template <typename T, std::size_t N>
  void GetArray(std::size_t offset, std::array<T, N>& values) const {
    for (std::size_t i = 0; i < N; ++i) values[i] = Get<T>(offset + i * sizeof(T));
  }

 private:
  std::span<const std::uint8_t, kRecordSize> bytes_;
};

}  // namespace

RecordBytes Serialize(const KeyDatabase& db) {
  // Laid end to end, the fields cover all 11120 bytes with no gap, so no byte keeps the zero start
  // value and Deserialize gives back the same record.
  RecordBytes bytes{};
  RecordWriter w(bytes);
  w.PutArray(offsets::KeyTable, db.KeyTable);
  w.PutArray(offsets::CodeTable, db.CodeTable);
  w.PutArray(offsets::SpecialKeys, db.SpecialKeys);
  w.Put(offsets::ConciergeApartment, db.ConciergeApartment);
  w.Put(offsets::MasterKey, db.MasterKey);
  w.PutArray(offsets::CurrentTypeName, db.CurrentTypeName);
  w.Put(offsets::ServicePassword, db.ServicePassword);
  w.Put(offsets::SystemPassword, db.SystemPassword);
  w.Put(offsets::CommonCode, db.CommonCode);
  w.Put(offsets::ConfigFlags, db.ConfigFlags);
  w.Put(offsets::HeaderCrc, db.HeaderCrc);
  w.Put(offsets::KeyCounter, db.KeyCounter);
  w.Put(offsets::CodeCounter, db.CodeCounter);
  w.PutArray(offsets::Type4Area, db.Type4Area);
  w.PutArray(offsets::ReservedCarried, db.ReservedCarried);
  w.PutArray(offsets::ReservedFilled, db.ReservedFilled);
  w.Put(offsets::VolumeLevel, db.VolumeLevel);
  w.Put(offsets::LockOpenTime, db.LockOpenTime);
  return bytes;
}

KeyDatabase Deserialize(std::span<const std::uint8_t, kRecordSize> bytes) {
  KeyDatabase db;
  RecordReader r(bytes);
  r.GetArray(offsets::KeyTable, db.KeyTable);
  r.GetArray(offsets::CodeTable, db.CodeTable);
  r.GetArray(offsets::SpecialKeys, db.SpecialKeys);
  db.ConciergeApartment = r.Get<std::int32_t>(offsets::ConciergeApartment);
  db.MasterKey = r.Get<std::uint32_t>(offsets::MasterKey);
  r.GetArray(offsets::CurrentTypeName, db.CurrentTypeName);
  db.ServicePassword = r.Get<std::uint16_t>(offsets::ServicePassword);
  db.SystemPassword = r.Get<std::uint16_t>(offsets::SystemPassword);
  db.CommonCode = r.Get<std::uint16_t>(offsets::CommonCode);
  db.ConfigFlags = r.Get<std::uint8_t>(offsets::ConfigFlags);
  db.HeaderCrc = r.Get<std::uint8_t>(offsets::HeaderCrc);
  db.KeyCounter = r.Get<std::uint16_t>(offsets::KeyCounter);
  db.CodeCounter = r.Get<std::int16_t>(offsets::CodeCounter);
  r.GetArray(offsets::Type4Area, db.Type4Area);
  r.GetArray(offsets::ReservedCarried, db.ReservedCarried);
  r.GetArray(offsets::ReservedFilled, db.ReservedFilled);
  db.VolumeLevel = r.Get<std::int8_t>(offsets::VolumeLevel);
  db.LockOpenTime = r.Get<std::int8_t>(offsets::LockOpenTime);
  return db;
}

void OverlayRecordBytes(KeyDatabase& db, std::span<const std::uint8_t> bytes) {
  // The current record supplies every byte past the end of `bytes`: a 10000-byte input replaces
  // only KeyTable and CodeTable, and bytes beyond kRecordSize are ignored.
  RecordBytes record = Serialize(db);
  std::copy_n(bytes.begin(), std::min(bytes.size(), kRecordSize), record.begin());
  db = Deserialize(record);
}

void ResetToDefaults(KeyDatabase& db, IntercomType type) {
  // ReservedCarried, and the name bytes after the new NUL, keep their content; only the fields
  // assigned here change.
  db.KeyTable.fill(kEmptySlot);
  db.SpecialKeys.fill(kEmptySlot);
  db.MasterKey = kEmptySlot;
  db.CodeTable.fill(kEmptyCode);
  db.ServicePassword = 0x7394;
  db.SystemPassword = 0x7394;
  db.CommonCode = 0x6583;
  db.HeaderCrc = 7;
  db.KeyCounter = 0;
  db.CodeCounter = 0;
  db.ConciergeApartment = 0;
  db.VolumeLevel = 7;
  db.LockOpenTime = 1;
  db.Type4Area.fill(0xFF);
  db.ReservedFilled.fill(0xFF);
  switch (type) {
    case IntercomType::Fim72:
    case IntercomType::S20:
    case IntercomType::Fim72M:
      db.ConfigFlags = 0x1F;
      break;
    case IntercomType::Fim71:
    case IntercomType::Fim86:
      db.ConfigFlags = 0x10;
      break;
    case IntercomType::Tev50:
    case IntercomType::Fim84:
      break;  // keeps the previous switches
  }
  SetTypeName(db, SelectorText(type));
}

namespace {
// Length of the name up to its NUL (the whole field when it has none).
std::size_t TypeNameLength(const KeyDatabase& db) {
  const auto& name = db.CurrentTypeName;
  return static_cast<std::size_t>(std::find(name.begin(), name.end(), 0) - name.begin());
}
}  // namespace

std::string TypeNameText(const KeyDatabase& db) {
  // The Windows-1251 bytes are viewed as chars and cut at the first NUL before conversion, so
  // nothing after the terminator is read.
  const auto* begin = reinterpret_cast<const char*>(db.CurrentTypeName.data());
  return Cp1251ToUtf8(std::string_view(begin, TypeNameLength(db)));
}

void SetTypeName(KeyDatabase& db, std::string_view utf8) {
  std::string bytes = Utf8ToCp1251(utf8);
  // The 39-byte cap leaves room for the NUL inside the 40-byte field, and because Windows-1251
  // uses one byte per character the cut never splits a character; a 25-character name puts its NUL
  // at index 25.
  bytes.resize(std::min(bytes.size(), kTypeNameSize - 1));
  std::copy(bytes.begin(), bytes.end(), db.CurrentTypeName.begin());
  db.CurrentTypeName[bytes.size()] = 0;
}

std::optional<IntercomType> TypeNamed(const KeyDatabase& db) {
  // A field with no NUL is refused outright instead of being read as a 40-character name.
  if (TypeNameLength(db) == kTypeNameSize) return std::nullopt;
  return IntercomTypeFromText(TypeNameText(db));
}

}  // namespace kesta
