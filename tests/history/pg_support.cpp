/*
 * Shared helpers for the server tests: one PostgreSQL server for the whole program, self-removing
 * temporary folders, and chip-read entries whose records put chosen key codes in known slots.
 * ReadEntry finds those slots through SlotOf, which asks the real key index rather than repeating
 * its layout.
 */
#include "pg_support.h"

#include <cstdlib>

#include "history/key_index.h"
#include "keydb/encodings.h"

namespace kesta::history::testing {

PgTestServer& Server() {
  // A function-local static is built on the first call and destroyed at program exit, which is
  // when its destructor stops the cluster.
  static PgTestServer server;
  return server;
}

TempFolder::TempFolder() {
  char pattern[] = "/tmp/kesta-history-XXXXXX";
  path = mkdtemp(pattern);
}

TempFolder::~TempFolder() {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

int SlotOf(int apartment, int keyNumber) {
  // Every slot holding its own number as a key: the index says where each one is.
  static const std::vector<IndexedKey> places = [] {
    KeyDatabase db;
    // Each slot holds its own index, so the key code the index reports for a key gives back the
    // slot it came from.
    for (std::size_t slot = 0; slot < db.KeyTable.size(); ++slot)
      db.KeyTable[slot] = 0xFF000000u | static_cast<std::uint32_t>(slot);
    return KeysOf(db, IntercomType::Fim72);
  }();
  for (const IndexedKey& k : places)
    if (k.apartment == apartment && k.keyNumber == keyNumber) return static_cast<int>(k.keyCode);
  ADD_FAILURE() << "no slot for apartment " << apartment;
  return 0;
}

Entry ReadEntry(const std::string& label, const std::vector<std::pair<int, std::uint32_t>>& keys,
                const std::string& computer) {
  KeyDatabase db;
  db.KeyTable.fill(kEmptySlot);
  for (const auto& [apartment, code] : keys)
    db.KeyTable[static_cast<std::size_t>(SlotOf(apartment))] = 0xFF000000u | code;
  Entry e;
  e.operation = Operation::ChipRead;
  e.chip = ChipKind::Chip24C16;
  e.type = IntercomType::Fim72;
  e.port = "/dev/ttyUSB0";
  e.image.assign(2048, 0xFF);
  for (std::size_t i = 0; i < e.image.size(); i += 7) e.image[i] = static_cast<std::uint8_t>(i * 13);
  e.record = std::make_shared<const RecordBytes>(Serialize(db));
  e.label = label;
  e.computer = computer;
  return e;
}

}  // namespace kesta::history::testing
