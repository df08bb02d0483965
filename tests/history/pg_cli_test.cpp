// The tool's chip commands against the virtual adapter, recording into the team's history on a
// real PostgreSQL server, as technicians on two laptops would call them.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>

#include "document/document.h"
#include "keydb/encodings.h"
#include "pg_support.h"
#include "sim/sim_process.h"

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

// kesta-px-cli with `historyUri` in KESTA_PX_HISTORY and its data folder in `folder`.
Outcome RunCli(const TempFolder& folder, const std::string& historyUri, std::vector<std::string> arguments) {
  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e) {
    const std::string_view v = *e;
    if (!v.starts_with("KESTA_PX_HISTORY=") && !v.starts_with("XDG_DATA_HOME=")) environment.emplace_back(v);
  }
  environment.push_back("KESTA_PX_HISTORY=" + historyUri);
  environment.push_back("XDG_DATA_HOME=" + (folder.path / "data").string());
  arguments.insert(arguments.begin(), KESTA_CLI);
  std::vector<char*> argv, envp;
  for (auto& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  const fs::path out = folder.path / "out.txt", err = folder.path / "err.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  pid_t pid = -1;
  Outcome result;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    result.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  result.out = Slurp(out);
  result.err = Slurp(err);
  return result;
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

struct RestartAtEnd {
  ~RestartAtEnd() {
    if (!Server().Running()) Server().Start();
  }
};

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

}  // namespace
}  // namespace kesta::history::testing
