// The history's place on Windows: the known folder Local AppData of the user's profile, which
// may have a Cyrillic name; the path reaches SQLite and the messages as UTF-8.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "document/utf8_path.h"
#include "history/server_address.h"
#include "history/sqlite_history_store.h"
#include "history/user_data_folder.h"

namespace kesta::history::testing {
namespace {

namespace fs = std::filesystem;

// The key under HKEY_CURRENT_USER whose values name the user's shell folders; SetUp rewrites only
// its Local AppData value and TearDown puts it back.
constexpr const wchar_t* kShellFolders = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
constexpr const wchar_t* kLocalAppData = L"Local AppData";

// Points this user's Local AppData at a profile of another name for the test's life, as a
// profile C:\Users\Иван would have it, and puts the old setting back afterwards.
class CyrillicProfile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The key is created if absent and opened for reading and writing; key_ stays open until
    // TearDown, which restores the old value through the same handle.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kShellFolders, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key_,
                              nullptr),
              ERROR_SUCCESS);
    // The size is in bytes and covers all of old_, MAX_PATH + 1 wide characters.
    DWORD size = sizeof(old_);
    // When the query fails, hadOld_ stays false and TearDown deletes the value rather than writing
    // one back.
    hadOld_ = RegQueryValueExW(key_, kLocalAppData, nullptr, &oldType_, reinterpret_cast<BYTE*>(old_), &size) ==
              ERROR_SUCCESS;
    wchar_t temp[MAX_PATH + 1];
    ASSERT_GT(GetTempPathW(MAX_PATH + 1, temp), 0u);
    // The profile is built under the temporary directory, so remove_all in TearDown deletes only
    // folders the test itself made.
    profile_ = fs::path(temp) / L"Users" / L"Иван";
    const std::wstring local = (profile_ / L"AppData" / L"Local").wstring();
    // The size is in bytes and includes the terminating null: a path of 30 characters is stored as
    // 31 × 2 = 62 bytes.
    ASSERT_EQ(RegSetValueExW(key_, kLocalAppData, 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(local.c_str()),
                             static_cast<DWORD>((local.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    // Clears KESTA_PX_HISTORY so the history's place comes from the known folder and not from the
    // environment.
    _wputenv(L"KESTA_PX_HISTORY=");
  }
  void TearDown() override {
    if (hadOld_) {
      // The length is measured again from the saved string, and the value keeps its original type.
      RegSetValueExW(key_, kLocalAppData, 0, oldType_, reinterpret_cast<const BYTE*>(old_),
                     static_cast<DWORD>((wcslen(old_) + 1) * sizeof(wchar_t)));
    } else {
      RegDeleteValueW(key_, kLocalAppData);
    }
    RegCloseKey(key_);
    std::error_code ignored;
    // The error_code form keeps a missing or busy folder from throwing during TearDown.
    fs::remove_all(profile_, ignored);
  }

  HKEY key_ = nullptr;
  wchar_t old_[MAX_PATH + 1] = {};
  DWORD oldType_ = REG_EXPAND_SZ;
  bool hadOld_ = false;
  fs::path profile_;
};

TEST_F(CyrillicProfile, TheHistoryLivesInTheProfilesLocalAppData) {
  const fs::path local = profile_ / L"AppData" / L"Local";
  EXPECT_EQ(UserDataFolder(), local);
  // SetUp only wrote the registry value, so the folder exists only if UserDataFolder created it.
  EXPECT_TRUE(fs::is_directory(local)) << "made when the profile did not have it yet";
  const fs::path expected = local / L"kesta-px" / L"history.sqlite";
  EXPECT_EQ(HistoryPath(), expected);
  // The UTF-8 form must keep the Cyrillic folder name intact for the plain byte search to find it.
  EXPECT_NE(Utf8OfPath(expected).find("\\Иван\\AppData\\Local\\kesta-px\\history.sqlite"), std::string::npos);
}

TEST_F(CyrillicProfile, TheHistoryFileIsMadeThereAndNamedInUtf8) {
  const fs::path file = HistoryPath();
  fs::create_directories(file.parent_path());
  const auto store = OpenSqliteHistory(file);
  ASSERT_NE(store, nullptr);
  EXPECT_TRUE(fs::is_regular_file(file)) << Utf8OfPath(file);
  EXPECT_EQ(store->Location(), Utf8OfPath(file));
}

TEST_F(CyrillicProfile, AHistoryFileOrServerNamedInTheVariableKeepsItsCyrillicLetters) {
  const fs::path file = profile_ / L"Документы" / L"история.sqlite";
  // A file path in the variable replaces the default location and is not taken for a server.
  ASSERT_EQ(_wputenv_s(L"KESTA_PX_HISTORY", file.wstring().c_str()), 0);
  EXPECT_EQ(HistoryPath(), file);
  EXPECT_FALSE(ServerUriFromEnvironment());

  // A postgresql URI in the same variable is returned unchanged, Cyrillic user and host included.
  ASSERT_EQ(_wputenv_s(L"KESTA_PX_HISTORY", L"postgresql://иван@сервер/kesta"), 0);
  EXPECT_EQ(ServerUriFromEnvironment(), std::optional<std::string>("postgresql://иван@сервер/kesta"));
  EXPECT_EQ(HistoryPath(), profile_ / L"AppData" / L"Local" / L"kesta-px" / L"history.sqlite")
      << "a server there leaves this computer's file in its usual place";
  // Clears the variable so later tests see the default again.
  _wputenv(L"KESTA_PX_HISTORY=");
}

}  // namespace
}  // namespace kesta::history::testing
