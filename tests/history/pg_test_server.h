#pragma once
// A real PostgreSQL server for the tests, started by them: a new cluster made by initdb in a
// temporary folder, listening only on a Unix socket in that folder, with password logins
// (scram-sha-256), stopped and removed at the end. PostgreSQL refuses to run as root, so under
// root (CI) the cluster belongs to the unprivileged user "nobody" and its programs run through
// runuser.

#include <string>
#include <vector>

namespace kesta::history::testing {

class PgTestServer {
 public:
  static constexpr const char* kUser = "kesta_admin";
  static constexpr const char* kPassword = "s3cret-Пароль";

  // Where it listens: its Unix socket only, or also TCP on 127.0.0.1 at the same port (for TLS,
  // which PostgreSQL never speaks on a Unix socket).
  enum class Listen { Socket, SocketAndTcp };

  explicit PgTestServer(Listen listen = Listen::Socket);
  ~PgTestServer();
  PgTestServer(const PgTestServer&) = delete;
  PgTestServer& operator=(const PgTestServer&) = delete;

  // Why no server could be started ("" when it runs): PostgreSQL not installed, initdb failed...
  const std::string& Problem() const { return problem_; }
  bool Running() const { return running_; }
  // PostgreSQL's programs are there (the tests are skipped only when they are not).
  bool Installed() const { return !bin_.empty(); }

  bool Stop();
  bool Start();

  // "postgresql://user:password@/database?host=SOCKET_FOLDER&port=N".
  std::string Uri(const std::string& database, const std::string& user = kUser,
                  const std::string& password = kPassword) const;
  // The same over TCP at `hostPort` ("127.0.0.1:5555": a relay, or this server on TCP), with
  // `settings` after a "?" when given.
  std::string TcpUri(const std::string& hostPort, const std::string& database, const std::string& settings = {}) const;
  // A new empty database of the administrator.
  std::string CreateDatabase(const std::string& name);
  // Runs SQL as the administrator on `database`; "" or the server's error.
  std::string Exec(const std::string& database, const std::string& sql) const;
  // The first column of the first row of `sql`, or "" (for counts).
  std::string Value(const std::string& database, const std::string& sql) const;

  const std::string& SocketFolder() const { return folder_; }
  // The socket itself, for a relay in front of it.
  std::string SocketPath() const { return folder_ + "/.s.PGSQL." + std::to_string(port_); }
  int Port() const { return port_; }

  // Turns TLS on with the certificate and key files given (PEM), copied into the cluster's
  // folder for its owner; "" or why not.
  std::string EnableTls(const std::string& certificateFile, const std::string& keyFile);

 private:
  void SweepAbandoned() const;
  int Run(std::vector<std::string> arguments, bool asOwner) const;

  std::string bin_;
  std::string folder_;
  std::string owner_;  // the user the cluster runs as, when that is not us
  std::string problem_;
  int port_ = 5432;
  Listen listen_ = Listen::Socket;
  bool running_ = false;
};

}  // namespace kesta::history::testing
