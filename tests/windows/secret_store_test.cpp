// The history server's password in the Windows Credential Manager.

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/temp_dir.h"
#include "ui/history_server_settings.h"
#include "ui/secret_store.h"

namespace kesta::ui::testing {
namespace {

namespace fs = std::filesystem;

// The process id keeps names apart when several test processes share one Credential Manager, as in
// "test-first-1234".
std::string TestName(const char* what) { return std::string("test-") + what + "-" + std::to_string(GetCurrentProcessId()); }

TEST(CredentialManager, ASecretGoesInComesBackIsReplacedAndForgotten) {
  const std::string name = TestName("секрет");
  EXPECT_FALSE(LoadSecret(name).has_value());
  // The second string gets an explicit length of 8 so its leading null byte and 0xff survive; the
  // last secret is shorter than the first, so each store must replace the previous secret whole.
  for (const std::string& secret : {std::string("пароль: Ё ё"), std::string("\0binary\xff", 8), std::string("короче")}) {
    ASSERT_TRUE(StoreSecret(name, secret));
    EXPECT_EQ(LoadSecret(name), secret);
  }
  ForgetSecret(name);
  EXPECT_FALSE(LoadSecret(name).has_value());
}

TEST(CredentialManager, SecretsOfDifferentNamesStayApart) {
  const std::string first = TestName("first");
  const std::string second = TestName("second");
  ASSERT_TRUE(StoreSecret(first, "one"));
  ASSERT_TRUE(StoreSecret(second, "two"));
  EXPECT_EQ(LoadSecret(first), "one");
  EXPECT_EQ(LoadSecret(second), "two");
  ForgetSecret(first);
  ForgetSecret(second);
}

// Reads in binary mode so the bytes come back exactly as written.
std::string Slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(CredentialManager, TheWindowsHistoryServerPasswordIsKeptThereNotInAFile) {
  kesta::testing::TempDir dir;
  const fs::path file = dir / "history-server.ini";
  HistoryServerChoice choice;
  choice.enabled = true;
  choice.server.host = "db.example";
  choice.server.user = "монтажник";
  choice.server.password = "Пароль-42";
  // SaveHistoryServer stores its password under this name, so any secret already there is kept for
  // the restore at the end.
  const auto kept = LoadSecret("history-server");
  ASSERT_TRUE(SaveHistoryServer(file, choice));
  EXPECT_FALSE(fs::exists(dir / "history-server.password"));
  // The password's Cyrillic text must not appear in the ini file.
  EXPECT_EQ(Slurp(file).find("Пароль"), std::string::npos);
  EXPECT_EQ(LoadSecret("history-server"), "Пароль-42");
  // Loading brings the password back from the Credential Manager, not from the file.
  EXPECT_EQ(LoadHistoryServer(file).server.password, "Пароль-42");
  // The machine's own setting, if it had one, is put back.
  if (kept) StoreSecret("history-server", *kept); else ForgetSecret("history-server");
}

}  // namespace
}  // namespace kesta::ui::testing
