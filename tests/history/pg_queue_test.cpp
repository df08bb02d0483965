// The queue of what waits for the team's server: an entry the server refuses is set aside and the
// rest go on; the server keeps what this computer's file cannot; a file's label is this
// computer's own; the entries recorded before the server was set are sent when asked. On the
// real PostgreSQL server the tests start.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "history/entry_identity.h"
#include "history/pg_history_store.h"
#include "history/sqlite_history_store.h"
#include "history/synced_history_store.h"
#include "history_test_entries.h"
#include "pg_support.h"

namespace kesta::history::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// "Ул. Ленина 5" as a CP1251 terminal types it: not UTF-8.
const std::string kCp1251Label = "\xD3\xEB. \xCB\xE5\xED\xE8\xED\xE0 5";

std::string Count(const std::string& db, const std::string& where) {
  return Server().Value(db, "SELECT count(*) FROM entries WHERE " + where);
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

TEST(PgQueue, ARefusedEntryIsSetAsideWithItsReasonAndTheThreeAfterItArrive) {
  KESTA_REQUIRE_SERVER();
  struct Case {
    std::string name;
    std::string refusedLabel;
    std::string serverRule;  // SQL run on the server first: what makes it refuse
    std::string reason;      // part of the reason kept
  };
  const std::vector<Case> cases = {
      {"not_utf8", kCp1251Label, "", "UTF-8"},
      // SQLSTATE 23514: the server's own check refuses one label.
      {"check_23", "Закрытый объект",
       "ALTER TABLE entries ADD CONSTRAINT label_not_closed CHECK (label <> 'Закрытый объект')", "label_not_closed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string db = Server().CreateDatabase("refused_" + c.name);
    const std::string uri = Server().Uri(db);
    TempFolder laptop;
    Notices notices;
    const fs::path file = laptop.path / "history.sqlite";
    OpenHistory(file, uri, notices.Collect());  // the server's schema
    if (!c.serverRule.empty()) {
      ASSERT_EQ(Server().Exec(db, c.serverRule), "");
    }

    // The refused one first in the queue, as a label typed in the wrong encoding would be.
    auto store = OpenSyncedHistory(file, uri, notices.Collect(), {}, Sending::Later);
    const std::string refused = store->Add(ReadEntry(c.refusedLabel, {{57, 0x0A0B0C}}));
    std::vector<std::string> good;
    for (const char* label : {"Мира 1", "Мира 2", "Мира 3"}) good.push_back(store->Add(ReadEntry(label, {})));
    ASSERT_EQ(store->Waiting(), 4u);

    EXPECT_EQ(store->Sync(std::chrono::seconds(0)), 0u);
    EXPECT_EQ(store->Problem(), "") << "a refusal is not a lost server";
    for (const std::string& id : good) EXPECT_EQ(Count(db, "id = " + Quoted(id)), "1") << id;
    EXPECT_EQ(Count(db, "id = " + Quoted(refused)), "0");
    EXPECT_EQ(store->Refused(), 1u);
    EXPECT_THAT(notices.All(), HasSubstr("История: 1 запись не принята сервером"));
    const auto set = store->Local()->RefusedEntries();
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set[0].id, refused);
    EXPECT_THAT(set[0].refused, HasSubstr(c.reason));
    EXPECT_EQ(store->Get(refused).label, c.refusedLabel) << "kept here as it was";

    // Later sendings skip it; a label put right sends it.
    store->Add(ReadEntry("Мира 4", {}));
    EXPECT_EQ(store->Sync(std::chrono::seconds(0)), 0u);
    EXPECT_EQ(Count(db, "true"), "4");
    store->SetLabel(refused, "Ленина 5");
    EXPECT_EQ(store->Sync(std::chrono::seconds(0)), 0u);
    EXPECT_EQ(store->Refused(), 0u);
    EXPECT_EQ(Count(db, "id = " + Quoted(refused) + " AND label = 'Ленина 5'"), "1");
  }
}

TEST(PgQueue, AFileNameNotInUtf8ArrivesWithItsStrayBytesReplacedAndStaysAsItWasHere) {
  KESTA_REQUIRE_SERVER();
  const std::string db = Server().CreateDatabase("repaired_path");
  TempFolder laptop;
  auto store = OpenSyncedHistory(laptop.path / "history.sqlite", Server().Uri(db), nullptr);
  Entry entry = ReadEntry("Ленина 5", {});
  entry.filePath = "/data/\xE4\xEE\xEC.kst";  // "дом.kst" named in CP1251
  const std::string id = store->Add(entry);
  EXPECT_EQ(store->Refused(), 0u);
  EXPECT_EQ(Server().Value(db, "SELECT file_path FROM entries WHERE id = " + Quoted(id)),
            "/data/\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD.kst");
  EXPECT_EQ(store->Local()->Get(id).filePath, entry.filePath);
}

TEST(PgQueue, TheServerNamesTheStateOfWhatItRefuses) {
  KESTA_REQUIRE_SERVER();
  const auto server = PgHistoryStore::Open(Server().Uri(Server().CreateDatabase("sqlstate")));
  Entry entry = ReadEntry(kCp1251Label, {});
  FillIdentity(entry);
  try {
    server->Insert(entry);
    FAIL() << "the server took text that is not UTF-8";
  } catch (const HistoryError& error) {
    EXPECT_EQ(error.sqlState, "22021");  // character_not_in_repertoire
  }
  entry.label = "Ленина 5";
  EXPECT_NO_THROW(server->Insert(entry)) << "the connection goes on after a refusal";
}

// One way this computer's file cannot be used, made ready in `folder`; the history's path.
struct Unusable {
  std::string name;
  std::function<fs::path(const fs::path& folder)> make;
};

fs::path NewerSchema(const fs::path& folder) {
  const fs::path file = folder / "newer.sqlite";
  OpenSqliteHistory(file);
  Sql(file, "UPDATE meta SET value = '" + std::to_string(kHistorySchemaVersion + 1) +
                       "' WHERE name = 'schema_version'");
  return file;
}

// A file of the first version, without the queue's tables, that may not be written.
fs::path FirstVersionReadOnly(const fs::path& folder) {
  const fs::path file = folder / "old.sqlite";
  OpenSqliteHistory(file)->Add(ReadEntry("старая", {}));
  Sql(file, "PRAGMA journal_mode = DELETE; ALTER TABLE entries DROP COLUMN search_text; "
                   "DROP TABLE unsent_entries; DROP TABLE unsent_labels; "
                   "UPDATE meta SET value = '1' WHERE name = 'schema_version'");
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  return file;
}

fs::path Unreadable(const fs::path& folder) {
  const fs::path file = folder / "unreadable.sqlite";
  OpenSqliteHistory(file)->Add(ReadEntry("чужая", {}));
  fs::permissions(file, fs::perms::none);
  // An ordinary user (below) must reach the file to be refused by it, not by its folder.
  fs::permissions(folder, fs::perms::all);
  return file;
}

// Records one entry labelled `label` through a store on `file`; as an ordinary user when the
// test runs as root, who reads every file. Returns what the store told, or why it failed.
std::string RecordThrough(const fs::path& file, const std::string& uri, const std::string& label, bool asUser) {
  const auto record = [&] {
    Notices notices;
    try {
      auto store = OpenHistory(file, uri, notices.Collect());
      store->Add(ReadEntry(label, {}));
    } catch (const std::exception& error) {
      return std::string("failed: ") + error.what();
    }
    return notices.All();
  };
  if (!asUser) return record();
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(pipeEnds[0]);
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);  // nobody
    const std::string told = record();
    (void)!write(pipeEnds[1], told.data(), told.size());
    _exit(0);
  }
  close(pipeEnds[1]);
  std::string told;
  char buffer[512];
  for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) told.append(buffer, static_cast<std::size_t>(n));
  close(pipeEnds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? told : "the child failed";
}

TEST(PgQueue, WhenThisComputersFileCannotBeUsedEachEntryGoesStraightToTheServer) {
  KESTA_REQUIRE_SERVER();
  RestartAtEnd restart;
  const std::string db = Server().CreateDatabase("no_local_file");
  const std::string uri = Server().Uri(db);
  const std::vector<Unusable> cases = {
      {"a folder", [](const fs::path& folder) { fs::create_directory(folder / "dir.sqlite"); return folder / "dir.sqlite"; }},
      {"a newer schema", NewerSchema},
      {"a read-only file without the queue", FirstVersionReadOnly},
      {"an unreadable file", Unreadable},
  };
  for (const Unusable& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder laptop;
    const fs::path file = c.make(laptop.path);
    const bool root = geteuid() == 0;
    const std::string told = RecordThrough(file, uri, c.name, root && c.name == "an unreadable file");
    EXPECT_THAT(told, HasSubstr("История этого компьютера недоступна"));
    EXPECT_EQ(Count(db, "label = " + Quoted(c.name)), "1");
  }
  // Neither the file nor the server: the entry is lost, and the failure says both.
  TempFolder laptop;
  fs::create_directory(laptop.path / "dir.sqlite");
  ASSERT_TRUE(Server().Stop());
  Notices notices;
  auto store = OpenHistory(laptop.path / "dir.sqlite", uri, notices.Collect());
  try {
    store->Add(ReadEntry("потеряна", {}));
    ADD_FAILURE() << "an entry kept nowhere was taken";
  } catch (const HistoryError& error) {
    EXPECT_THAT(error.what(), HasSubstr("история этого компьютера недоступна"));
    EXPECT_THAT(error.what(), HasSubstr("не отвечает"));
  }
}

TEST(PgQueue, OnAFullDiskTheEntryGoesToTheServer) {
  KESTA_REQUIRE_SERVER();
  if (geteuid() != 0) GTEST_SKIP() << "a small file system of its own needs root";
  const std::string db = Server().CreateDatabase("full_disk");
  const std::string uri = Server().Uri(db);
  TempFolder laptop;
  const fs::path disk = laptop.path / "disk";
  fs::create_directory(disk);
  if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=512k") != 0) GTEST_SKIP() << "tmpfs cannot be mounted here";
  struct Unmount {
    fs::path at;
    ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
  } unmount{disk};
  Notices notices;
  auto store = OpenHistory(disk / "history.sqlite", uri, notices.Collect());
  store->Add(ReadEntry("до", {}));
  {
    // Every free byte taken.
    std::ofstream filler(disk / "filler", std::ios::binary);
    const std::string block(4096, 'x');
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
    }
  }
  Entry big = ReadEntry("на полном диске", {});
  big.image.assign(2048, 0);
  for (std::size_t i = 0; i < big.image.size(); ++i) big.image[i] = static_cast<std::uint8_t>(i * 7919 >> 3);
  const std::string id = store->Add(big);
  EXPECT_FALSE(id.empty());
  EXPECT_EQ(Count(db, "label = 'на полном диске'"), "1");
  EXPECT_THAT(notices.All(), HasSubstr("История этого компьютера недоступна"));
}

TEST(PgQueue, AFileWithoutALabelTakesOnlyTheLabelThisComputerGaveIt) {
  KESTA_REQUIRE_SERVER();
  const std::string uri = Server().Uri(Server().CreateDatabase("own_label"));
  TempFolder laptop;
  Notices notices;
  auto withServer = OpenHistory(laptop.path / "a.sqlite", uri, notices.Collect());
  auto alone = OpenSqliteHistory(laptop.path / "b.sqlite");
  for (HistoryStore* store : {withServer.get(), alone.get()}) {
    SCOPED_TRACE(store->Location());
    Entry colleagues = ReadEntry("ул. Чужая 13", {}, "colleague-laptop");
    colleagues.filePath = "/data/dom.kst";
    store->Add(colleagues);
    EXPECT_EQ(store->LabelOfFile("/data/dom.kst"), "") << "another computer's label";
    Entry own = ReadEntry("ул. Своя 1", {});
    own.filePath = "/data/dom.kst";
    store->Add(own);
    Entry later = ReadEntry("ул. Чужая 14", {}, "colleague-laptop");
    later.filePath = "/data/dom.kst";
    store->Add(later);
    EXPECT_EQ(store->LabelOfFile("/data/dom.kst"), "ул. Своя 1");
  }
}

TEST(PgQueue, EntriesRecordedBeforeTheServerWasSetAreSentWhenAskedAndOfferedOncePerServer) {
  KESTA_REQUIRE_SERVER();
  const std::string db = Server().CreateDatabase("earlier");
  const std::string uri = Server().Uri(db);
  TempFolder laptop;
  const fs::path file = laptop.path / "history.sqlite";
  std::vector<std::string> ids;
  {
    auto alone = OpenSqliteHistory(file);
    for (const char* label : {"Ленина 1", "Ленина 2"}) ids.push_back(alone->Add(ReadEntry(label, {{57, 0x0A0B0C}})));
  }
  Notices notices;
  auto store = OpenSyncedHistory(file, uri, notices.Collect());
  const std::string after = store->Add(ReadEntry("Ленина 3", {}));
  EXPECT_EQ(store->EarlierEntries(), 2u);
  // The label change goes at once, the entry it belongs to does not.
  store->SetLabel(ids[0], "Ленина 1, подъезд 2");
  EXPECT_EQ(Server().Value(db, "SELECT count(*) FROM label_changes"), "1");
  EXPECT_EQ(Count(db, "id = " + Quoted(ids[0])), "0");

  EXPECT_FALSE(store->EarlierEntriesOffered());
  EXPECT_EQ(store->SendEarlierEntries(), 2u);
  EXPECT_EQ(Count(db, "id = " + Quoted(ids[0]) + " AND label = 'Ленина 1, подъезд 2'"), "1");
  EXPECT_EQ(Count(db, "id = " + Quoted(ids[1])), "1");
  EXPECT_EQ(Count(db, "id = " + Quoted(after)), "1");
  EXPECT_EQ(store->EarlierEntries(), 0u);
  EXPECT_EQ(store->SendEarlierEntries(), 0u) << "sent once";

  store->NoteEarlierEntriesOffered();
  EXPECT_TRUE(OpenSyncedHistory(file, uri, nullptr)->EarlierEntriesOffered());
  const std::string other = Server().Uri(Server().CreateDatabase("earlier_other"));
  EXPECT_FALSE(OpenSyncedHistory(file, other, nullptr)->EarlierEntriesOffered()) << "another server is asked again";
}

}  // namespace
}  // namespace kesta::history::testing
