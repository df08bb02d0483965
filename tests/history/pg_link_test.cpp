// The link to the history server on a network that fails the way a technician's does: a path
// that dies silently (a relay that stops forwarding), a lock held elsewhere, a window that
// closes in the middle of a call; addresses typed wrong; TLS that checks the server.

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "history/pg_history_store.h"
#include "history/server_address.h"
#include "history/synced_history_store.h"
#include "pg_support.h"
#include "tcp_relay.h"

namespace kesta::history::testing {
namespace {

using kesta::testing::TcpRelay;
using ::testing::HasSubstr;
using ::testing::Not;
using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string RelayAddress(const TcpRelay& relay) {
  return "127.0.0.1:" + std::to_string(relay.Port());
}

// A laptop's store that sends when it records, through `uri`.
std::unique_ptr<SyncedHistoryStore> StoreOn(const std::string& uri, const TempFolder& laptop, Notices& notices) {
  return std::make_unique<SyncedHistoryStore>(OpenLocalHistory(laptop.path / "history.sqlite", {}), uri,
                                              notices.Collect());
}

TEST(ServerAddress, AUriThatDoesNotParseIsToldByThePlaceOfItsFaultNeverByItsText) {
  struct Case {
    std::string uri;
    std::string secret;    // what must show nowhere
    std::size_t position;  // the character (from 1) named
  };
  const std::vector<Case> cases = {
      // A percent sign that is not a percent code, and a forbidden one.
      {"postgresql://ivanov:50%off@127.0.0.1:55434/kesta", "50%off", 23},
      {"postgresql://ivanov:Zz%00-SeCrEt@127.0.0.1:55434/kesta", "SeCrEt", 23},
      // Characters, not bytes, are counted.
      {"postgresql://иванов:50%off@127.0.0.1:55434/kesta", "50%off", 23},
      // An unencoded "@" or "/" in the password: the rest would be taken for the server.
      {"postgresql://ivanov:p@ssZx9-SeCrEt-Pw@127.0.0.1:55434/kesta", "SeCrEt", 38},
      {"postgresql://ivanov:pa/SeCrEt@127.0.0.1:55434/kesta", "SeCrEt", 23},
      // A port that is not a number, in the address or among the settings.
      {"postgresql://ivanov@127.0.0.1:5S3cr/kesta", "5S3cr", 31},
      {"postgresql://ivanov@127.0.0.1/kesta?port=5S3cr", "5S3cr", 37},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri);
    const auto fault = ServerUriFaultOf(c.uri);
    ASSERT_TRUE(fault.has_value());
    EXPECT_EQ(fault->position, c.position);
    const std::string text = ServerUriFaultText(*fault);
    EXPECT_THAT(text, HasSubstr("адрес сервера истории задан неверно"));
    EXPECT_THAT(text, HasSubstr("знак " + std::to_string(c.position)));
    EXPECT_THAT(text, Not(HasSubstr(c.secret)));
    EXPECT_THAT(ServerDisplayName(c.uri), Not(HasSubstr(c.secret)));
    try {
      PgHistoryStore::Open(c.uri);
      ADD_FAILURE() << "opened";
    } catch (const HistoryError& error) {
      EXPECT_EQ(error.what(), text);
    }
  }
  for (const std::string good :
       {"postgresql://ivanov:p%40ss%2Fw@[::1]:5432/kesta?sslmode=verify-full&sslrootcert=%2Fetc%2Fca.crt",
        "postgresql://ivanov:pw@/kesta?host=/run/postgresql&port=5433", "postgres://ivanov@db.example.org/kesta"})
    EXPECT_FALSE(ServerUriFaultOf(good).has_value()) << good;
}

TEST(ServerAddress, TheWindowsSettingGivesAUriOfEachTlsModeAndAnIpv6HostInBrackets) {
  ServerSettings s;
  s.host = "::1";
  s.port = 55434;
  s.database = "kesta";
  s.user = "ivanov";
  s.password = "p@ss";
  s.sslmode = "verify-full";
  s.sslrootcert = "/home/ivanov/корень ca.crt";
  const std::string uri = ServerUriOf(s);
  EXPECT_EQ(
      uri,
      "postgresql://ivanov:p%40ss@[::1]:55434/kesta?sslmode=verify-full&sslrootcert=%2Fhome%2Fivanov%2F%D0%BA%D0%BE%D1%"
      "80%D0%B5%D0%BD%D1%8C%20ca.crt");
  EXPECT_FALSE(ServerUriFaultOf(uri).has_value());
  EXPECT_EQ(ServerDisplayName(uri), "postgresql://ivanov@[::1]:55434/kesta");
  s.host = "[::1]";  // typed with its brackets
  EXPECT_EQ(ServerUriOf(s), uri);
}

TEST(PgLink, ACallOnAPathThatDiesEndsAtItsDeadlineAndReadingFallsBackToThisComputer) {
  KESTA_REQUIRE_SERVER();
  const std::string db = Server().CreateDatabase("silent_path");
  TcpRelay relay(Server().SocketPath());
  ASSERT_TRUE(relay.Listening());
  const std::string uri = Server().TcpUri(RelayAddress(relay), db);
  TempFolder laptop;
  Notices notices;
  auto store = StoreOn(uri, laptop, notices);
  const std::string id = store->Add(ReadEntry("Ленина 5/2", {{57, 0x0A0B0C}}));
  ASSERT_EQ(store->Waiting(), 0u) << notices.All();

  relay.FreezeWhenSent("FROM entries");  // the listing's statement is the one that never returns
  const Clock::time_point start = Clock::now();
  const std::vector<Entry> listed = store->List({});
  const double waited = SecondsSince(start);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].id, id);
  EXPECT_TRUE(relay.Held() > 0);
  // The statement's deadline, not the network's ~15 minutes; not cut short either.
  EXPECT_GE(waited, 9.0);
  EXPECT_LT(waited, 15.0);
  EXPECT_THAT(store->Problem(), HasSubstr("нет ответа за 10 с"));
  EXPECT_THAT(store->Problem(),
              HasSubstr("postgresql://kesta_admin@127.0.0.1:" + std::to_string(relay.Port()) + "/" + db));
  EXPECT_THAT(notices.All(), Not(HasSubstr(PgTestServer::kPassword)));

  // The server counts as silent: a record now waits here at once instead of waiting again.
  const Clock::time_point recording = Clock::now();
  store->Add(ReadEntry("Ленина 5/3", {}));
  EXPECT_LT(SecondsSince(recording), 5.0);
  EXPECT_EQ(store->Waiting(), 1u);

  relay.Resume();
  EXPECT_EQ(store->Sync(std::chrono::seconds(0)), 0u) << store->Problem();
  EXPECT_EQ(store->Problem(), "");
  EXPECT_EQ(Server().Value(db, "SELECT count(*) FROM entries"), "2");
}

// The options of this process's TCP connection to 127.0.0.1:`port` (the program's side).
struct SocketOptions {
  bool found = false;
  int keepalive = 0, idle = 0, interval = 0, count = 0;
  unsigned userTimeoutMs = 0;
};
SocketOptions OptionsOfConnectionTo(int port) {
  SocketOptions o;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    const int fd = std::atoi(entry.path().filename().c_str());
    sockaddr_in peer{};
    socklen_t length = sizeof(peer);
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0 || peer.sin_family != AF_INET ||
        ntohs(peer.sin_port) != port)
      continue;
    socklen_t size = sizeof(int);
    getsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &o.keepalive, &size);
    getsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &o.idle, &size);
    getsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &o.interval, &size);
    getsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &o.count, &size);
    size = sizeof(unsigned);
    getsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &o.userTimeoutMs, &size);
    o.found = true;
  }
  return o;
}

TEST(PgLink, TheConnectionNoticesADeadPathByKeepalivesAndAUserTimeout) {
  KESTA_REQUIRE_SERVER();
  const std::string db = Server().CreateDatabase("keepalives");
  TcpRelay relay(Server().SocketPath());
  auto server = PgHistoryStore::Open(Server().TcpUri(RelayAddress(relay), db));
  const SocketOptions o = OptionsOfConnectionTo(relay.Port());
  ASSERT_TRUE(o.found);
  EXPECT_EQ(o.keepalive, 1);
  // Silent for 5 s, then 3 probes 2 s apart: a dead path is given up within about 11 s.
  EXPECT_EQ(o.idle, 5);
  EXPECT_EQ(o.interval, 2);
  EXPECT_EQ(o.count, 3);
  EXPECT_EQ(o.userTimeoutMs, 10'000u);  // what is sent and never acknowledged
}

TEST(PgLink, AConnectionThatIsNeverAnsweredEndsAtTheConnectionDeadline) {
  KESTA_REQUIRE_SERVER();
  const std::string db = Server().CreateDatabase("silent_connect");
  TcpRelay relay(Server().SocketPath());
  relay.Freeze();
  const Clock::time_point start = Clock::now();
  try {
    PgHistoryStore::Open(Server().TcpUri(RelayAddress(relay), db));
    ADD_FAILURE() << "connected through a frozen relay";
  } catch (const HistoryError& error) {
    EXPECT_THAT(error.what(), HasSubstr("сервер истории недоступен: нет ответа за 4 с"));
  }
  const double waited = SecondsSince(start);
  EXPECT_GE(waited, 3.5);
  EXPECT_LT(waited, 10.0);
}

TEST(PgLink, CancellingFromAnotherThreadEndsTheWaitAtOnceAndLaterCallsTryAgain) {
  KESTA_REQUIRE_SERVER();
  const std::string db = Server().CreateDatabase("cancelled");
  TcpRelay relay(Server().SocketPath());
  const std::string uri = Server().TcpUri(RelayAddress(relay), db);
  TempFolder laptop;
  Notices notices;
  auto store = StoreOn(uri, laptop, notices);
  store->Add(ReadEntry("Ленина 5/2", {}));

  // A cancel while nothing waits is no call's: the next one goes ahead.
  store->CancelServerCalls();
  EXPECT_EQ(store->Sync(std::chrono::seconds(0)), 0u);
  EXPECT_EQ(store->List({}).size(), 1u);
  EXPECT_EQ(store->Problem(), "");

  relay.FreezeWhenSent("FROM entries");
  std::thread closing([&] {
    if (relay.WaitFrozen(60)) store->CancelServerCalls();  // the window closes
  });
  const Clock::time_point start = Clock::now();
  const std::vector<Entry> listed = store->List({});
  const double waited = SecondsSince(start);
  closing.join();
  EXPECT_EQ(listed.size(), 1u);
  EXPECT_LT(waited, 5.0);  // well before the 10 s deadline
  EXPECT_THAT(store->Problem(), HasSubstr("ожидание прервано"));

  relay.Resume();
  store->Add(ReadEntry("Ленина 5/3", {}));
  EXPECT_EQ(store->Sync(std::chrono::seconds(0)), 0u) << store->Problem();
  EXPECT_EQ(Server().Value(db, "SELECT count(*) FROM entries"), "2");
}

TEST(PgLink, ALockHeldElsewhereEndsTheStatementAtTheSessionsLockTimeout) {
  KESTA_REQUIRE_SERVER();
  const std::string db = Server().CreateDatabase("locked");
  auto server = PgHistoryStore::Open(Server().Uri(db));
  const std::string id = server->Add(ReadEntry("Ленина 5/2", {}));
  // Another program holds the label changes for longer than anyone should wait.
  std::unique_ptr<PGconn, decltype(&PQfinish)> holder(PQconnectdb(Server().Uri(db).c_str()), PQfinish);
  ASSERT_EQ(PQstatus(holder.get()), CONNECTION_OK);
  PQclear(PQexec(holder.get(), "BEGIN; LOCK TABLE label_changes IN ACCESS EXCLUSIVE MODE"));
  const Clock::time_point start = Clock::now();
  try {
    server->SetLabel(id, "Мира 3");
    ADD_FAILURE() << "relabelled under another program's lock";
  } catch (const HistoryError& error) {
    EXPECT_THAT(error.what(), HasSubstr("lock timeout"));
  }
  EXPECT_LT(SecondsSince(start), 9.0);  // the lock's 5 s, before the statement's 10 s
  PQclear(PQexec(holder.get(), "ROLLBACK"));
  EXPECT_TRUE(server->Connected());  // the server's refusal, not a lost connection
  server->SetLabel(id, "Мира 3");
  EXPECT_EQ(server->Get(id).label, "Мира 3");
}

TEST(PgLink, TheServersWarningsGoThroughTheProgramsMessagesNotStraightToTheTerminal) {
  KESTA_REQUIRE_SERVER();
  const std::string db = Server().CreateDatabase("warned");
  PgHistoryStore::Open(Server().Uri(db));
  ASSERT_EQ(Server().Exec(db,
                          "CREATE FUNCTION warn() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                          "RAISE WARNING 'label changes are audited'; RETURN NULL; END $$; "
                          "CREATE TRIGGER warn AFTER INSERT ON label_changes FOR EACH ROW EXECUTE FUNCTION warn()"),
            "");
  TempFolder laptop;
  Notices notices;
  auto store = StoreOn(Server().Uri(db), laptop, notices);
  const std::string id = store->Add(ReadEntry("Ленина 5/2", {}));
  ::testing::internal::CaptureStderr();
  store->SetLabel(id, "Мира 3");
  const std::string terminal = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(terminal, "");
  EXPECT_THAT(notices.All(), HasSubstr("сервер истории " + ServerDisplayName(Server().Uri(db)) +
                                       ": предупреждение сервера\nWARNING: label changes are audited"));
  EXPECT_THAT(notices.All(), Not(HasSubstr(PgTestServer::kPassword)));
}

// A certificate authority and a server certificate for "localhost" made by openssl.
struct Certificates {
  explicit Certificates(const std::filesystem::path& where) : folder(where) {
    const std::string f = where.string();
    const auto run = [](const std::string& command) {
      return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
    };
    made = run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=Kesta-Test-CA -keyout " + f +
               "/ca.key -out " + f + "/ca.crt") &&
           run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=Another-CA -keyout " + f +
               "/other.key -out " + f + "/other.crt") &&
           run("openssl req -newkey rsa:2048 -nodes -subj /CN=localhost -keyout " + f + "/server.key -out " + f +
               "/server.csr") &&
           run("printf 'subjectAltName=DNS:localhost\\n' > " + f + "/san.ext") &&
           run("openssl x509 -req -days 2 -in " + f + "/server.csr -CA " + f + "/ca.crt -CAkey " + f +
               "/ca.key -CAcreateserial -extfile " + f + "/san.ext -out " + f + "/server.crt");
  }
  std::filesystem::path folder;
  bool made = false;
};

TEST(PgTls, VerifyFullAcceptsOnlyTheServerItsRootCertificateVouchesForByName) {
  KESTA_REQUIRE_SERVER();  // PostgreSQL is there; this test starts a server on TCP of its own
  PgTestServer tls(PgTestServer::Listen::SocketAndTcp);
  ASSERT_TRUE(tls.Running()) << tls.Problem();
  TempFolder folder;
  const Certificates certificates(folder.path);
  ASSERT_TRUE(certificates.made);
  ASSERT_EQ(tls.EnableTls((folder.path / "server.crt").string(), (folder.path / "server.key").string()), "");

  // The window's setting, as "Сервер истории..." makes it.
  ServerSettings settings;
  settings.host = "localhost";
  settings.port = tls.Port();
  settings.database = "postgres";
  settings.user = PgTestServer::kUser;
  settings.password = PgTestServer::kPassword;
  settings.sslmode = "verify-full";
  settings.sslrootcert = (folder.path / "ca.crt").string();
  {
    auto store = PgHistoryStore::Open(ServerUriOf(settings));
    EXPECT_EQ(tls.Value("postgres",
                        "SELECT count(*) FROM pg_stat_ssl JOIN pg_stat_activity USING (pid) "
                        "WHERE application_name = 'kesta-px' AND ssl"),
              "1");
  }
  struct Refused {
    std::string host;
    std::string rootCertificate;
    std::string said;
  };
  const std::vector<Refused> refused = {
      {"localhost", "other.crt", "certificate verify failed"},            // another authority's server
      {"127.0.0.1", "ca.crt", "does not match host name \"127.0.0.1\""},  // the right one, another name
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.said);
    ServerSettings s = settings;
    s.host = r.host;
    s.sslrootcert = (folder.path / r.rootCertificate).string();
    try {
      PgHistoryStore::Open(ServerUriOf(s));
      ADD_FAILURE() << "connected";
    } catch (const HistoryError& error) {
      EXPECT_THAT(error.what(), HasSubstr("сервер истории недоступен"));
      EXPECT_THAT(error.what(), HasSubstr(r.said));
      EXPECT_THAT(error.what(), Not(HasSubstr(PgTestServer::kPassword)));
    }
  }
  // The same mode given in a URI of one's own.
  const std::string uri = tls.TcpUri("localhost:" + std::to_string(tls.Port()), "postgres",
                                     "sslmode=verify-full&sslrootcert=" + (folder.path / "ca.crt").string());
  EXPECT_NO_THROW(PgHistoryStore::Open(uri));
}

}  // namespace
}  // namespace kesta::history::testing
