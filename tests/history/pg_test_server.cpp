/*
 * Runs a throwaway PostgreSQL cluster for the tests and gives them ways to reach it. The
 * constructor finds the newest installed server, makes a temporary folder, picks a port, hands the
 * folder to nobody under root, sweeps clusters left by killed test programs, runs initdb and then
 * calls Start; the destructor stops the cluster and deletes the folder. Every external program
 * goes through Run, which puts runuser in front when the cluster has another owner. Exec and Value
 * each open a fresh libpq connection over the socket URI that Uri builds.
 */
#include "pg_test_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <libpq-fe.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

extern char** environ;

namespace kesta::history::testing {
namespace {

namespace fs = std::filesystem;

// The newest installed server's programs (Debian keeps them in /usr/lib/postgresql/N/bin).
std::string ServerPrograms() {
  std::vector<fs::path> found;
  std::error_code ec;
  for (const auto& version : fs::directory_iterator("/usr/lib/postgresql", ec))
    if (fs::exists(version.path() / "bin" / "pg_ctl")) found.push_back(version.path() / "bin");
  std::sort(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) {
    // Versions compare as numbers, not text: with folders 9 and 16, 16 sorts last and is picked,
    // where a string sort would pick 9.
    return std::atoi(a.parent_path().filename().c_str()) < std::atoi(b.parent_path().filename().c_str());
  });
  return found.empty() ? std::string() : found.back().string();
}

std::string Encoded(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : text) {
    // Percent-encodes every byte except unreserved URI characters, so one UTF-8 character becomes
    // several escapes; '/' (0x2F) becomes %2F, which lets a socket folder path sit in the query.
    if (std::isalnum(c) != 0 || c == '-' || c == '_' || c == '.') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

// A port of 127.0.0.1 that no program listens on now.
int FreeTcpPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  int port = 0;
  // Binding to port 0 lets the kernel choose a free port, read back by getsockname; any failure
  // leaves 0. The socket is closed before returning, so the port is only known to be free at the
  // time of the call.
  if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  if (fd >= 0) close(fd);
  return port;
}

}  // namespace

PgTestServer::PgTestServer(Listen listen) : listen_(listen) {
  bin_ = ServerPrograms();
  if (bin_.empty()) {
    problem_ = "PostgreSQL is not installed (no /usr/lib/postgresql/*/bin/pg_ctl): run scripts/setup.sh";
    return;
  }
  char pattern[] = "/tmp/kesta-pg-XXXXXX";
  if (!mkdtemp(pattern)) {
    problem_ = "no temporary folder";
    return;
  }
  // folder_ is set before the port is picked; a socket port lands in 20000..39999, so pid 45123
  // gives 20000 + 5123 = 25123.
  folder_ = pattern;
  // Each test program has its own folder, so the socket's port number never collides; one on
  // TCP too takes a port nobody uses now.
  port_ = listen_ == Listen::Socket ? 20000 + static_cast<int>(getpid() % 20000) : FreeTcpPort();
  if (geteuid() == 0) {
    const passwd* nobody = getpwnam("nobody");
    if (!nobody) {
      problem_ = "running as root and there is no user \"nobody\" to run PostgreSQL as";
      return;
    }
    owner_ = "nobody";
    if (chown(folder_.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
      problem_ = "cannot hand " + folder_ + " to nobody";
      return;
    }
  }
  // Which test program the cluster belongs to, for the sweep below of a later run.
  std::ofstream(folder_ + "/test.pid") << getpid() << "\n";
  // Runs after test.pid is written and folder_ is set, so the sweep skips this run's own folder.
  SweepAbandoned();
  const std::string passwordFile = folder_ + "/password";
  // initdb reads the administrator's password from this file; the file is deleted right after
  // initdb, so the password does not stay in the cluster's folder.
  std::ofstream(passwordFile) << kPassword << "\n";
  if (!owner_.empty()) {
    const passwd* nobody = getpwnam("nobody");
    if (chown(passwordFile.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) return;
  }
  if (Run({bin_ + "/initdb", "-D", folder_ + "/data", "-U", kUser, "--pwfile=" + passwordFile, "--auth=scram-sha-256",
           "-E", "UTF8", "--locale=C", "--no-sync"},
          true) != 0) {
    problem_ = "initdb failed (see its output above)";
    return;
  }
  fs::remove(passwordFile);
  Start();
}

void PgTestServer::SweepAbandoned() const {
  // A test program killed in the middle cannot stop its cluster: one whose program is gone is
  // stopped and removed by the next run. A folder without its program's number is left alone
  // (another run may be setting it up).
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/tmp", ec)) {
    const fs::path folder = entry.path();
    if (!folder.filename().string().starts_with("kesta-pg-") || folder == folder_) continue;
    pid_t pid = 0;
    if (!(std::ifstream(folder / "test.pid") >> pid) || pid <= 0) continue;
    // Signal 0 only probes the process: ESRCH means it is gone, while success or EPERM means it
    // still exists, so its cluster is kept.
    if (kill(pid, 0) == 0 || errno != ESRCH) continue;  // still running (or not ours to ask)
    // Only a folder with postmaster.pid may still have a server; immediate mode stops it without
    // waiting for clients.
    if (fs::exists(folder / "data" / "postmaster.pid"))
      Run({bin_ + "/pg_ctl", "-D", (folder / "data").string(), "-m", "immediate", "-s", "stop"}, true);
    fs::remove_all(folder, ec);
  }
}

PgTestServer::~PgTestServer() {
  if (running_) Run({bin_ + "/pg_ctl", "-D", folder_ + "/data", "-m", "immediate", "-s", "stop"}, true);
  if (!folder_.empty()) {
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
}

bool PgTestServer::Start() {
  // listen_addresses='' turns TCP off and leaves only the socket that -k puts in the cluster
  // folder; fsync and synchronous_commit off trade durability for speed.
  const std::string listen = listen_ == Listen::Socket ? "''" : "127.0.0.1";
  const std::string options = "-k " + folder_ + " -p " + std::to_string(port_) + " -c listen_addresses=" + listen +
                              " -c fsync=off -c synchronous_commit=off -c max_connections=40";
  // -w makes pg_ctl wait until the server accepts connections, so the result says whether it is
  // ready to use.
  running_ =
      Run({bin_ + "/pg_ctl", "-D", folder_ + "/data", "-o", options, "-l", folder_ + "/server.log", "-w", "-s", "start"},
          true) == 0;
  if (!running_) problem_ = "pg_ctl start failed (" + folder_ + "/server.log)";
  return running_;
}

bool PgTestServer::Stop() {
  // Fast mode ends open sessions; running_ stays true when pg_ctl fails, so the destructor still
  // tries to stop the server.
  const bool stopped = Run({bin_ + "/pg_ctl", "-D", folder_ + "/data", "-m", "fast", "-w", "-s", "stop"}, true) == 0;
  if (stopped) running_ = false;
  return stopped;
}

std::string PgTestServer::Uri(const std::string& database, const std::string& user,
                              const std::string& password) const {
  // The authority has no host ("@/"), so libpq takes the socket folder from host= and the socket
  // name from port=. The database name is not encoded.
  return "postgresql://" + Encoded(user) + ":" + Encoded(password) + "@/" + database + "?host=" + Encoded(folder_) +
         "&port=" + std::to_string(port_);
}

std::string PgTestServer::TcpUri(const std::string& hostPort, const std::string& database,
                                 const std::string& settings) const {
  return "postgresql://" + Encoded(kUser) + ":" + Encoded(kPassword) + "@" + hostPort + "/" + database +
         (settings.empty() ? std::string() : "?" + settings);
}

std::string PgTestServer::CreateDatabase(const std::string& name) {
  Exec("postgres", "CREATE DATABASE " + name);
  return name;
}

std::string PgTestServer::EnableTls(const std::string& certificateFile, const std::string& keyFile) {
  const fs::path data = fs::path(folder_) / "data";
  std::error_code ec;
  for (const auto& [from, to] : {std::pair{certificateFile, "server.crt"}, std::pair{keyFile, "server.key"}}) {
    fs::copy_file(from, data / to, fs::copy_options::overwrite_existing, ec);
    if (ec) return "cannot copy " + from + ": " + ec.message();
    // Owner-only read and write, because PostgreSQL refuses a key file that group or others can
    // read.
    fs::permissions(data / to, fs::perms::owner_read | fs::perms::owner_write, ec);
    if (!owner_.empty()) {
      const passwd* nobody = getpwnam(owner_.c_str());
      if (!nobody || chown((data / to).c_str(), nobody->pw_uid, nobody->pw_gid) != 0) return "cannot hand " + std::string(to) + " over";
    }
  }
  // Each on its own: ALTER SYSTEM runs outside a transaction only.
  for (const char* sql : {"ALTER SYSTEM SET ssl_cert_file = 'server.crt'", "ALTER SYSTEM SET ssl_key_file = 'server.key'",
                          "ALTER SYSTEM SET ssl = on", "SELECT pg_reload_conf()"})
    if (std::string error = Exec("postgres", sql); !error.empty()) return error;
  return {};
}

std::string PgTestServer::Exec(const std::string& database, const std::string& sql) const {
  // Each call opens and closes its own connection; the unique_ptr deleters run PQfinish and
  // PQclear on every return path.
  std::unique_ptr<PGconn, decltype(&PQfinish)> conn(PQconnectdb(Uri(database).c_str()), PQfinish);
  if (PQstatus(conn.get()) != CONNECTION_OK) return PQerrorMessage(conn.get());
  std::unique_ptr<PGresult, decltype(&PQclear)> r(PQexec(conn.get(), sql.c_str()), PQclear);
  const auto status = PQresultStatus(r.get());
  // Statements without rows and queries both count as success; anything else returns the server's
  // message.
  return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK ? std::string() : PQresultErrorMessage(r.get());
}

std::string PgTestServer::Value(const std::string& database, const std::string& sql) const {
  std::unique_ptr<PGconn, decltype(&PQfinish)> conn(PQconnectdb(Uri(database).c_str()), PQfinish);
  if (PQstatus(conn.get()) != CONNECTION_OK) return {};
  std::unique_ptr<PGresult, decltype(&PQclear)> r(PQexec(conn.get(), sql.c_str()), PQclear);
  if (PQresultStatus(r.get()) != PGRES_TUPLES_OK || PQntuples(r.get()) < 1) return {};
  // libpq gives "" for a SQL NULL, so NULL, no rows and every failure all read as "".
  return PQgetvalue(r.get(), 0, 0);
}

int PgTestServer::Run(std::vector<std::string> arguments, bool asOwner) const {
  // runuser -u owner -- runs the program as the cluster's owner; arguments are taken by value, so
  // this insertion leaves the caller's list alone.
  if (asOwner && !owner_.empty()) arguments.insert(arguments.begin(), {"/usr/sbin/runuser", "-u", owner_, "--"});
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  // Its own folder for the programs' working directory: nobody may not read ours.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, "/");
  // Only stdout is silenced; stderr stays, which is where initdb's failure output shows up for the
  // problem text.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  // Returns -1 for a failed spawn or a program ended by a signal, otherwise the program's exit
  // code.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace kesta::history::testing
