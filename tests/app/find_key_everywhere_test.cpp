// The key search across objects on a real history file: which objects' latest data hold a key,
// how each place reads, and a history that cannot be asked.

#include "app/find_key_everywhere.h"

#include <gtest/gtest.h>

#include "history/entry_identity.h"
#include "history/key_index.h"
#include "history/sqlite_history_store.h"
#include "support/temp_dir.h"

namespace kesta {
namespace {

using history::Entry;

constexpr KeyBytes kKey{0x0C, 0x0B, 0x0A};  // typed "0A 0B 0C"
// The slot value that holds kKey: its three bytes from the low end, with 0xFF above them.
constexpr std::uint32_t kSlot = 0xFF0A0B0C;

// The FIM-72 key slot that the page shows as key `keyNumber` of `apartment`.
int SlotOf(int apartment, int keyNumber) {
  // Every slot holds its own index under 0xFF, so the code KeysOf reports for a place leads
  // straight back to its slot number.
  KeyDatabase numbered;
  for (std::size_t slot = 0; slot < numbered.KeyTable.size(); ++slot)
    numbered.KeyTable[slot] = 0xFF000000u | static_cast<std::uint32_t>(slot);
  for (const history::IndexedKey& k : history::KeysOf(numbered, IntercomType::Fim72))
    if (k.apartment == apartment && k.keyNumber == keyNumber) return static_cast<int>(k.keyCode);
  // A missing place fails the test but still returns 0, so the caller gets a valid index.
  ADD_FAILURE() << "no slot for apartment " << apartment;
  return 0;
}

// With no file the entry is a chip read; with a file it is a file save. The Fim72 defaults are
// kept except that kKey goes at each apartment and key-number place listed.
Entry ReadWithKeys(const std::string& label, std::int64_t time, const std::vector<std::pair<int, int>>& places,
                   const std::string& file = {}) {
  KeyDatabase db;
  ResetToDefaults(db, IntercomType::Fim72);
  for (const auto& [apartment, number] : places) db.KeyTable[static_cast<std::size_t>(SlotOf(apartment, number))] = kSlot;
  Entry e;
  e.operation = file.empty() ? history::Operation::ChipRead : history::Operation::FileSave;
  e.label = label;
  e.filePath = file;
  e.timeUtcMs = time;
  e.type = IntercomType::Fim72;
  e.record = std::make_shared<const RecordBytes>(Serialize(db));
  return e;
}

TEST(FindKeyInAllObjects, NamesEachObjectWhoseLatestDataHoldTheKeyWithApartmentAndNumber) {
  testing::TempDir dir;
  const auto store = history::OpenSqliteHistory(dir / "history.sqlite");
  const std::int64_t t = 1'765'000'000'000;
  store->Add(ReadWithKeys("Ленина 5/2", t, {{57, 2}}));
  store->Add(ReadWithKeys("Мира 3", t, {{10, 1}}));
  // Мира 3 is read again later without the key. Only the latest data of each object count, so Мира
  // 3 is not among the places.
  store->Add(ReadWithKeys("Мира 3", t + 1000, {}));  // the key was taken off since
  store->Add(ReadWithKeys("Гагарина 1", t + 2000, {{12, 1}, {40, 3}}));
  const std::string file = (dir / "склад.kst").string();
  // An unlabelled file save is named by its path in the places.
  store->Add(ReadWithKeys("", t + 3000, {{1, 1}}, file));

  const ObjectKeySearch found = FindKeyInAllObjects(*store, kKey);
  ASSERT_EQ(found.problem, "");
  std::vector<std::string> texts;
  for (const history::KeyPlace& p : found.places) texts.push_back(ObjectKeyPlaceText(p));
  // The texts are sorted so the test doesn't depend on the order of the places.
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(texts, (std::vector<std::string>{
                       file + " — кв. 1, ключ 1 (" + history::LocalTimeText(t + 3000) + ")",
                       "Гагарина 1 — кв. 12, ключ 1 (" + history::LocalTimeText(t + 2000) + ")",
                       "Гагарина 1 — кв. 40, ключ 3 (" + history::LocalTimeText(t + 2000) + ")",
                       "Ленина 5/2 — кв. 57, ключ 2 (" + history::LocalTimeText(t) + ")",
                   }));
  // Four places count as three objects because Гагарина 1 has two places and counts once.
  EXPECT_EQ(found.Objects(), 3u);
  EXPECT_EQ(ObjectKeySearchSummary(kKey, found), "Ключ 0A 0B 0C: 4 места в 3 объектах");

  const ObjectKeySearch none = FindKeyInAllObjects(*store, KeyBytes{0x01, 0x02, 0x03});
  EXPECT_TRUE(none.places.empty());
  // The summary writes the key high byte first: the bytes 01 02 03 read as "03 02 01".
  EXPECT_EQ(ObjectKeySearchSummary(KeyBytes{0x01, 0x02, 0x03}, none), "Ключ 03 02 01 не найден ни в одном объекте");
}

// A history that fails while it is asked: the search says why instead of throwing.
class BrokenStore final : public history::HistoryStore {
 public:
  // Every member except FindKey does nothing, so the search's only failure comes from FindKey.
  std::string Add(Entry) override { return {}; }
  std::vector<Entry> List(const history::ListFilter&) const override { return {}; }
  Entry Get(std::string_view) const override { return {}; }
  void SetLabel(std::string_view, const std::string&) override {}
  std::vector<history::KeyPlace> FindKey(std::uint32_t) const override {
    throw history::HistoryError(history::HistoryError::Kind::Busy, "файл истории занят другой программой");
  }
  std::string LabelOfFile(const std::string&) const override { return {}; }
  std::string Location() const override { return "broken"; }
};

TEST(FindKeyInAllObjects, AHistoryThatFailsIsSaidNotThrown) {
  // The HistoryError thrown by FindKey must come back as the result's problem text, with no
  // places.
  const ObjectKeySearch found = FindKeyInAllObjects(BrokenStore{}, kKey);
  EXPECT_TRUE(found.places.empty());
  EXPECT_EQ(ObjectKeySearchSummary(kKey, found), "История недоступна: файл истории занят другой программой");
}

}  // namespace
}  // namespace kesta
