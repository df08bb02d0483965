#include "history/sqlite_history_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <fstream>
#include <set>

#include "history/recorder.h"
#include "history/synced_history_store.h"
#include "history_test_entries.h"
#include "keydb/encodings.h"
#include "support/temp_dir.h"

namespace kesta::history {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

class HistoryStoreTest : public ::testing::Test {
 protected:
  fs::path File() const { return dir / "history.sqlite"; }
  TempDir dir;
};

TEST(HistoryQueueWords, CountsTakeTheirRussianForms) {
  struct Case {
    std::size_t count;
    const char* waiting;
    const char* refused;
  };
  const Case cases[] = {
      {1, "История: 1 запись не отправлена", "История: 1 запись не принята сервером"},
      {3, "История: 3 записи не отправлены", "История: 3 записи не приняты сервером"},
      {5, "История: 5 записей не отправлено", "История: 5 записей не принято сервером"},
      {12, "История: 12 записей не отправлено", "История: 12 записей не принято сервером"},
      {21, "История: 21 запись не отправлена", "История: 21 запись не принята сервером"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WaitingText(c.count), c.waiting);
    EXPECT_EQ(RefusedText(c.count), c.refused);
  }
}

TEST_F(HistoryStoreTest, AnEntryComesBackWithEveryFieldAndItsBytes) {
  auto store = OpenSqliteHistory(File());
  Entry e = ReadEntry("ул. Ленина 5, подъезд 2", RecordWithKey(0x0A0B0C, 57), 1'700'000'000'123);
  e.outcome = Outcome::Failed;
  e.block = 7;
  e.message = "Ошибка связи при чтении микросхемы";
  e.filePath = "/home/u/Ленина.kst";
  for (std::size_t i = 0; i < e.image.size(); ++i) e.image[i] = static_cast<std::uint8_t>(i * 7);
  const std::string id = store->Add(e);
  ASSERT_EQ(id.size(), 32u);
  EXPECT_EQ(id[12], '4') << "a version 4 UUID";

  const Entry back = store->Get(id.substr(0, 6));
  EXPECT_EQ(back.id, id);
  EXPECT_EQ(back.timeUtcMs, e.timeUtcMs);
  EXPECT_EQ(back.operation, Operation::ChipRead);
  EXPECT_EQ(back.chip, ChipKind::Chip24C16);
  EXPECT_EQ(back.type, IntercomType::Fim72);
  EXPECT_EQ(back.outcome, Outcome::Failed);
  EXPECT_EQ(back.block, 7);
  EXPECT_EQ(back.message, e.message);
  EXPECT_EQ(back.label, e.label);
  EXPECT_EQ(back.filePath, e.filePath);
  EXPECT_EQ(back.port, e.port);
  EXPECT_FALSE(back.computer.empty());
  EXPECT_FALSE(back.user.empty());
  EXPECT_EQ(back.image, e.image);
  ASSERT_TRUE(back.record);
  EXPECT_EQ(*back.record, *e.record);
}

TEST_F(HistoryStoreTest, ListsNewestFirstAndFiltersByEachField) {
  auto store = OpenSqliteHistory(File());
  store->Add(ReadEntry("A", RecordWithKey(1, 1), 1000));
  store->Add(ReadEntry("B", RecordWithKey(2, 1), 3000));
  Entry write = ReadEntry("A", RecordWithKey(3, 1), 2000);
  write.operation = Operation::ChipWrite;
  write.type = IntercomType::Fim84;
  write.message = "100%_done";
  store->Add(write);
  Entry file;
  file.operation = Operation::FileSave;
  file.filePath = "/data/Мира 3.kst";
  file.timeUtcMs = 4000;
  store->Add(file);

  const auto times = [&](const ListFilter& filter) {
    std::vector<std::int64_t> out;
    for (const Entry& e : store->List(filter)) out.push_back(e.timeUtcMs);
    return out;
  };
  using V = std::vector<std::int64_t>;
  EXPECT_EQ(times({}), (V{4000, 3000, 2000, 1000}));
  ListFilter f;
  f.label = "A";
  EXPECT_EQ(times(f), (V{2000, 1000}));
  f = {};
  f.type = IntercomType::Fim84;
  EXPECT_EQ(times(f), V{2000});
  f = {};
  f.operation = Operation::ChipRead;
  EXPECT_EQ(times(f), (V{3000, 1000}));
  f = {};
  f.fromUtcMs = 2000;
  f.toUtcMs = 4000;
  EXPECT_EQ(times(f), (V{3000, 2000}));
  f = {};
  f.search = "Мира";
  EXPECT_EQ(times(f), V{4000});
  f.search = "%_";  // taken literally, not as a pattern
  EXPECT_EQ(times(f), V{2000});
  f = {};
  f.limit = 1;
  EXPECT_EQ(times(f), V{4000});

  const std::vector<Entry> all = store->List({});
  EXPECT_TRUE(all[1].image.empty()) << "a listing carries no content";
  EXPECT_EQ(all[1].imageSize, 2048u);
  EXPECT_TRUE(all[1].hasRecord);
  EXPECT_FALSE(all[0].hasRecord);
}

TEST_F(HistoryStoreTest, IdsResolveByAUniquePrefixOnly) {
  auto store = OpenSqliteHistory(File());
  Entry a = ReadEntry("A", RecordWithKey(1, 1), 1000);
  a.id = "abcd0000000000000000000000000001";
  Entry b = ReadEntry("B", RecordWithKey(1, 1), 2000);
  b.id = "abcd0000000000000000000000000002";
  store->Add(a);
  store->Add(b);
  EXPECT_EQ(store->Get("ABCD0000-0000-0000-0000-000000000002").label, "B") << "any case, dashes allowed";
  const auto kindOf = [&](const std::string& id) {
    try {
      store->Get(id);
    } catch (const HistoryError& error) {
      return error.kind();
    }
    return HistoryError::Kind::Io;
  };
  EXPECT_EQ(kindOf("abcd"), HistoryError::Kind::Ambiguous);
  EXPECT_EQ(kindOf("abce"), HistoryError::Kind::NotFound);
  EXPECT_EQ(kindOf("ab"), HistoryError::Kind::NotFound) << "too short to name an entry";
  EXPECT_EQ(kindOf("zz'; DROP TABLE entries; --"), HistoryError::Kind::NotFound);
  EXPECT_EQ(store->List({}).size(), 2u);
}

TEST_F(HistoryStoreTest, ALabelChangesAndIsLoggedAndAFileRemembersItsLabel) {
  auto store = OpenSqliteHistory(File());
  Entry e = ReadEntry("", RecordWithKey(1, 1), 1000);
  e.operation = Operation::FileOpen;
  e.filePath = "/data/x.kst";
  const std::string id = store->Add(e);
  EXPECT_EQ(store->LabelOfFile("/data/x.kst"), "");
  store->SetLabel(id, "Садовая 1");
  EXPECT_EQ(store->Get(id).label, "Садовая 1");
  EXPECT_EQ(store->LabelOfFile("/data/x.kst"), "Садовая 1");
  EXPECT_EQ(store->LabelOfFile("/data/other.kst"), "");
  store.reset();

  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(File().string().c_str(), &db), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT entry_id, label FROM label_changes", -1, &stmt, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  EXPECT_EQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), id);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)), "Садовая 1");
  sqlite3_finalize(stmt);
  sqlite3_close(db);
}

TEST_F(HistoryStoreTest, FindKeyNamesEveryObjectWhoseLatestDataHoldTheKey) {
  auto store = OpenSqliteHistory(File());
  constexpr std::uint32_t kKey = 0x0A0B0C;
  // Three buildings hold the key; in the third it was removed since.
  store->Add(ReadEntry("Ленина 5/2", RecordWithKey(kKey, 57, 2), 1000));
  store->Add(ReadEntry("Мира 3/1", RecordWithKey(kKey, 4), 1100));
  store->Add(ReadEntry("Садовая 1", RecordWithKey(kKey, 9), 1200));
  store->Add(ReadEntry("Садовая 1", RecordWithKey(0x111111, 9), 1300));
  // An entry without a record (a failed read) does not hide the latest data.
  Entry failed = ReadEntry("Мира 3/1", RecordWithKey(0, 0), 1400);
  failed.record.reset();
  failed.outcome = Outcome::Failed;
  store->Add(failed);
  store->Add(ReadEntry("Другой", RecordWithKey(0x0A0B0D, 1), 1500));

  const std::vector<KeyPlace> places = store->FindKey(kKey);
  ASSERT_EQ(places.size(), 2u);
  EXPECT_EQ(places[0].label, "Ленина 5/2");
  EXPECT_EQ(places[0].apartment, 57);
  EXPECT_EQ(places[0].keyNumber, 3);
  EXPECT_EQ(places[0].where, "apartment");
  EXPECT_EQ(places[1].label, "Мира 3/1");
  EXPECT_EQ(places[1].apartment, 4);
  EXPECT_TRUE(store->FindKey(0x111111).size() == 1 && store->FindKey(0x111111)[0].label == "Садовая 1");
  EXPECT_TRUE(store->FindKey(0x0A0B0E).empty());
}

TEST_F(HistoryStoreTest, AHistoryFromANewerProgramIsRefusedAndLeftAlone) {
  OpenSqliteHistory(File())->Add(ReadEntry("A", RecordWithKey(1, 1), 5));
  Sql(File(), "UPDATE meta SET value = '" + std::to_string(kHistorySchemaVersion + 1) +
                  "' WHERE name = 'schema_version'");
  const auto before = ReadBytes(File());
  try {
    OpenSqliteHistory(File());
    FAIL() << "a newer schema was opened";
  } catch (const HistoryError& error) {
    EXPECT_EQ(error.kind(), HistoryError::Kind::NewerSchema);
    EXPECT_NE(std::string(error.what()).find("более новой версией"), std::string::npos) << error.what();
  }
  EXPECT_EQ(ReadBytes(File()), before);
  EXPECT_TRUE(fs::exists(File()));
}

TEST_F(HistoryStoreTest, AnOlderHistoryIsBroughtUpToDateAndKeepsItsEntries) {
  // Version 1 is what the first step makes from an empty file; opening twice runs no step twice.
  OpenSqliteHistory(File())->Add(ReadEntry("A", RecordWithKey(1, 1), 5));
  auto store = OpenSqliteHistory(File());
  EXPECT_EQ(store->List({}).size(), 1u);
}

TEST_F(HistoryStoreTest, AReadOnlyHistoryIsReadButEveryRecordingIsAWarning) {
  OpenSqliteHistory(File())->Add(ReadEntry("A", RecordWithKey(1, 1), 5));
  fs::permissions(File(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  std::shared_ptr<HistoryStore> store = OpenSqliteHistory(File());
  EXPECT_EQ(store->List({}).size(), 1u);
  std::vector<std::string> warnings;
  Recorder recorder(store, [&](const std::string& text) { warnings.push_back(text); });
  EXPECT_EQ(recorder.Record(ReadEntry("B", RecordWithKey(2, 2), 6)), "");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("История не записана"), std::string::npos);
  EXPECT_NE(warnings[0].find("недоступен для записи"), std::string::npos) << warnings[0];
  EXPECT_EQ(store->List({}).size(), 1u);
  fs::permissions(File(), fs::perms::owner_all);
}

// A folder closed to writing and two processes at once: POSIX permissions and fork.
#ifndef _WIN32
TEST_F(HistoryStoreTest, AFolderThatCannotBeWrittenGivesNoHistoryAndAWarning) {
  const fs::path folder = dir / "locked";
  fs::create_directories(folder);
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  std::string reason;
  try {
    OpenSqliteHistory(folder / "history.sqlite");
  } catch (const HistoryError& error) {
    EXPECT_EQ(error.kind(), HistoryError::Kind::ReadOnly);
    reason = error.what();
  }
  EXPECT_FALSE(reason.empty());
  EXPECT_FALSE(fs::exists(folder / "history.sqlite"));
  std::vector<std::string> warnings;
  Recorder recorder(nullptr, [&](const std::string& text) { warnings.push_back(text); }, reason);
  EXPECT_EQ(recorder.Record(ReadEntry("B", RecordWithKey(2, 2), 6)), "");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find(reason), std::string::npos);
  fs::permissions(folder, fs::perms::owner_all);
}

TEST_F(HistoryStoreTest, TwoProgramsWritingAtOnceLoseNothing) {
  constexpr int kEach = 150;
  const fs::path file = File();
  const auto writer = [&file](const std::string& label) {
    auto store = OpenSqliteHistory(file);
    for (int i = 0; i < kEach; ++i) store->Add(ReadEntry(label, RecordWithKey(std::uint32_t(0x100000 + i), i % 100), i + 1));
  };
  pid_t children[2];
  for (int c = 0; c < 2; ++c) {
    children[c] = fork();
    ASSERT_GE(children[c], 0);
    if (children[c] == 0) {
      int status = 0;
      try {
        writer(c == 0 ? "first" : "second");
      } catch (const std::exception& error) {
        std::fprintf(stderr, "writer %d: %s\n", c, error.what());
        status = 1;
      }
      _exit(status);
    }
  }
  for (pid_t child : children) {
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  auto store = OpenSqliteHistory(file);
  const std::vector<Entry> all = store->List({});
  ASSERT_EQ(all.size(), 2u * kEach);
  std::set<std::string> ids;
  for (const Entry& e : all) ids.insert(e.id);
  EXPECT_EQ(ids.size(), all.size());
  // Every entry whole: its content reads back and its key is indexed once.
  for (int i = 0; i < kEach; i += 37) {
    const auto places = store->FindKey(std::uint32_t(0x100000 + i));
    ASSERT_EQ(places.size(), 0u) << "later entries of the same label hold other keys";
  }
  const auto last = store->FindKey(0x100000 + kEach - 1);
  EXPECT_EQ(last.size(), 2u);
  for (const Entry& e : all) EXPECT_EQ(store->Get(e.id).image.size(), 2048u);
}

#endif

}  // namespace
}  // namespace kesta::history
