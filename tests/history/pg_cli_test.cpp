// The tool's chip commands against the virtual adapter, recording into the team's history on a
// real PostgreSQL server, as technicians on two laptops would call them.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>

#include <fstream>
#include <sstream>

#include "document/document.h"
#include "history/chip_entries.h"
#include "history/server_address.h"
#include "history/synced_history_store.h"
#include "keydb/encodings.h"
#include "pg_support.h"
#include "sim/sim_process.h"
#include "tcp_relay.h"

extern char** environ;

namespace kesta::history::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using sim::testing::SimProcess;

struct Outcome {
  int exit = -1;
  std::string out;
  std::string err;
};

std::string Slurp(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// kesta-px-cli under way, its output going to files of `folder`.
struct RunningCli {
  pid_t pid = -1;
  fs::path out, err;
};

// Starts kesta-px-cli with `historyUri` in KESTA_PX_HISTORY and its data folder in `folder`;
// `locale`: the terminal's settings (LC_ALL=..., LOCPATH=...) in place of the test's.
RunningCli StartCli(const TempFolder& folder, const std::string& historyUri, std::vector<std::string> arguments,
                    const std::vector<std::string>& locale = {}) {
  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e) {
    const std::string_view v = *e;
    const bool replaced = v.starts_with("KESTA_PX_HISTORY=") || v.starts_with("XDG_DATA_HOME=") ||
                          (!locale.empty() && (v.starts_with("LC_") || v.starts_with("LANG")));
    if (!replaced) environment.emplace_back(v);
  }
  environment.insert(environment.end(), locale.begin(), locale.end());
  environment.push_back("KESTA_PX_HISTORY=" + historyUri);
  environment.push_back("XDG_DATA_HOME=" + (folder.path / "data").string());
  arguments.insert(arguments.begin(), KESTA_CLI);
  std::vector<char*> argv, envp;
  for (auto& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  RunningCli running{-1, folder.path / "out.txt", folder.path / "err.txt"};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, running.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, running.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (posix_spawn(&running.pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) running.pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return running;
}

// Waits for it to end.
Outcome Finish(const RunningCli& running) {
  Outcome result;
  if (running.pid > 0) {
    int status = 0;
    waitpid(running.pid, &status, 0);
    result.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  result.out = Slurp(running.out);
  result.err = Slurp(running.err);
  return result;
}

Outcome RunCli(const TempFolder& folder, const std::string& historyUri, std::vector<std::string> arguments,
               const std::vector<std::string>& locale = {}) {
  return Finish(StartCli(folder, historyUri, std::move(arguments), locale));
}

constexpr std::uint32_t kKey = 0x0A0B0C;

// A 24C16 of a FIM-72 entrance with the key 0A 0B 0C in apartment 57.
fs::path ChipWithKeyIn57(const TempFolder& folder) {
  Document doc;
  doc.selection.type = IntercomType::Fim72;
  NewDocument(doc);
  doc.db.KeyTable[static_cast<std::size_t>(SlotOf(57))] = 0xFF000000u | kKey;
  const Image image = StoreSelectedImage(doc);
  const fs::path path = folder.path / "chip.bin";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()),
                                              static_cast<std::streamsize>(image.size()));
  return path;
}

TEST(PgHistoryTool, AReadOnOneLaptopIsFoundByFindKeyOnAnother) {
  KESTA_REQUIRE_SERVER();
  const std::string uri = Server().Uri(Server().CreateDatabase("tool_shared"));
  TempFolder laptopA, laptopB;
  SimProcess sim({"--chip", "24c16", "--image", ChipWithKeyIn57(laptopA).string(), "--fast"});
  ASSERT_TRUE(sim.Started());
  const Outcome read = RunCli(laptopA, uri,
                              {"read", "--port", sim.Device(), "--chip", "24c16", "--type", "0",
                               (laptopA.path / "read.kst").string(), "--label", "Ленина 5/2", "--history",
                               (laptopA.path / "a.sqlite").string()});
  ASSERT_EQ(read.exit, 0) << read.err;
  EXPECT_THAT(read.err, Not(HasSubstr("не отправлено")));

  const Outcome found = RunCli(laptopB, uri,
                               {"history", "find-key", "0A 0B 0C", "--history", (laptopB.path / "b.sqlite").string()});
  ASSERT_EQ(found.exit, 0) << found.err;
  EXPECT_THAT(found.out, HasSubstr("Ленина 5/2"));
  EXPECT_THAT(found.out, HasSubstr("кв. 57"));
  const Outcome listed = RunCli(laptopB, uri, {"history", "list", "--json"});  // B's default file
  EXPECT_EQ(listed.exit, 0) << listed.err;
  EXPECT_THAT(listed.out, HasSubstr("\"label\": \"Ленина 5/2\""));
  EXPECT_THAT(listed.out, HasSubstr("\"operation\": \"read\""));
  EXPECT_FALSE(fs::exists(laptopB.path / "b.sqlite") && fs::file_size(laptopB.path / "b.sqlite") == 0);
}

TEST(PgHistoryTool, AReadWhileTheServerIsDownWaitsAndArrivesAtTheNextCommand) {
  KESTA_REQUIRE_SERVER();
  RestartAtEnd restart;
  const std::string db = Server().CreateDatabase("tool_offline");
  const std::string uri = Server().Uri(db);
  TempFolder laptop, other;
  SimProcess sim({"--chip", "24c16", "--image", ChipWithKeyIn57(laptop).string(), "--fast"});
  ASSERT_TRUE(sim.Started());
  ASSERT_TRUE(Server().Stop());
  const Outcome read = RunCli(laptop, uri,
                              {"read", "--port", sim.Device(), "--chip", "24c16", "--type", "0",
                               (laptop.path / "read.kst").string(), "--label", "Ленина 5/2"});
  EXPECT_EQ(read.exit, 0) << read.err;
  EXPECT_TRUE(fs::exists(laptop.path / "read.kst"));
  EXPECT_THAT(read.err, HasSubstr("История: 1 запись не отправлена"));
  EXPECT_THAT(read.err, Not(HasSubstr(PgTestServer::kPassword)));

  ASSERT_TRUE(Server().Start());
  const Outcome listed = RunCli(laptop, uri, {"history", "list", "--json"});
  EXPECT_EQ(listed.exit, 0) << listed.err;
  EXPECT_THAT(listed.out, HasSubstr("\"label\": \"Ленина 5/2\""));
  EXPECT_EQ(listed.err, "");
  EXPECT_EQ(Server().Value(db, "SELECT count(*) FROM entries WHERE label = 'Ленина 5/2'"), "1");
  // It is the server's: a laptop that never saw it lists it too.
  const Outcome elsewhere = RunCli(other, uri, {"history", "list", "--json"});
  EXPECT_THAT(elsewhere.out, HasSubstr("\"label\": \"Ленина 5/2\""));
}

TEST(PgHistoryTool, AWrongPasswordOrAnUnreachableServerNeverFailsTheRead) {
  KESTA_REQUIRE_SERVER();
  const std::string db = Server().CreateDatabase("tool_refused");
  struct Case {
    std::string uri;
    std::string password;
    std::string said;
  };
  const std::vector<Case> cases = {
      {Server().Uri(db, PgTestServer::kUser, "Неверный-пароль"), "Неверный-пароль", "password authentication failed"},
      {"postgresql://kesta:Секрет-2@127.0.0.1:1/kesta", "Секрет-2", "127.0.0.1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    TempFolder laptop;
    SimProcess sim({"--chip", "24c16", "--image", ChipWithKeyIn57(laptop).string(), "--fast"});
    ASSERT_TRUE(sim.Started());
    const Outcome read = RunCli(laptop, c.uri,
                                {"read", "--port", sim.Device(), "--chip", "24c16", "--type", "0",
                                 (laptop.path / "read.kst").string(), "--label", "Ленина 5/2"});
    EXPECT_EQ(read.exit, 0) << read.err;
    EXPECT_TRUE(fs::exists(laptop.path / "read.kst"));
    EXPECT_THAT(read.err, HasSubstr("сервер истории"));
    EXPECT_THAT(read.err, HasSubstr(c.said));
    EXPECT_THAT(read.err, HasSubstr("История: 1 запись не отправлена"));
    EXPECT_THAT(read.err, Not(HasSubstr(c.password)));
    // Recorded on this computer all the same.
    const Outcome listed = RunCli(laptop, "", {"history", "list", "--json"});
    EXPECT_THAT(listed.out, HasSubstr("\"label\": \"Ленина 5/2\""));
  }
}

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

std::vector<std::string> ReadArguments(const SimProcess& sim, const TempFolder& laptop) {
  return {"read", "--port", sim.Device(), "--chip", "24c16", "--type", "0", (laptop.path / "read.kst").string(),
          "--label", "Ленина 5/2"};
}

// A read through the virtual adapter whose history server sits behind a relay, and the path
// dying while the chip is read: the entry's sending is what never returns. Start() returns once
// the relay holds the entry's INSERT.
struct ReadOnADyingPath {
  explicit ReadOnADyingPath(const std::string& db)
      : relay(Server().SocketPath()),
        uri(Server().TcpUri("127.0.0.1:" + std::to_string(relay.Port()), db)),
        sim({"--chip", "24c16", "--image", ChipWithKeyIn57(laptop).string(), "--fast"}) {}
  bool Start() {
    if (!relay.Listening() || !sim.Started()) return false;
    relay.FreezeWhenSent("INSERT INTO entries");
    running = StartCli(laptop, uri, ReadArguments(sim, laptop));
    return relay.WaitFrozen(60);
  }

  kesta::testing::TcpRelay relay;
  std::string uri;
  TempFolder laptop;
  SimProcess sim;
  RunningCli running;
};

TEST(PgHistoryTool, OnAPathThatDiesAReadAndTheListingEndWithinTheirDeadlines) {
  KESTA_REQUIRE_SERVER();
  const std::string db = Server().CreateDatabase("tool_silent_path");
  ReadOnADyingPath path(db);
  ASSERT_TRUE(path.Start());
  auto& [relay, uri, laptop, sim, running] = path;
  const std::string shown = "postgresql://kesta_admin@127.0.0.1:" + std::to_string(relay.Port()) + "/" + db;
  const Clock::time_point frozen = Clock::now();
  const Outcome read = Finish(running);
  EXPECT_LT(SecondsSince(frozen), 15.0);
  EXPECT_EQ(read.exit, 0) << read.err;
  EXPECT_TRUE(fs::exists(laptop.path / "read.kst"));
  EXPECT_THAT(read.err, HasSubstr("сервер истории " + shown + ": нет ответа за 10 с"));
  EXPECT_THAT(read.err, HasSubstr("История: 1 запись не отправлена"));

  struct Listing {
    const char* when;
    std::string freezeOn;  // empty: frozen before it connects
  };
  for (const Listing& listing : {Listing{"at the listing's statement", "FROM entries"}, Listing{"from the start", ""}}) {
    SCOPED_TRACE(listing.when);
    relay.Resume();
    if (listing.freezeOn.empty())
      relay.Freeze();
    else
      relay.FreezeWhenSent(listing.freezeOn);
    const Clock::time_point start = Clock::now();
    const Outcome listed = RunCli(laptop, uri, {"history", "list"});
    EXPECT_LT(SecondsSince(start), 15.0);
    EXPECT_EQ(listed.exit, 0) << listed.err;
    EXPECT_THAT(listed.out, HasSubstr("Ленина 5/2"));  // this computer's own
    EXPECT_THAT(listed.err, HasSubstr(shown));
    EXPECT_THAT(listed.err, Not(HasSubstr(PgTestServer::kPassword)));
  }
  // The first listing's start sent the waiting entry before the path died again.
  EXPECT_EQ(Server().Value(db, "SELECT count(*) FROM entries WHERE label = 'Ленина 5/2'"), "1");
}

TEST(PgHistoryTool, CtrlCOrSigtermWhileTheServerIsAwaitedAfterATransferEndsTheToolWithTheReadsResult) {
  KESTA_REQUIRE_SERVER();
  const std::string db = Server().CreateDatabase("tool_interrupted");
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    ReadOnADyingPath path(db);
    ASSERT_TRUE(path.Start());
    const RunningCli& running = path.running;
    const TempFolder& laptop = path.laptop;
    const Clock::time_point interrupted = Clock::now();
    ASSERT_EQ(kill(running.pid, signal), 0);
    const Outcome read = Finish(running);
    EXPECT_LT(SecondsSince(interrupted), 5.0);  // cut, well before the statement's 10 s
    EXPECT_EQ(read.exit, 0) << read.err;        // the read's result stands
    EXPECT_TRUE(fs::exists(laptop.path / "read.kst"));
    EXPECT_THAT(read.err, HasSubstr("ожидание прервано"));
    EXPECT_THAT(read.err, HasSubstr("История: 1 запись не отправлена"));
    // It waited here, and goes with the next command that reaches the server.
    const Outcome next = RunCli(laptop, Server().Uri(db), {"history", "list"});
    EXPECT_EQ(next.exit, 0) << next.err;
  }
  EXPECT_EQ(Server().Value(db, "SELECT count(*) FROM entries WHERE label = 'Ленина 5/2'"), "2");
}

TEST(PgHistoryTool, APasswordInAServerAddressThatDoesNotParseIsShownNowhere) {
  KESTA_REQUIRE_SERVER();
  struct Case {
    std::string uri;
    std::string secret;
  };
  const std::vector<Case> cases = {
      {"postgresql://ivanov:50%off@127.0.0.1:55434/kesta", "50%off"},
      {"postgresql://ivanov:Zz%00-SeCrEt@127.0.0.1:55434/kesta", "SeCrEt"},
      {"postgresql://ivanov:p@ssZx9-SeCrEt-Pw@127.0.0.1:55434/kesta", "SeCrEt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri);
    TempFolder laptop;
    SimProcess sim({"--chip", "24c16", "--image", ChipWithKeyIn57(laptop).string(), "--fast"});
    ASSERT_TRUE(sim.Started());
    const Outcome read = RunCli(laptop, c.uri, ReadArguments(sim, laptop));
    EXPECT_EQ(read.exit, 0) << read.err;
    EXPECT_THAT(read.err, HasSubstr("адрес сервера истории задан неверно"));
    const Outcome listed = RunCli(laptop, c.uri, {"history", "list", "--json"});
    EXPECT_THAT(listed.out, HasSubstr("Ленина 5/2"));
    for (const Outcome& o : {read, listed}) {
      EXPECT_THAT(o.out + o.err, Not(HasSubstr(c.secret)));
      EXPECT_THAT(o.err, Not(HasSubstr("invalid")));  // libpq's own words about the URI
    }
    // Nor in what this computer keeps (the entries' messages among it).
    for (const auto& file : fs::recursive_directory_iterator(laptop.path / "data")) {
      if (file.is_regular_file()) {
        EXPECT_THAT(Slurp(file.path()), Not(HasSubstr(c.secret))) << file.path();
      }
    }
  }
}

TEST(PgHistoryTool, TheServersWarningsArePrintedAsTheToolsOwnMessages) {
  KESTA_REQUIRE_SERVER();
  const std::string db = Server().CreateDatabase("tool_warned");
  const std::string uri = Server().Uri(db);
  TempFolder laptop;
  SimProcess sim({"--chip", "24c16", "--image", ChipWithKeyIn57(laptop).string(), "--fast"});
  ASSERT_TRUE(sim.Started());
  ASSERT_EQ(RunCli(laptop, uri, ReadArguments(sim, laptop)).exit, 0);
  ASSERT_EQ(Server().Exec(db, "CREATE FUNCTION warn() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                              "RAISE WARNING 'label changes are audited'; RETURN NULL; END $$; "
                              "CREATE TRIGGER warn AFTER INSERT ON label_changes FOR EACH ROW EXECUTE FUNCTION warn()"),
            "");
  const std::string id = Server().Value(db, "SELECT id FROM entries");
  const Outcome labelled = RunCli(laptop, uri, {"history", "label", id.substr(0, 12), "Мира 3"});
  EXPECT_EQ(labelled.exit, 0) << labelled.err;
  EXPECT_THAT(labelled.err, HasSubstr("kesta-px-cli: сервер истории " + ServerDisplayName(uri) +
                                      ": предупреждение сервера\nkesta-px-cli:   WARNING: label changes are audited\n"));
  std::istringstream lines(labelled.err);
  for (std::string line; std::getline(lines, line);) EXPECT_TRUE(line.starts_with("kesta-px-cli: ")) << line;
}

// "Ул. Ленина 5" as a CP1251 terminal types it.
const std::string kCp1251Label = "\xD3\xEB. \xCB\xE5\xED\xE8\xED\xE0 5";

// A terminal in CP1251: the locale made in `folder` (none where localedef cannot make it).
std::vector<std::string> Cp1251Terminal(const TempFolder& folder) {
  const fs::path locales = folder.path / "locales";
  fs::create_directory(locales);
  const std::string command =
      "localedef -i ru_RU -f CP1251 " + (locales / "ru_RU.CP1251").string() + " > /dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return {};
  return {"LOCPATH=" + locales.string(), "LC_ALL=ru_RU.CP1251"};
}

std::vector<std::string> ReadArguments(const SimProcess& sim, const TempFolder& laptop, const std::string& output) {
  return {"read", "--port", sim.Device(), "--chip", "24c16", "--type", "0", (laptop.path / output).string()};
}

TEST(PgHistoryTool, ALabelTypedInTheTerminalsEncodingArrivesAsTextAndTheNextReadToo) {
  KESTA_REQUIRE_SERVER();
  TempFolder locales;
  const std::string r = "\xEF\xBF\xBD";  // U+FFFD
  struct Case {
    std::string name;
    std::vector<std::string> terminal;
    std::string arrives;
    bool warned;
  };
  std::vector<Case> cases = {
      // Bytes that are not text in the terminal's encoding: replaced, and said so.
      {"utf8", {"LC_ALL=C.UTF-8"}, r + r + ". " + r + r + r + r + r + r + " 5", true},
  };
  if (const auto cp1251 = Cp1251Terminal(locales); !cp1251.empty())
    cases.push_back({"cp1251", cp1251, "Ул. Ленина 5", false});
  else
    ADD_FAILURE() << "localedef could not make a CP1251 locale";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string db = Server().CreateDatabase("tool_terminal_" + c.name);
    const std::string uri = Server().Uri(db);
    TempFolder laptop;
    SimProcess sim({"--chip", "24c16", "--image", ChipWithKeyIn57(laptop).string(), "--fast"});
    ASSERT_TRUE(sim.Started());
    auto labelled = ReadArguments(sim, laptop, "a.kst");
    labelled.insert(labelled.end(), {"--label", kCp1251Label});
    const Outcome first = RunCli(laptop, uri, labelled, c.terminal);
    EXPECT_EQ(first.exit, 0) << first.err;
    EXPECT_EQ(first.err.find("кодировке терминала") != std::string::npos, c.warned) << first.err;
    const Outcome next = RunCli(laptop, uri, ReadArguments(sim, laptop, "b.kst"), c.terminal);
    EXPECT_EQ(next.exit, 0) << next.err;
    EXPECT_EQ(Server().Value(db, "SELECT count(*) FROM entries"), "2") << next.err;
    EXPECT_EQ(Server().Value(db, "SELECT label FROM entries WHERE file_path LIKE '%a.kst'"), c.arrives);
  }
}

TEST(PgHistoryTool, AnEntryTheServerCannotTakeIsListedWithItsReasonAndTheNextReadArrives) {
  KESTA_REQUIRE_SERVER();
  const std::string db = Server().CreateDatabase("tool_unsent");
  const std::string uri = Server().Uri(db);
  TempFolder laptop;
  // Queued by an earlier program as the terminal typed it.
  const fs::path file = laptop.path / "data" / "kesta-px" / "history.sqlite";
  fs::create_directories(file.parent_path());
  Entry bad = ReadEntry(kCp1251Label, {});
  const std::string badId =
      OpenSyncedHistory(file, uri, nullptr, {}, Sending::Later)->Add(bad);
  SimProcess sim({"--chip", "24c16", "--image", ChipWithKeyIn57(laptop).string(), "--fast"});
  ASSERT_TRUE(sim.Started());
  auto read = ReadArguments(sim, laptop, "a.kst");
  read.insert(read.end(), {"--label", "Мира 3"});
  const Outcome done = RunCli(laptop, uri, read);
  EXPECT_EQ(done.exit, 0) << done.err;
  EXPECT_THAT(done.err, HasSubstr("История: 1 запись не принята сервером"));
  EXPECT_EQ(Server().Value(db, "SELECT count(*) FROM entries WHERE label = 'Мира 3'"), "1");

  const Outcome listed = RunCli(laptop, uri, {"history", "list", "--unsent"});
  EXPECT_EQ(listed.exit, 0) << listed.err;
  EXPECT_THAT(listed.out, HasSubstr(badId.substr(0, 12)));
  EXPECT_THAT(listed.out, HasSubstr("не принята сервером: текст не в кодировке UTF-8 (метка)"));
  EXPECT_THAT(listed.out, Not(HasSubstr("Мира 3"))) << "what arrived is not listed";
  const Outcome json = RunCli(laptop, uri, {"history", "list", "--unsent", "--json"});
  EXPECT_THAT(json.out, HasSubstr("\"unsent\": \"refused\""));
  // Put right, it goes.
  const Outcome relabelled = RunCli(laptop, uri, {"history", "label", badId.substr(0, 12), "Ленина 5"});
  EXPECT_EQ(relabelled.exit, 0) << relabelled.err;
  EXPECT_EQ(Server().Value(db, "SELECT count(*) FROM entries WHERE label = 'Ленина 5'"), "1");
  EXPECT_EQ(RunCli(laptop, uri, {"history", "list", "--unsent"}).out, "");
}

TEST(PgHistoryTool, AHistoryFileThatIsAFolderLeavesTheReadToTheServerAndSaysSo) {
  KESTA_REQUIRE_SERVER();
  const std::string db = Server().CreateDatabase("tool_no_file");
  const std::string uri = Server().Uri(db);
  TempFolder laptop;
  const fs::path folder = laptop.path / "history.sqlite";
  fs::create_directory(folder);
  SimProcess sim({"--chip", "24c16", "--image", ChipWithKeyIn57(laptop).string(), "--fast"});
  ASSERT_TRUE(sim.Started());
  auto read = ReadArguments(sim, laptop, "a.kst");
  read.insert(read.end(), {"--label", "Ленина 5/2", "--history", folder.string()});
  const Outcome done = RunCli(laptop, uri, read);
  EXPECT_EQ(done.exit, 0) << done.err;
  EXPECT_THAT(done.err, HasSubstr("История этого компьютера недоступна"));
  EXPECT_THAT(done.err, Not(HasSubstr("История не записана")));
  EXPECT_EQ(Server().Value(db, "SELECT count(*) FROM entries WHERE label = 'Ленина 5/2'"), "1");
  const Outcome listed = RunCli(laptop, uri, {"history", "list", "--history", folder.string()});
  EXPECT_EQ(listed.exit, 0) << listed.err;
  EXPECT_THAT(listed.out, HasSubstr("Ленина 5/2"));
}

TEST(PgHistoryTool, AWriteWithoutALabelTakesThisComputersLabelOfTheFileNeverAColleagues) {
  KESTA_REQUIRE_SERVER();
  const std::string db = Server().CreateDatabase("tool_own_label");
  const std::string uri = Server().Uri(db);
  TempFolder laptop, colleague;
  SimProcess sim({"--chip", "24c16", "--image", ChipWithKeyIn57(laptop).string(), "--fast"});
  ASSERT_TRUE(sim.Started());
  ASSERT_EQ(RunCli(laptop, uri, ReadArguments(sim, laptop, "dom.kst")).exit, 0);
  const fs::path data = laptop.path / "dom.kst";
  {
    Entry theirs = ReadEntry("ул. Чужая 13", {}, "colleague-laptop");
    theirs.filePath = FileEntryPath(data);
    OpenHistory(colleague.path / "history.sqlite", uri, nullptr)->Add(theirs);
  }
  const std::vector<std::string> write = {"write", "--port", sim.Device(), "--chip", "24c16", "--type", "0",
                                          data.string()};
  const auto writes = [&](const std::string& label) {
    return Server().Value(db, "SELECT count(*) FROM entries WHERE operation = 'write' AND label = '" + label + "'");
  };
  ASSERT_EQ(RunCli(laptop, uri, write).exit, 0);
  EXPECT_EQ(writes(""), "1");
  EXPECT_EQ(writes("ул. Чужая 13"), "0");
  auto labelled = write;
  labelled.insert(labelled.end(), {"--label", "ул. Своя 1"});
  ASSERT_EQ(RunCli(laptop, uri, labelled).exit, 0);
  ASSERT_EQ(RunCli(laptop, uri, write).exit, 0);
  EXPECT_EQ(writes("ул. Своя 1"), "2");
}

TEST(PgHistoryTool, SendAllSendsTheEntriesRecordedBeforeTheServerWasSetOnce) {
  KESTA_REQUIRE_SERVER();
  const std::string db = Server().CreateDatabase("tool_send_all");
  const std::string uri = Server().Uri(db);
  TempFolder laptop;
  SimProcess sim({"--chip", "24c16", "--image", ChipWithKeyIn57(laptop).string(), "--fast"});
  ASSERT_TRUE(sim.Started());
  auto read = ReadArguments(sim, laptop, "a.kst");
  read.insert(read.end(), {"--label", "Ленина 5/2"});
  ASSERT_EQ(RunCli(laptop, "", read).exit, 0);  // no server yet
  // A command with the server set sends what it records, not what was there before.
  EXPECT_EQ(RunCli(laptop, uri, {"history", "list"}).exit, 0);
  EXPECT_EQ(Server().Value(db, "SELECT count(*) FROM entries"), "0");

  const Outcome sent = RunCli(laptop, uri, {"history", "send", "--all"});
  EXPECT_EQ(sent.exit, 0) << sent.err;
  EXPECT_THAT(sent.out, HasSubstr("Записей, сделанных до подключения сервера: 1"));
  EXPECT_EQ(Server().Value(db, "SELECT count(*) FROM entries WHERE label = 'Ленина 5/2'"), "1");
  const Outcome again = RunCli(laptop, uri, {"history", "send", "--all"});
  EXPECT_THAT(again.out, HasSubstr("Записей, сделанных до подключения сервера: 0"));
  EXPECT_THAT(RunCli(laptop, uri, {"history", "send", "--help"}).out, HasSubstr("history send [--all]"));
}

}  // namespace
}  // namespace kesta::history::testing
