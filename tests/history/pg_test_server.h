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

  PgTestServer();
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
  // A new empty database of the administrator.
  std::string CreateDatabase(const std::string& name);
  // Runs SQL as the administrator on `database`; "" or the server's error.
  std::string Exec(const std::string& database, const std::string& sql) const;
  // The first column of the first row of `sql`, or "" (for counts).
  std::string Value(const std::string& database, const std::string& sql) const;

  const std::string& SocketFolder() const { return folder_; }
  int Port() const { return port_; }

 private:
  void SweepAbandoned() const;
  int Run(std::vector<std::string> arguments, bool asOwner) const;

  std::string bin_;
  std::string folder_;
  std::string owner_;  // the user the cluster runs as, when that is not us
  std::string problem_;
  int port_ = 5432;
  bool running_ = false;
};

}  // namespace kesta::history::testing
