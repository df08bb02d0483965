// The history on a real PostgreSQL server started by the tests, and the offline-first store
// in front of it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "history/entry_identity.h"
#include "history/pg_history_store.h"
#include "history/server_address.h"
#include "history/sqlite_history_store.h"
#include "history/synced_history_store.h"
#include "pg_support.h"

namespace kesta::history::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr std::uint32_t kKey = 0x0A0B0C;

std::unique_ptr<HistoryStore> OpenOn(const std::string& uri, const TempFolder& folder, Notices& notices) {
  return OpenHistory(folder.path / "history.sqlite", uri, notices.Collect());
}

std::size_t WaitingOf(HistoryStore& store) { return dynamic_cast<SyncedHistoryStore&>(store).Waiting(); }

TEST(PgHistory, RecordsAndListsThroughTheServer) {
  KESTA_REQUIRE_SERVER();
  const std::string db = Server().CreateDatabase("records");
  const std::string uri = Server().Uri(db);
  TempFolder laptop;
  Notices notices;
  auto store = OpenOn(uri, laptop, notices);
  const Entry read = ReadEntry("Ленина 5/2", {{57, kKey}, {58, 0x112233}});
  const std::string readId = store->Add(read);
  Entry save;
  save.operation = Operation::FileSave;
  save.filePath = "/home/tech/ленина.kst";
  save.image.assign(100, 0x42);
  const std::string saveId = store->Add(save);
  EXPECT_EQ(WaitingOf(*store), 0u);
  EXPECT_EQ(notices.All(), "");

  // As any other program sees the server.
  auto server = PgHistoryStore::Open(uri);
  const auto listed = server->List({});
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].id, saveId);  // newest first
  EXPECT_EQ(listed[1].id, readId);
  EXPECT_EQ(listed[1].computer, ComputerName());
  EXPECT_EQ(listed[1].user, UserName());
  EXPECT_EQ(listed[1].label, "Ленина 5/2");
  EXPECT_TRUE(listed[1].hasRecord);
  const Entry got = server->Get(readId.substr(0, 6));
  EXPECT_EQ(got.image, read.image);
  ASSERT_TRUE(got.record && read.record);
  EXPECT_EQ(*got.record, *read.record);
  EXPECT_EQ(got.port, "/dev/ttyUSB0");
  EXPECT_EQ(server->Get(saveId).filePath, "/home/tech/ленина.kst");
  ListFilter byLabel;
  byLabel.label = "Ленина 5/2";
  EXPECT_EQ(server->List(byLabel).size(), 1u);
  ListFilter bySearch;
  bySearch.search = "ленина.k";
  EXPECT_EQ(server->List(bySearch).size(), 1u);
  EXPECT_EQ(Server().Value(db, "SELECT count(*) FROM entry_keys"), "2");
  EXPECT_EQ(Server().Value(db, "SELECT value FROM meta WHERE name = 'schema_version'"),
            std::to_string(kServerSchemaVersion));

  // Another laptop with an empty file of its own reads the team's history and relabels.
  TempFolder other;
  auto second = OpenOn(uri, other, notices);
  EXPECT_EQ(second->List({}).size(), 2u);
  const auto places = second->FindKey(kKey);
  ASSERT_EQ(places.size(), 1u);
  EXPECT_EQ(places[0].apartment, 57);
  second->SetLabel(readId.substr(0, 8), "ул. Ленина 5, подъезд 2");
  EXPECT_EQ(server->Get(readId).label, "ул. Ленина 5, подъезд 2");
  EXPECT_EQ(Server().Value(db, "SELECT count(*) FROM label_changes"), "1");
  EXPECT_EQ(store->Get(readId).label, "ул. Ленина 5, подъезд 2");
}

TEST(ServerAddress, MessagesNameTheServerWithoutItsPassword) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"postgresql://ivanov:Секрет@db.example.org:6432/kesta?sslmode=require", "postgresql://ivanov@db.example.org:6432/kesta"},
      {"postgres://ivanov:%D0%A1@db.example.org/kesta", "postgresql://ivanov@db.example.org/kesta"},
      {"postgresql://ivanov:pw@/kesta?host=/run/postgresql&port=5433", "postgresql://ivanov@/kesta?host=/run/postgresql&port=5433"},
      {"postgresql://ivanov@[::1]:55434/kesta", "postgresql://ivanov@[::1]:55434/kesta"},
      {"postgresql://ivanov@[fe80::1],db.example.org:6432/kesta", "postgresql://ivanov@[fe80::1],db.example.org:6432/kesta"},
  };
  for (const auto& [uri, shown] : cases) {
    EXPECT_TRUE(IsServerUri(uri));
    EXPECT_EQ(ServerDisplayName(uri), shown);
  }
  EXPECT_FALSE(IsServerUri("/home/tech/history.sqlite"));
  ServerSettings s;
  s.host = "/run/postgresql";
  s.port = 5433;
  s.database = "kesta";
  s.user = "ivanov";
  s.password = "p@ss word";
  EXPECT_EQ(ServerUriOf(s), "postgresql://ivanov:p%40ss%20word@/kesta?sslmode=prefer&host=%2Frun%2Fpostgresql&port=5433");
  EXPECT_EQ(ServerDisplayName(ServerUriOf(s)), "postgresql://ivanov@/kesta?host=/run/postgresql&port=5433");
}

// The rights the README gives an installer's account: nothing but INSERT and SELECT.
TEST(PgHistory, AnInstallerWithInsertAndSelectOnlyRecordsRelabelsAndSearches) {
  KESTA_REQUIRE_SERVER();
  const std::string db = Server().CreateDatabase("grants");
  PgHistoryStore::Open(Server().Uri(db));  // the owner makes the tables
  ASSERT_EQ(Server().Exec(db,
                          "CREATE ROLE installer LOGIN PASSWORD 'Монтажник-1';"
                          "GRANT CONNECT ON DATABASE grants TO installer;"
                          "GRANT USAGE ON SCHEMA public TO installer;"
                          "GRANT SELECT, INSERT ON entries, entry_content, entry_keys, label_changes TO installer;"
                          "GRANT SELECT ON meta TO installer;"
                          "GRANT USAGE ON SEQUENCE entries_seq_seq TO installer;"),
            "");
  const std::string uri = Server().Uri(db, "installer", "Монтажник-1");
  TempFolder laptop;
  Notices notices;
  auto store = OpenOn(uri, laptop, notices);
  const std::string id = store->Add(ReadEntry("Ленина 5/2", {{57, kKey}}));
  EXPECT_EQ(WaitingOf(*store), 0u) << notices.All();
  store->SetLabel(id, "ул. Ленина 5, подъезд 2");
  EXPECT_EQ(notices.All(), "");
  auto server = PgHistoryStore::Open(uri);
  EXPECT_EQ(server->Get(id).label, "ул. Ленина 5, подъезд 2");
  ASSERT_EQ(server->FindKey(kKey).size(), 1u);
  // What the installer may not do, the server refuses.
  const auto installerExec = [&](const std::string& sql) { return Server().Exec(db, "SET ROLE installer; " + sql); };
  EXPECT_THAT(installerExec("UPDATE entries SET label = 'x'"), HasSubstr("permission denied"));
  EXPECT_THAT(installerExec("DELETE FROM entries"), HasSubstr("permission denied"));
  EXPECT_THAT(installerExec("DELETE FROM label_changes"), HasSubstr("permission denied"));
}

TEST(PgHistory, AnEntrySentAgainIsKeptOnceWithItsKeys) {
  KESTA_REQUIRE_SERVER();
  const std::string db = Server().CreateDatabase("once");
  auto server = PgHistoryStore::Open(Server().Uri(db));
  Entry e = ReadEntry("Мира 3/1", {{12, kKey}}, "laptop-a");
  e.id = NewEntryId();
  e.timeUtcMs = NowUtcMs();
  e.user = "tech";
  EXPECT_TRUE(server->Insert(e));
  EXPECT_FALSE(server->Insert(e));
  EXPECT_EQ(Server().Value(db, "SELECT count(*) FROM entries"), "1");
  EXPECT_EQ(Server().Value(db, "SELECT count(*) FROM entry_keys"), "1");
  const LabelChange change{e.id, 1000, "Мира 3, подъезд 1", "laptop-a", "tech"};
  server->InsertLabelChange(change);
  server->InsertLabelChange(change);
  EXPECT_EQ(Server().Value(db, "SELECT count(*) FROM label_changes"), "1");
  // An older change that arrives later does not undo a newer one.
  server->InsertLabelChange({e.id, 500, "старая метка", "laptop-b", "tech"});
  EXPECT_EQ(server->Get(e.id).label, "Мира 3, подъезд 1");
}

TEST(PgHistory, ASchemaFromANewerProgramIsRefusedAndLeftAlone) {
  KESTA_REQUIRE_SERVER();
  const std::string db = Server().CreateDatabase("newer");
  PgHistoryStore::Open(Server().Uri(db));
  ASSERT_EQ(Server().Exec(db, "UPDATE meta SET value = '99' WHERE name = 'schema_version'"), "");
  try {
    PgHistoryStore::Open(Server().Uri(db));
    FAIL() << "a newer schema was taken";
  } catch (const HistoryError& error) {
    EXPECT_EQ(error.kind(), HistoryError::Kind::NewerSchema);
    EXPECT_THAT(error.what(), HasSubstr("99"));
  }
  EXPECT_EQ(Server().Value(db, "SELECT value FROM meta WHERE name = 'schema_version'"), "99");
  // Recording goes on into this computer's file.
  TempFolder laptop;
  Notices notices;
  auto store = OpenOn(Server().Uri(db), laptop, notices);
  EXPECT_FALSE(store->Add(ReadEntry("x", {})).empty());
  EXPECT_EQ(WaitingOf(*store), 1u);
  EXPECT_THAT(notices.All(), HasSubstr("более новой версией"));
}

TEST(PgHistory, ASchemaVersionNoProgramOfOursWroteIsRefusedAndLeftAlone) {
  KESTA_REQUIRE_SERVER();
  int n = 0;
  for (const char* version : {"-1", "0", "2147483648", "-2147483648", "abc", "999", "", "1e3"}) {
    SCOPED_TRACE(std::string("version \"") + version + "\"");
    const std::string db = Server().CreateDatabase("version" + std::to_string(n++));
    PgHistoryStore::Open(Server().Uri(db));
    ASSERT_EQ(Server().Exec(db, std::string("UPDATE meta SET value = '") + version + "' WHERE name = 'schema_version'"), "");
    try {
      PgHistoryStore::Open(Server().Uri(db));
      ADD_FAILURE() << "taken";
    } catch (const HistoryError& error) {
      EXPECT_EQ(error.kind(), HistoryError::Kind::NewerSchema);
      EXPECT_THAT(error.what(), HasSubstr("более новой версией программы или другой программой"));
    }
    EXPECT_EQ(Server().Value(db, "SELECT value FROM meta WHERE name = 'schema_version'"), version);
  }
}

TEST(PgHistory, SearchIgnoresCyrillicCaseAndAServerOfTheFirstVersionIsBroughtUpToDate) {
  KESTA_REQUIRE_SERVER();
  const std::string db = Server().CreateDatabase("search");
  auto server = PgHistoryStore::Open(Server().Uri(db));
  const std::string lenina = server->Add(ReadEntry("ул. Ленина 5", {}));
  const std::string yolki = server->Add(ReadEntry("Ёлочная 3", {}));
  const auto found = [&](const std::string& text) {
    ListFilter filter;
    filter.search = text;
    std::vector<std::string> ids;
    for (const Entry& e : PgHistoryStore::Open(Server().Uri(db))->List(filter)) ids.push_back(e.id);
    return ids;
  };
  EXPECT_EQ(found("ленина"), std::vector<std::string>{lenina});
  EXPECT_EQ(found("УЛ. ЛЕНИНА"), std::vector<std::string>{lenina});
  EXPECT_EQ(found("елочн"), std::vector<std::string>{yolki});
  // A label changed is found by its new text, also through the trigger of an installer's change.
  server->SetLabel(lenina, "пр. Мира 1");
  EXPECT_TRUE(found("ленина").empty());
  EXPECT_EQ(found("мира"), std::vector<std::string>{lenina});
  // A server the first version made: its entries get their search text once.
  ASSERT_EQ(Server().Exec(db, "UPDATE entries SET search_text = ''; UPDATE meta SET value = '1' WHERE name = 'schema_version'; "
                              "ALTER TABLE entries DROP COLUMN search_text; ALTER TABLE label_changes DROP COLUMN label_folded"),
            "");
  EXPECT_EQ(found("ЁЛОЧНАЯ"), std::vector<std::string>{yolki});
  EXPECT_EQ(Server().Value(db, "SELECT value FROM meta WHERE name = 'schema_version'"), std::to_string(kServerSchemaVersion));
}

TEST(PgHistory, SizesInARowBeyondAnyChipAreDamageNotACrash) {
  KESTA_REQUIRE_SERVER();
  const std::string db = Server().CreateDatabase("sizes");
  auto server = PgHistoryStore::Open(Server().Uri(db));
  const std::string id = server->Add(ReadEntry("x", {}));
  for (const char* size : {"-1", "2147483647"}) {
    ASSERT_EQ(Server().Exec(db, std::string("UPDATE entries SET image_size = ") + size), "");
    try {
      server->Get(id);
      ADD_FAILURE() << "read with image_size " << size;
    } catch (const HistoryError& error) {
      EXPECT_EQ(error.kind(), HistoryError::Kind::Damaged) << error.what();
    }
  }
}

TEST(PgHistory, OfflineEntriesArriveOnceWhenTheServerIsBack) {
  KESTA_REQUIRE_SERVER();
  RestartAtEnd restart;
  const std::string db = Server().CreateDatabase("offline");
  const std::string uri = Server().Uri(db);
  TempFolder laptop;
  Notices notices;
  OpenOn(uri, laptop, notices);  // the schema, while the server answers
  ASSERT_TRUE(Server().Stop());

  std::vector<std::string> ids;
  {
    auto store = OpenOn(uri, laptop, notices);
    for (const char* label : {"Ленина 5/1", "Ленина 5/2", "Ленина 5/3"})
      ids.push_back(store->Add(ReadEntry(label, {{57, kKey}})));
    EXPECT_EQ(WaitingOf(*store), 3u);
    EXPECT_THAT(notices.All(), HasSubstr("История: 3 записи не отправлены"));
    EXPECT_THAT(notices.All(), HasSubstr("недоступен"));
    // What this computer holds is still there to read and search.
    EXPECT_EQ(store->List({}).size(), 3u);
    EXPECT_EQ(store->FindKey(kKey).size(), 3u);
  }
  ASSERT_TRUE(Server().Start());
  {
    notices.messages.clear();
    auto store = OpenOn(uri, laptop, notices);  // sends at start
    EXPECT_EQ(WaitingOf(*store), 0u);
    EXPECT_EQ(notices.All(), "");
    EXPECT_EQ(dynamic_cast<SyncedHistoryStore&>(*store).Sync(std::chrono::seconds(0)), 0u);
  }
  EXPECT_EQ(Server().Value(db, "SELECT count(*) FROM entries"), "3");
  EXPECT_EQ(Server().Value(db, "SELECT count(DISTINCT id) FROM entries"), "3");
  EXPECT_EQ(Server().Value(db, "SELECT count(*) FROM entry_keys"), "3");
  for (const std::string& id : ids)
    EXPECT_EQ(Server().Value(db, "SELECT count(*) FROM entries WHERE id = '" + id + "'"), "1") << id;
}

TEST(PgHistory, AnEntryMadeWhileTheStoreIsOpenGoesOnceTheServerIsBack) {
  KESTA_REQUIRE_SERVER();
  RestartAtEnd restart;
  const std::string db = Server().CreateDatabase("reconnect");
  const std::string uri = Server().Uri(db);
  TempFolder laptop;
  Notices notices;
  auto store = OpenOn(uri, laptop, notices);
  auto& synced = dynamic_cast<SyncedHistoryStore&>(*store);
  store->Add(ReadEntry("a", {}));
  ASSERT_TRUE(Server().Stop());
  const std::string id = store->Add(ReadEntry("b", {}));
  EXPECT_EQ(synced.Waiting(), 1u);
  EXPECT_FALSE(synced.Problem().empty());
  // A label set offline waits too, and is applied when it arrives.
  store->SetLabel(id, "Мира 3, подъезд 1");
  EXPECT_EQ(store->Get(id).label, "Мира 3, подъезд 1");
  ASSERT_TRUE(Server().Start());
  EXPECT_EQ(synced.Sync(std::chrono::seconds(0)), 0u);  // the window's timer
  EXPECT_EQ(synced.Problem(), "");
  EXPECT_EQ(Server().Value(db, "SELECT label FROM entries WHERE id = '" + id + "'"), "Мира 3, подъезд 1");
  EXPECT_EQ(Server().Value(db, "SELECT count(*) FROM entries"), "2");
  EXPECT_EQ(Server().Value(db, "SELECT count(*) FROM label_changes"), "1");
}

TEST(PgHistory, AStoreThatSendsLaterCountsItsEntriesAndAnEntrySentMeanwhileIsFoundOnce) {
  KESTA_REQUIRE_SERVER();
  const std::string db = Server().CreateDatabase("later");
  const std::string uri = Server().Uri(db);
  PgHistoryStore::Open(uri);  // the tables, as a first run makes them
  TempFolder laptop;
  Notices notices;
  auto store = OpenHistory(laptop.path / "history.sqlite", uri, notices.Collect(), {}, Sending::Later);
  auto& synced = dynamic_cast<SyncedHistoryStore&>(*store);
  const std::string id = store->Add(ReadEntry("Ленина 5/2", {{57, kKey}}));
  EXPECT_EQ(Server().Value(db, "SELECT count(*) FROM entries"), "0") << "nothing sent by the Add itself";
  EXPECT_EQ(synced.Waiting(), 1u);
  EXPECT_THAT(notices.All(), HasSubstr("История: 1 запись не отправлена"));

  // Another program's send of the same entry lands while it still waits here.
  ASSERT_TRUE(PgHistoryStore::Open(uri)->Insert(store->Get(id)));
  EXPECT_EQ(synced.Waiting(), 1u);
  EXPECT_EQ(store->FindKey(kKey).size(), 1u);
  EXPECT_EQ(store->List({}).size(), 1u);

  EXPECT_EQ(synced.Sync(std::chrono::seconds(0)), 0u);
  EXPECT_EQ(Server().Value(db, "SELECT count(*) FROM entries"), "1");
  EXPECT_EQ(store->FindKey(kKey).size(), 1u);
}

TEST(PgHistory, AWaitingEntryIsNotReportedOnceAnotherComputerSentANewerRecordOfItsObject) {
  KESTA_REQUIRE_SERVER();
  const std::string db = Server().CreateDatabase("newer_elsewhere");
  const std::string uri = Server().Uri(db);
  PgHistoryStore::Open(uri);
  TempFolder laptopA, laptopB;
  Notices notices;
  auto a = OpenHistory(laptopA.path / "history.sqlite", uri, notices.Collect(), {}, Sending::Later);
  const std::int64_t now = NowUtcMs();
  Entry mira = ReadEntry("Мира 3", {{57, kKey}});
  mira.timeUtcMs = now - 60'000;
  a->Add(mira);
  Entry sadovaya = ReadEntry("Садовая 1", {{12, kKey}});
  sadovaya.timeUtcMs = now - 60'000;
  a->Add(sadovaya);
  Entry file = ReadEntry("", {{3, kKey}});
  file.filePath = "/home/tech/склад.kst";
  file.timeUtcMs = now - 60'000;
  a->Add(file);
  ASSERT_EQ(dynamic_cast<SyncedHistoryStore&>(*a).Waiting(), 3u);

  // Meanwhile laptop B reads "Мира 3" again and the data file, both without the key.
  auto b = OpenOn(uri, laptopB, notices);
  Entry miraAgain = ReadEntry("Мира 3", {});
  miraAgain.timeUtcMs = now;
  b->Add(miraAgain);
  Entry fileAgain = ReadEntry("", {});
  fileAgain.filePath = file.filePath;
  fileAgain.timeUtcMs = now;
  b->Add(fileAgain);

  std::vector<std::string> found;
  for (const KeyPlace& p : a->FindKey(kKey)) found.push_back(p.label + "|" + p.filePath);
  EXPECT_EQ(found, std::vector<std::string>{"Садовая 1|"});
}

TEST(PgHistory, AWindowsStoreReadsLocallyWhileItsSenderFindsTheServerSilentAndProbesItWhenIdle) {
  KESTA_REQUIRE_SERVER();
  RestartAtEnd restart;
  const std::string db = Server().CreateDatabase("known_down");
  const std::string uri = Server().Uri(db);
  PgHistoryStore::Open(uri);
  TempFolder laptopA, laptopB;
  Notices notices;
  OpenOn(uri, laptopB, notices)->Add(ReadEntry("Мира 3", {{57, kKey}}));  // only on the server
  auto reading = OpenHistory(laptopA.path / "history.sqlite", uri, notices.Collect(), {}, Sending::Later);
  auto& window = dynamic_cast<SyncedHistoryStore&>(*reading);
  EXPECT_EQ(reading->List({}).size(), 1u);

  // The sender found the server silent: reading answers from this computer at once.
  window.ServerState("сервер истории недоступен: проверка");
  EXPECT_EQ(window.Problem(), "сервер истории недоступен: проверка");
  EXPECT_TRUE(reading->List({}).empty());
  EXPECT_TRUE(reading->FindKey(kKey).empty());
  window.ServerState("");
  EXPECT_EQ(reading->List({}).size(), 1u);
  EXPECT_EQ(reading->FindKey(kKey).size(), 1u);

  // A sending store with nothing to send still asks the server, so that it can say it answers
  // again; the tool's store does not (nothing to send, one attempt a command).
  ASSERT_TRUE(Server().Stop());
  SyncedHistoryStore sender(OpenLocalHistory(laptopA.path / "history.sqlite"), uri, nullptr, Sending::Later);
  SyncedHistoryStore tool(OpenLocalHistory(laptopA.path / "history.sqlite"), uri, nullptr, Sending::Now);
  EXPECT_EQ(sender.Sync(std::chrono::seconds(0)), 0u);
  EXPECT_FALSE(sender.Problem().empty());
  EXPECT_FALSE(tool.Problem().empty());
  ASSERT_TRUE(Server().Start());
  sender.Sync(std::chrono::seconds(0));
  tool.Sync(std::chrono::seconds(0));
  EXPECT_EQ(sender.Problem(), "");
  EXPECT_FALSE(tool.Problem().empty());
}

TEST(PgHistory, TwoProgramsRecordingAtOnceKeepEveryEntryAndKey) {
  KESTA_REQUIRE_SERVER();
  const std::string db = Server().CreateDatabase("writers");
  const std::string uri = Server().Uri(db);
  constexpr int kEach = 200;
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  std::vector<pid_t> children;
  for (int program = 0; program < 2; ++program) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(go[1]);
      TempFolder laptop;
      Notices notices;
      int code = 0;
      {
        char start = 0;
        if (read(go[0], &start, 1) != 1) _exit(3);
        // Both create (or find) the schema at the same moment, then write.
        auto store = OpenOn(uri, laptop, notices);
        for (int i = 0; i < kEach; ++i) {
          const auto key = static_cast<std::uint32_t>(program * 100000 + i);
          store->Add(ReadEntry("obj-" + std::to_string(i % 10), {{1 + i % 50, key}},
                               "laptop-" + std::to_string(program)));
        }
        if (WaitingOf(*store) != 0) code = 2;
      }
      _exit(code);
    }
    children.push_back(pid);
  }
  close(go[0]);
  ASSERT_EQ(write(go[1], "go", 2), 2);
  close(go[1]);
  for (const pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer failed: " << status;
  }
  EXPECT_EQ(Server().Value(db, "SELECT count(DISTINCT id) FROM entries"), "400");
  EXPECT_EQ(Server().Value(db, "SELECT count(*) FROM entries"), "400");
  EXPECT_EQ(Server().Value(db, "SELECT count(DISTINCT key_code) FROM entry_keys"), "400");
  // Every key row belongs to its own entry, whose record holds that key.
  EXPECT_EQ(Server().Value(db, "SELECT count(*) FROM entry_keys k JOIN entries e ON e.seq = k.entry_seq"), "400");
  EXPECT_EQ(Server().Value(db, "SELECT count(DISTINCT computer) FROM entries"), "2");
}

TEST(PgHistory, FindKeyOverEntriesFromTwoComputers) {
  KESTA_REQUIRE_SERVER();
  const std::string db = Server().CreateDatabase("findkey");
  const std::string uri = Server().Uri(db);
  TempFolder a, b, c;
  Notices notices;
  auto laptopA = OpenOn(uri, a, notices);
  auto laptopB = OpenOn(uri, b, notices);
  const auto at = [](Entry e, std::int64_t time) {
    e.timeUtcMs = time;
    return e;
  };
  const std::string lenina = laptopA->Add(at(ReadEntry("Ленина 5/2", {{57, kKey}}, "laptop-a"), 1000));
  const std::string mira = laptopB->Add(at(ReadEntry("Мира 3/1", {{12, kKey}}, "laptop-b"), 2000));
  laptopB->Add(at(ReadEntry("Гагарина 1/1", {{3, kKey}}, "laptop-b"), 3000));
  // Laptop A rewrote that entrance later, without the key: the key is no longer there.
  laptopA->Add(at(ReadEntry("Гагарина 1/1", {{3, 0x999999}}, "laptop-a"), 4000));

  auto laptopC = OpenOn(uri, c, notices);
  const auto places = laptopC->FindKey(kKey);
  ASSERT_EQ(places.size(), 2u);
  EXPECT_EQ(places[0].label, "Ленина 5/2");
  EXPECT_EQ(places[0].apartment, 57);
  EXPECT_EQ(places[0].entryId, lenina);
  EXPECT_EQ(laptopC->Get(places[0].entryId).computer, "laptop-a");
  EXPECT_EQ(places[1].label, "Мира 3/1");
  EXPECT_EQ(places[1].apartment, 12);
  EXPECT_EQ(laptopC->Get(places[1].entryId).computer, "laptop-b");
  EXPECT_EQ(places[1].entryId, mira);
  EXPECT_TRUE(laptopC->FindKey(0x777777).empty());
  EXPECT_EQ(laptopC->FindKey(0x999999).size(), 1u);
}

TEST(PgHistory, AWrongPasswordOrAnUnreachableServerIsSaidAndTheEntryWaits) {
  KESTA_REQUIRE_SERVER();
  const std::string db = Server().CreateDatabase("refused");
  struct Case {
    std::string uri;
    std::string password;
    std::string said;
  };
  const std::vector<Case> cases = {
      {Server().Uri(db, PgTestServer::kUser, "wrong-Пароль-1"), "wrong-Пароль-1", "password authentication failed"},
      {"postgresql://kesta:Секрет-2@127.0.0.1:1/kesta", "Секрет-2", "127.0.0.1"},
      {"postgresql://kesta:Секрет-3@/kesta?host=/nonexistent/folder&port=5999", "Секрет-3", "/nonexistent/folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    TempFolder laptop;
    Notices notices;
    auto store = OpenOn(c.uri, laptop, notices);
    const std::string id = store->Add(ReadEntry("Ленина 5/2", {{57, kKey}}));
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(store->Get(id).label, "Ленина 5/2");  // kept here
    EXPECT_EQ(WaitingOf(*store), 1u);
    EXPECT_THAT(notices.All(), HasSubstr("сервер истории"));
    EXPECT_THAT(notices.All(), HasSubstr(c.said));
    EXPECT_THAT(notices.All(), HasSubstr("История: 1 запись не отправлена"));
    EXPECT_THAT(notices.All(), Not(HasSubstr(c.password)));
    EXPECT_THAT(store->Location(), Not(HasSubstr(c.password)));
  }
}

}  // namespace
}  // namespace kesta::history::testing
