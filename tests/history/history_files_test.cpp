// The history file among other programs and odd files: damage told by SQLite and set aside only
// while no other program has the file open, with every readable entry kept; files that are not a
// history of ours left alone; several programs writing at once; private rights; folded search.

#include <gtest/gtest.h>
#include <sqlite3.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <atomic>
#include <cstdio>
#include <fstream>
#include <random>
#include <set>

#include "history/blob_codec.h"
#include "history/history_lock.h"
#include "history/sqlite_history_store.h"
#include "history_test_entries.h"
#include "support/temp_dir.h"

namespace kesta::history {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// The files of `folder` whose name holds `part`, without their -wal and -shm companions.
std::vector<fs::path> FilesWith(const fs::path& folder, const std::string& part) {
  std::vector<fs::path> found;
  for (const auto& item : fs::directory_iterator(folder)) {
    const std::string name = item.path().filename().string();
    // Without this filter, the -wal and -shm files SQLite keeps beside a database would be counted
    // as extra damaged files.
    if (name.find(part) != std::string::npos && !name.ends_with("-wal") && !name.ends_with("-shm"))
      found.push_back(item.path());
  }
  return found;
}

// The ids of a listing in its order, for comparing with the ids Add returned.
std::vector<std::string> IdsOf(const std::vector<Entry>& entries) {
  std::vector<std::string> ids;
  for (const Entry& e : entries) ids.push_back(e.id);
  return ids;
}

// One answer of a query on the file, as another program would read it.
std::string Query(const fs::path& file, const std::string& statement) {
  sqlite3* db = nullptr;
  // The file is opened read-only through SQLite directly, apart from any store, so the answer
  // reflects the file itself.
  EXPECT_EQ(sqlite3_open_v2(file.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  std::string answer;
  // Only the first column of the first row is taken. If the statement fails to prepare or yields
  // no row, the answer stays empty.
  if (sqlite3_prepare_v2(db, statement.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
    answer = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return answer;
}

// `count` entries of label "A", each in a transaction of its own, the file closed afterwards.
std::vector<std::string> Filled(const fs::path& file, int count) {
  auto store = OpenSqliteHistory(file);
  std::vector<std::string> ids;
  // Keys 0..count-1 and times from 1000 upward make each entry distinct. The store is destroyed on
  // return, which closes the file.
  for (int i = 0; i < count; ++i) ids.push_back(store->Add(ReadEntry("A", RecordWithKey(std::uint32_t(i), i % 100), 1000 + i)));
  return ids;
}

void Overwrite(const fs::path& file, std::uint64_t at, const std::vector<std::uint8_t>& bytes) {
  // Opening with in | out writes over the bytes in place without truncating the rest of the file.
  std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
  ASSERT_TRUE(f.is_open());
  f.seekp(static_cast<std::streamoff>(at));
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A leaf page of `entries` in the middle of the table, and how many entries it holds.
std::pair<std::int64_t, int> MiddleLeafOfEntries(const fs::path& file) {
  // dbstat reports each b-tree page. This query picks the leaf pages of entries with their cell
  // counts, joined as "page:cells,page:cells" in page order.
  const std::string pages = Query(file, "SELECT group_concat(pageno || ':' || ncell) FROM (SELECT pageno, ncell FROM dbstat "
                                        "WHERE name = 'entries' AND pagetype = 'leaf' ORDER BY pageno)");
  std::vector<std::pair<std::int64_t, int>> leaves;
  std::size_t at = 0;
  while (at < pages.size()) {
    const std::size_t colon = pages.find(':', at), comma = pages.find(',', at);
    // For the last pair, comma is npos, so the cell count's substr takes the rest of the text and
    // the loop then ends.
    leaves.emplace_back(std::stoll(pages.substr(at, colon - at)), std::stoi(pages.substr(colon + 1, comma - colon - 1)));
    at = comma == std::string::npos ? pages.size() : comma + 1;
  }
  EXPECT_GE(leaves.size(), 3u);
  // With at least three leaves the middle one is neither the first nor the last; with six leaves,
  // index 3 is taken.
  return leaves.empty() ? std::pair<std::int64_t, int>{0, 0} : leaves[leaves.size() / 2];
}

TEST(HistoryFilesTest, AFileThatIsNotAHistoryOfOursIsRefusedAndLeftAsItIs) {
  // Three kinds of file sit at the history path: plain text, an SQLite database holding an unknown
  // table, and a directory. Each must raise NotHistory, leave the bytes as they were and produce
  // no damaged copy.
  const std::vector<std::pair<const char*, std::function<void(const fs::path&)>>> cases = {
      {"text", [](const fs::path& f) { WriteBytes(f, std::vector<std::uint8_t>(5000, 'x')); }},
      {"another program's database", [](const fs::path& f) { Sql(f, "CREATE TABLE notes (t TEXT); INSERT INTO notes VALUES ('x')"); }},
      {"a folder", [](const fs::path& f) { fs::create_directory(f); }},
  };
  for (const auto& [name, make] : cases) {
    SCOPED_TRACE(name);
    TempDir folder;
    const fs::path file = folder / "history.sqlite";
    make(file);
    // A directory has no bytes, so before stays empty and the byte comparison below is skipped.
    const auto before = fs::is_regular_file(file) ? ReadBytes(file) : std::vector<std::uint8_t>{};
    try {
      OpenSqliteHistory(file);
      ADD_FAILURE() << "opened";
    } catch (const HistoryError& error) {
      EXPECT_EQ(error.kind(), HistoryError::Kind::NotHistory) << error.what();
      EXPECT_NE(std::string(error.what()).find("оставлен как есть"), std::string::npos) << error.what();
    }
    if (fs::is_regular_file(file)) {
      EXPECT_EQ(ReadBytes(file), before);
    }
    EXPECT_TRUE(FilesWith(folder.path(), "damaged").empty());
  }
}

TEST(HistoryFilesTest, ASchemaVersionNoProgramOfOursWroteIsRefusedAndLeftAlone) {
  // Values that are negative, zero, beyond 32 bits, not numbers, too large, empty or padded. Every
  // one must be refused as NewerSchema with the file left untouched.
  for (const char* version : {"-1", "0", "2147483648", "-2147483648", "abc", "999", "", "1e3", " 1"}) {
    SCOPED_TRACE(std::string("version \"") + version + "\"");
    TempDir folder;
    const fs::path file = folder / "history.sqlite";
    Filled(file, 2);
    Sql(file, std::string("UPDATE meta SET value = '") + version + "' WHERE name = 'schema_version'");
    const auto before = ReadBytes(file);
    try {
      OpenSqliteHistory(file);
      ADD_FAILURE() << "opened";
    } catch (const HistoryError& error) {
      EXPECT_EQ(error.kind(), HistoryError::Kind::NewerSchema) << error.what();
      EXPECT_NE(std::string(error.what()).find("более новой версией программы"), std::string::npos) << error.what();
    }
    EXPECT_EQ(ReadBytes(file), before);
    EXPECT_TRUE(FilesWith(folder.path(), "damaged").empty());
  }
}

// Each way a history was found damaged; `kept` says which of the 200 entries must come through.
TEST(HistoryFilesTest, ADamagedHistoryIsSetAsideWithEveryReadableEntryAndTheNextRecordingsGoIn) {
  // 200 entries, each in its own transaction, give MiddleLeafOfEntries the three or more leaf
  // pages it needs.
  constexpr int kEntries = 200;
  struct Case {
    const char* name;
    // Spoils the closed file; returns how many entries cannot be read any more.
    std::function<int(const fs::path&)> spoil;
    bool damaged = true;  // SQLite finds it damaged; else it is used as it is, nothing hidden
  };
  const std::vector<Case> cases = {
      {"a leaf page of the entries overwritten",
       [](const fs::path& f) {
         const auto [page, cells] = MiddleLeafOfEntries(f);
         // Pages count from 1, so page p starts at (p - 1) × 4096 in this file's 4096-byte pages.
         // The whole page is overwritten, so all of its cells are lost.
         Overwrite(f, static_cast<std::uint64_t>(page - 1) * 4096, std::vector<std::uint8_t>(4096, 0x5A));
         return cells;
       }},
      {"8 bytes flipped in the root page of the entries",
       [](const fs::path& f) {
         const std::int64_t root = std::stoll(Query(f, "SELECT rootpage FROM sqlite_schema WHERE name = 'entries'"));
         // Eight bytes from offset 8 of the root page are overwritten with 0xFF.
         Overwrite(f, static_cast<std::uint64_t>(root - 1) * 4096 + 8, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
         return 0;  // every leaf below it is read from the pages
       }},
      {"8 bytes flipped in a leaf page's header",
       [](const fs::path& f) {
         const auto [page, cells] = MiddleLeafOfEntries(f);
         Overwrite(f, static_cast<std::uint64_t>(page - 1) * 4096, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
         return cells;
       }},
      {"one byte short",
       [](const fs::path& f) {
         // Dropping the last byte cuts into the last page. The case is marked not damaged, so the
         // file must be opened and used as it is.
         fs::resize_file(f, fs::file_size(f) - 1);
         return 1;  // the last entry's content ends there
       },
       false},
      {"cut to half its length",
       [](const fs::path& f) {
         // Half the pages are gone, so kEntries - unreadable is 0 and any number of kept entries,
         // even none, passes.
         fs::resize_file(f, fs::file_size(f) / 2);
         return kEntries;  // what the first half holds is kept
       }},
      {"an index's schema row missing",
       [](const fs::path& f) {
         // writable_schema allows the index's row to be deleted from sqlite_schema. This case
         // expects the file not to be set aside.
         Sql(f, "PRAGMA writable_schema = ON; DELETE FROM sqlite_schema WHERE name = 'entry_keys_by_code'");
         return 0;
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir folder;
    const fs::path file = folder / "history.sqlite";
    const std::vector<std::string> original = Filled(file, kEntries);
    // spoil runs on the closed file. The spoiled bytes are kept to compare with the copy set
    // aside.
    const int unreadable = c.spoil(file);
    const auto spoiled = ReadBytes(file);

    std::vector<std::string> notices;
    HistoryOpenOptions options;
    options.notice = [&](const std::string& text) { notices.push_back(text); };
    auto store = OpenLocalHistory(file, options);
    // MovedAside gives the path the damaged file went to, or an empty path if it stayed.
    const fs::path aside = store->MovedAside();
    ASSERT_EQ(aside.empty(), !c.damaged) << "set aside when, and only when, SQLite finds it damaged";
    if (c.damaged) {
      EXPECT_EQ(ReadBytes(aside), spoiled) << "kept as it was";
      ASSERT_FALSE(notices.empty());
      EXPECT_NE(notices[0].find("перенесено записей"), std::string::npos) << notices[0];
    }

    const std::vector<std::string> kept = IdsOf(store->List({}));
    const std::set<std::string> unique(kept.begin(), kept.end());
    EXPECT_EQ(unique.size(), kept.size());
    // Each kept id is listed once, comes from the original fill, and there are at least 200 minus
    // the unreadable count.
    EXPECT_GE(static_cast<int>(kept.size()), kEntries - unreadable);
    for (const std::string& id : kept) EXPECT_NE(std::find(original.begin(), original.end(), id), original.end());
    int whole = 0;
    for (const std::string& id : kept) {
      try {
        // An entry that lists may still fail as Damaged on Get. Only images read back at 2048
        // bytes count as whole.
        whole += store->Get(id).image.size() == 2048u;
      } catch (const HistoryError& error) {
        EXPECT_EQ(error.kind(), HistoryError::Kind::Damaged);
      }
    }
    EXPECT_GE(whole, kEntries - unreadable);

    // The recordings after the damage go into the new history.
    std::vector<std::string> fresh;
    // Five new entries with keys from 0x700000, so none clashes with the fill. After closing, a
    // plain open must list exactly the kept entries plus these five.
    for (int i = 0; i < 5; ++i) fresh.push_back(store->Add(ReadEntry("B", RecordWithKey(0x700000 + i, i), 9000 + i)));
    store.reset();
    const auto after = IdsOf(OpenSqliteHistory(file)->List({}));
    EXPECT_EQ(after.size(), kept.size() + 5);
    for (const std::string& id : fresh) EXPECT_NE(std::find(after.begin(), after.end(), id), after.end());
    if (!c.damaged) continue;
    // The new file at the original path must pass SQLite's own integrity check.
    EXPECT_EQ(Query(file, "PRAGMA integrity_check"), "ok");

    // The file set aside lists what it holds, read-only, and is not renamed again.
    HistoryOpenOptions reading;
    reading.readOnly = true;
    reading.mayMoveAside = false;
    EXPECT_EQ(OpenLocalHistory(aside, reading)->List({}).size(), kept.size());
    EXPECT_EQ(ReadBytes(aside), spoiled);
    EXPECT_EQ(FilesWith(folder.path(), "damaged").size(), 1u) << "set aside once";
  }
}

// While another holder keeps the lock, the damaged history is only read: writing fails as Damaged
// and nothing is set aside. Once the lock is released, the next open sets the file aside and takes
// new entries.
TEST(HistoryFilesTest, ADamagedHistoryAnotherProgramHasOpenIsReadAndSetAsideOnlyOnceItIsClosed) {
  TempDir folder;
  const fs::path file = folder / "history.sqlite";
  const auto original = Filled(file, 200);
  const auto [page, cells] = MiddleLeafOfEntries(file);
  {
    HistoryLock window(file, true);  // another program with the history open
    Overwrite(file, static_cast<std::uint64_t>(page - 1) * 4096, std::vector<std::uint8_t>(4096, 0x5A));
    auto store = OpenLocalHistory(file);
    EXPECT_TRUE(store->MovedAside().empty());
    EXPECT_EQ(store->List({}).size(), original.size() - static_cast<std::size_t>(cells)) << "what can be read is shown";
    try {
      store->Add(ReadEntry("B", RecordWithKey(1, 1), 5));
      ADD_FAILURE() << "recorded into a damaged file";
    } catch (const HistoryError& error) {
      EXPECT_EQ(error.kind(), HistoryError::Kind::Damaged) << error.what();
    }
    EXPECT_TRUE(FilesWith(folder.path(), "damaged").empty());
  }
  auto store = OpenLocalHistory(file);
  EXPECT_FALSE(store->MovedAside().empty());
  store->Add(ReadEntry("B", RecordWithKey(1, 1), 5));
  // The new file holds the readable entries carried over, 200 minus the lost leaf's cells, plus
  // the one added.
  EXPECT_EQ(store->List({}).size(), original.size() - static_cast<std::size_t>(cells) + 1);
}

// The store opens a healthy file and keeps it open. The next List after the damage still answers
// with the readable entries, sets the file aside and sends exactly one notice.
TEST(HistoryFilesTest, DamageFoundByALaterCallSetsTheHistoryAsideAndTheCallIsAnswered) {
  TempDir folder;
  const fs::path file = folder / "history.sqlite";
  const auto original = Filled(file, 200);
  const auto [page, cells] = MiddleLeafOfEntries(file);
  std::vector<std::string> notices;
  HistoryOpenOptions options;
  options.notice = [&](const std::string& text) { notices.push_back(text); };
  auto store = OpenLocalHistory(file, options);  // healthy when opened
  ASSERT_TRUE(store->MovedAside().empty());
  Overwrite(file, static_cast<std::uint64_t>(page - 1) * 4096, std::vector<std::uint8_t>(4096, 0x5A));
  Sql(file, "INSERT INTO meta (name, value) VALUES ('touched', 'yes')");  // the store reads the file again
  EXPECT_EQ(store->List({}).size(), original.size() - static_cast<std::size_t>(cells));
  EXPECT_FALSE(store->MovedAside().empty());
  ASSERT_EQ(notices.size(), 1u);
  store->Add(ReadEntry("B", RecordWithKey(1, 1), 5));
  // A separate open shows that the Add went into the new file at the original path.
  EXPECT_EQ(OpenSqliteHistory(file)->List({}).size(), original.size() - static_cast<std::size_t>(cells) + 1);
}

// Other programs as forked processes (POSIX).
#ifndef _WIN32
// A tool's life: open, one entry or one label, close.
void ToolProcess(const fs::path& file, int child, int rounds) {
  // Each round opens, adds and closes, then opens again only to set the label, so every tool keeps
  // opening the file while the others write.
  for (int i = 0; i < rounds; ++i) {
    std::string id;
    {
      auto store = OpenSqliteHistory(file);
      id = store->Add(ReadEntry("tool " + std::to_string(child), RecordWithKey(std::uint32_t(child * 1000 + i), i % 100), 0));
    }
    OpenSqliteHistory(file)->SetLabel(id, "tool " + std::to_string(child) + " entry " + std::to_string(i));
  }
}
// Eight forked tools each add and label 30 entries while this process keeps one store open, adding
// and listing all the while. Nothing may be lost, damaged or set aside.
TEST(HistoryFilesTest, ManyProgramsOnOneHistoryLoseNothingAndMoveNothingAside) {
  constexpr int kTools = 8, kRounds = 30;
  TempDir folder;
  const fs::path file = folder / "history.sqlite";
  auto window = OpenSqliteHistory(file);  // open all along, recording as the tools run
  std::vector<pid_t> tools;
  for (int c = 0; c < kTools; ++c) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int status = 0;
      try {
        ToolProcess(file, c, kRounds);
      } catch (const std::exception& error) {
        std::fprintf(stderr, "tool %d: %s\n", c, error.what());
        status = 1;
      }
      // In the child, an exception is printed and becomes exit status 1. _exit leaves without
      // running the exit handlers inherited through fork.
      _exit(status);
    }
    tools.push_back(pid);
  }
  int windowEntries = 0, running = kTools;
  // The window adds and lists at least once per pass, so it goes on writing until the last tool
  // has exited.
  while (running > 0) {
    window->Add(ReadEntry("window", RecordWithKey(std::uint32_t(0x500000 + windowEntries), 1), 0));
    ++windowEntries;
    window->List({});  // its history window lists them meanwhile
    for (pid_t& pid : tools) {
      int status = 0;
      // WNOHANG polls without blocking. A reaped pid is set to 0 so that it is never waited for
      // twice.
      if (pid > 0 && waitpid(pid, &status, WNOHANG) == pid) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        pid = 0;
        --running;
      }
    }
  }
  // The window sees every tool's entry and label while still open.
  const std::vector<Entry> all = window->List({});
  // Every tool entry plus every window entry: 8 × 30 = 240, plus windowEntries.
  EXPECT_EQ(all.size(), static_cast<std::size_t>(kTools * kRounds + windowEntries));
  std::set<std::string> labels;
  for (const Entry& e : all) labels.insert(e.label);
  for (int c = 0; c < kTools; ++c)
    for (int i = 0; i < kRounds; ++i)
      EXPECT_TRUE(labels.contains("tool " + std::to_string(c) + " entry " + std::to_string(i))) << c << " " << i;
  EXPECT_EQ(Query(file, "PRAGMA integrity_check"), "ok");
  EXPECT_TRUE(FilesWith(folder.path(), "damaged").empty());
}

TEST(HistoryFilesTest, ProgramsOpeningWhileAnotherCheckpointsNeverSetTheHistoryAside) {
  TempDir folder;
  const fs::path file = folder / "history.sqlite";
  Filled(file, 1);
  int pipeFds[2];
  // The pipe tells the writer when to stop; the parent writes one byte once its opens are done.
  ASSERT_EQ(pipe(pipeFds), 0);
  const pid_t writer = fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    close(pipeFds[1]);
    // Non-blocking, so read returns -1 while no byte has arrived and the loop keeps cycling.
    fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
    int status = 0, cycles = 0;
    try {
      auto store = OpenSqliteHistory(file);
      sqlite3* db = nullptr;
      // A second connection on the same file for the raw scratch writes. The busy timeout lets it
      // wait up to 5 seconds for locks instead of failing at once.
      sqlite3_open(file.c_str(), &db);
      sqlite3_busy_timeout(db, 5000);
      sqlite3_exec(db, "CREATE TABLE IF NOT EXISTS scratch (b BLOB)", nullptr, nullptr, nullptr);
      char stop = 0;
      // About 2 MB into the log, a checkpoint that writes page 1 and grows the file, then the
      // file shrunk again, over and over; an entry each time.
      while (read(pipeFds[0], &stop, 1) < 0) {
        sqlite3_exec(db, "WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 250) "
                         "INSERT INTO scratch SELECT randomblob(8192) FROM n", nullptr, nullptr,
                     nullptr);
        sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
        store->Add(ReadEntry("cycle", RecordWithKey(1, 1), 0));
        ++cycles;
        sqlite3_exec(db, "DELETE FROM scratch; VACUUM; PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
      }
      sqlite3_close(db);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "writer: %s\n", error.what());
      status = 1;
    }
    // The exit status carries the cycle count as 100 + cycles, capped at 100 cycles to fit the
    // 8-bit status; 1 means failure.
    _exit(status == 0 ? std::min(cycles, 100) + 100 : 1);
  }
  close(pipeFds[0]);
  // A thousand opens, each while the writer may be in the middle of a checkpoint. None may set the
  // file aside, and each must list the newest entry.
  for (int i = 0; i < 1000; ++i) {
    fs::path aside;
    auto store = OpenSqliteHistory(file, &aside);
    ASSERT_TRUE(aside.empty()) << "open " << i << " set a live history aside";
    ListFilter newest;
    newest.limit = 1;
    ASSERT_EQ(store->List(newest).size(), 1u) << "open " << i;
  }
  ASSERT_EQ(write(pipeFds[1], "x", 1), 1);
  close(pipeFds[1]);
  int status = 0;
  ASSERT_EQ(waitpid(writer, &status, 0), writer);
  // A status above 100 means the writer finished at least one cycle.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) > 100) << "the writer failed or never checkpointed";
  const std::size_t cycles = static_cast<std::size_t>(WEXITSTATUS(status) - 100);
  // Filled's one entry plus one per cycle. The check is "at least" because the count in the status
  // is capped at 100.
  EXPECT_GE(OpenSqliteHistory(file)->List({}).size(), 1 + cycles) << "every entry of the writer is there";
  EXPECT_TRUE(FilesWith(folder.path(), "damaged").empty());
}
#endif

// An image_size of -1, 10^12 or 11121 in a row must make Get fail as Damaged for that entry. The
// row must still list, and the other entry must still read its 2048 bytes.
TEST(HistoryFilesTest, SizesInARowBeyondAnyChipAreDamageNotACrash) {
  for (const char* size : {"-1", "1000000000000", "11121"}) {
    SCOPED_TRACE(size);
    TempDir folder;
    const fs::path file = folder / "history.sqlite";
    const auto ids = Filled(file, 2);
    Sql(file, std::string("UPDATE entries SET image_size = ") + size + " WHERE id = '" + ids[0] + "'");
    auto store = OpenSqliteHistory(file);
    EXPECT_EQ(store->List({}).size(), 2u);
    try {
      store->Get(ids[0]);
      ADD_FAILURE() << "read";
    } catch (const HistoryError& error) {
      EXPECT_EQ(error.kind(), HistoryError::Kind::Damaged) << error.what();
    }
    EXPECT_EQ(store->Get(ids[1]).image.size(), 2048u);
  }
  // Asking for the largest size_t as the decompressed size must fail and test false.
  EXPECT_FALSE(DecompressBlob(CompressBlob(std::vector<std::uint8_t>(16)), std::size_t(-1)));
}

// File rights, symbolic links and path limits as POSIX has them.
#ifndef _WIN32
TEST(HistoryFilesTest, TheHistoryIsPrivateToItsOwnerAlsoWhenItWasNot) {
  // A umask of 022 fixes the default for new files, so the owner-only modes checked below come
  // from the store. The old mask is restored at the end.
  const mode_t mask = umask(022);
  TempDir home;
  const fs::path folder = home / "kesta-px";
  const fs::path file = folder / "history.sqlite";
  std::vector<std::string> notices;
  HistoryOpenOptions options;
  // With privateFolder, the checks below expect the folder at owner_all, and the file and its -wal
  // and -shm parts at owner read and write only.
  options.privateFolder = true;
  options.notice = [&](const std::string& text) { notices.push_back(text); };
  const auto modeOf = [](const fs::path& p) { return fs::status(p).permissions() & fs::perms::all; };
  constexpr fs::perms kFile = fs::perms::owner_read | fs::perms::owner_write;
  {
    auto store = OpenLocalHistory(file, options);
    store->Add(ReadEntry("A", RecordWithKey(1, 1), 5));
    EXPECT_EQ(modeOf(folder), fs::perms::owner_all);
    for (const char* suffix : {"", "-wal", "-shm"}) {
      fs::path part = file;
      part += suffix;
      ASSERT_TRUE(fs::exists(part)) << part;
      EXPECT_EQ(modeOf(part), kFile) << part;
    }
  }
  EXPECT_TRUE(notices.empty()) << "made private, nothing to tell";
  // An existing one that others could read is narrowed, and said so once.
  fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                              fs::perms::others_exec);
  fs::permissions(file, kFile | fs::perms::group_read | fs::perms::others_read);
  // The first reopen narrows both folder and file and gives two notices. The second finds them
  // private already and adds none.
  OpenLocalHistory(file, options);
  EXPECT_EQ(modeOf(folder), fs::perms::owner_all);
  EXPECT_EQ(modeOf(file), kFile);
  EXPECT_EQ(notices.size(), 2u) << "the folder and the file";
  OpenLocalHistory(file, options);
  EXPECT_EQ(notices.size(), 2u);
  umask(mask);
}

TEST(HistoryFilesTest, AnUnusablePathIsAMessageNotACrash) {
  TempDir folder;
  // Two links pointing at each other make a loop that path resolution cannot finish.
  fs::create_symlink(folder / "loop-b", folder / "loop-a");
  fs::create_symlink(folder / "loop-a", folder / "loop-b");
  const std::vector<std::pair<fs::path, const char*>> cases = {
      {folder / "loop-a" / "history.sqlite", "петля"},
      {folder / (std::string(300, 'x') + ".sqlite"), "слишком длинное имя"},
      {fs::path(), "нет ни HOME, ни XDG_DATA_HOME"},
  };
  for (const auto& [path, reason] : cases) {
    SCOPED_TRACE(path.string().substr(0, 80));
    // Each path is tried writable and then read-only. Each attempt must throw a HistoryError whose
    // text holds that case's reason.
    for (const bool readOnly : {false, true}) {
      HistoryOpenOptions options;
      options.readOnly = readOnly;
      try {
        OpenLocalHistory(path, options);
        ADD_FAILURE() << "opened";
      } catch (const HistoryError& error) {
        EXPECT_NE(std::string(error.what()).find(reason), std::string::npos) << error.what();
      }
    }
  }
}
#endif

// Search folds case in both alphabets, treats ё as е, matches the port as well as the label, takes
// % literally, and follows label changes.
TEST(HistoryFilesTest, SearchIgnoresCaseInCyrillicAndLatinAndTakesYoAsYe) {
  TempDir folder;
  auto store = OpenSqliteHistory(folder / "history.sqlite");
  Entry lenina = ReadEntry("ул. Ленина 5", RecordWithKey(1, 1), 10);
  Entry yolki = ReadEntry("Ёлочная 3", RecordWithKey(2, 2), 20);
  // An empty label, so "ttyusb7" can only match through the port.
  Entry port = ReadEntry("", RecordWithKey(3, 3), 30);
  port.port = "/dev/ttyUSB7";
  const std::string lid = store->Add(lenina), yid = store->Add(yolki), pid = store->Add(port);
  const auto found = [&](const std::string& text) {
    ListFilter filter;
    filter.search = text;
    return IdsOf(store->List(filter));
  };
  EXPECT_EQ(found("ленина"), std::vector<std::string>{lid});
  EXPECT_EQ(found("ЛЕНИНА 5"), std::vector<std::string>{lid});
  EXPECT_EQ(found("елочная"), std::vector<std::string>{yid});
  EXPECT_EQ(found("ёЛОЧ"), std::vector<std::string>{yid});
  EXPECT_EQ(found("ttyusb7"), std::vector<std::string>{pid});
  EXPECT_TRUE(found("ленина 6").empty());
  EXPECT_TRUE(found("%").empty()) << "a wildcard typed is a character";
  // A label changed later is found by its new text only.
  store->SetLabel(lid, "пр. Мира 1");
  EXPECT_TRUE(found("ленина").empty());
  EXPECT_EQ(found("МИРА"), std::vector<std::string>{lid});
}

// Version 1 lacks search_text and the unsent tables. A read-only open must still search it and
// leave version 1 in place. A writable open must raise the version to kHistorySchemaVersion and
// still find the same entry.
TEST(HistoryFilesTest, AHistoryOfTheFirstVersionIsSearchedAndBroughtUpToDate) {
  TempDir folder;
  const fs::path file = folder / "history.sqlite";
  const auto ids = Filled(file, 3);
  Sql(file, "UPDATE entries SET label = 'ул. Ленина 5' WHERE id = '" + ids[1] + "'");
  // As the first version left it: no search text, no queue.
  Sql(file, "ALTER TABLE entries DROP COLUMN search_text; DROP TABLE unsent_entries; DROP TABLE unsent_labels; "
            "UPDATE meta SET value = '1' WHERE name = 'schema_version'");
  ListFilter filter;
  filter.search = "ЛЕНИНА";
  HistoryOpenOptions reading;
  reading.readOnly = true;
  EXPECT_EQ(IdsOf(OpenLocalHistory(file, reading)->List(filter)), std::vector<std::string>{ids[1]}) << "read as it is";
  EXPECT_EQ(Query(file, "SELECT value FROM meta WHERE name = 'schema_version'"), "1") << "and left as it is";
  EXPECT_EQ(IdsOf(OpenSqliteHistory(file)->List(filter)), std::vector<std::string>{ids[1]});
  EXPECT_EQ(Query(file, "SELECT value FROM meta WHERE name = 'schema_version'"), std::to_string(kHistorySchemaVersion));
}

// QueueForServer(true) puts new entries and labels into the unsent tables. After the refused
// columns are dropped and the version is set to 2, a read-only open still counts three waiting. A
// writable open upgrades the file and then records refusals with their reasons.
TEST(HistoryFilesTest, WhatWaitedInAHistoryOfTheSecondVersionStillWaitsAndARefusalKeepsItsReason) {
  TempDir folder;
  const fs::path file = folder / "history.sqlite";
  std::vector<std::string> ids;
  {
    auto queued = OpenLocalHistory(file);
    queued->QueueForServer(true);
    for (int i = 0; i < 3; ++i) ids.push_back(queued->Add(ReadEntry("A", RecordWithKey(std::uint32_t(i), i), 1000 + i)));
    queued->SetLabel(ids[2], "Б");
  }
  // As the second version left it: the queue without the refusals' reasons.
  Sql(file, "ALTER TABLE unsent_entries DROP COLUMN refused; ALTER TABLE unsent_labels DROP COLUMN refused; "
            "UPDATE meta SET value = '2' WHERE name = 'schema_version'");
  HistoryOpenOptions reading;
  reading.readOnly = true;
  EXPECT_EQ(OpenLocalHistory(file, reading)->WaitingCount(), 3u) << "read as it is";
  EXPECT_EQ(Query(file, "SELECT value FROM meta WHERE name = 'schema_version'"), "2");

  auto store = OpenLocalHistory(file);
  EXPECT_EQ(Query(file, "SELECT value FROM meta WHERE name = 'schema_version'"), std::to_string(kHistorySchemaVersion));
  EXPECT_EQ(store->WaitingCount(), 3u);
  store->EntryRefused(ids[0], "не UTF-8");
  // The only waiting label is the one set on ids[2]. Refusing it takes it out of WaitingLabels.
  store->LabelRefused(store->WaitingLabels().at(0).seq, "отказ");
  // One entry and one label refused: waiting falls from 3 to 2, and refused counts both.
  EXPECT_EQ(store->WaitingCount(), 2u);
  EXPECT_EQ(store->RefusedCount(), 2u);
  EXPECT_TRUE(store->WaitingLabels().empty());
  ASSERT_EQ(store->RefusedEntries().size(), 1u);
  EXPECT_EQ(store->RefusedEntries()[0].id, ids[0]);
  EXPECT_EQ(store->RefusedEntries()[0].refused, "не UTF-8");
  EXPECT_EQ(store->RefusedLabels().at(0).refused, "отказ");
  // A label put right takes the entry back into the queue.
  store->SetLabel(ids[0], "В");
  EXPECT_EQ(store->WaitingCount(), 3u);
  EXPECT_EQ(store->RefusedCount(), 1u);
}

}  // namespace
}  // namespace kesta::history
