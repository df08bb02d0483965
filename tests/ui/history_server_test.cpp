// The window's setting of the team's history server and its count of entries not yet sent.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>
#include <fstream>
#include <sstream>

#include "form_fixture.h"
#include "history/sqlite_history_store.h"
#include "history/synced_history_store.h"
#include "scripted_dialogs.h"
#include "support/temp_dir.h"
#include "ui/form1.h"
#include "ui/history_binding.h"
#include "ui/history_server_dialog.h"
#include "ui/history_server_link.h"
#include "ui/history_window.h"
#include "ui/history_server_settings.h"

namespace kesta::ui::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kPassword = "Пароль-сервера-7";

HistoryServerChoice Unreachable() {
  HistoryServerChoice c;
  c.enabled = true;
  c.server.host = "127.0.0.1";
  c.server.port = 1;  // nothing listens there
  c.server.database = "kesta";
  c.server.user = "installer";
  c.server.password = kPassword;
  c.server.sslmode = "require";
  return c;
}

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(HistoryServerSetting, ThePasswordWithoutASecretStoreIsInAFileOnlyItsUserReads) {
  kesta::testing::TempDir dir;
  const fs::path file = dir / "history-server.ini";
  ASSERT_TRUE(SaveHistoryServer(file, Unreachable(), false));
  const fs::path secret = dir / "history-server.password";
  ASSERT_TRUE(fs::exists(secret));
#ifndef _WIN32
  EXPECT_EQ(fs::status(secret).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
#endif
  EXPECT_THAT(Slurp(file), Not(HasSubstr("Пароль")));
  const HistoryServerChoice back = LoadHistoryServer(file);
  EXPECT_TRUE(back.enabled);
  EXPECT_EQ(back.server.host, "127.0.0.1");
  EXPECT_EQ(back.server.port, 1);
  EXPECT_EQ(back.server.database, "kesta");
  EXPECT_EQ(back.server.user, "installer");
  EXPECT_EQ(back.server.password, kPassword);
  EXPECT_EQ(back.server.sslmode, "require");
  // No password, no password file.
  HistoryServerChoice none = back;
  none.server.password.clear();
  ASSERT_TRUE(SaveHistoryServer(file, none, false));
  EXPECT_FALSE(fs::exists(secret));
  EXPECT_FALSE(LoadHistoryServer(dir / "missing.ini").enabled);
}

TEST(HistoryServerSetting, TheDialogShowsTheSettingAndMasksThePassword) {
  HistoryServerDialog dialog(Unreachable());
  EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("Конфигурация"));
  auto* password = dialog.findChild<QLineEdit*>("HistoryServerPassword");
  ASSERT_NE(password, nullptr);
  EXPECT_EQ(password->echoMode(), QLineEdit::Password);
  dialog.findChild<QLineEdit*>("HistoryServerHost")->setText(" db.example.org ");
  dialog.findChild<QSpinBox*>("HistoryServerPort")->setValue(6432);
  dialog.findChild<QComboBox*>("HistoryServerSslMode")->setCurrentIndex(0);
  password->setText("другой");
  const HistoryServerChoice c = dialog.Choice();
  EXPECT_EQ(c.server.host, "db.example.org");
  EXPECT_EQ(c.server.port, 6432);
  EXPECT_EQ(c.server.sslmode, "prefer");
  EXPECT_EQ(c.server.password, "другой");
  EXPECT_EQ(c.server.user, "installer");
  EXPECT_EQ(history::ServerUriOf(c.server),
            "postgresql://installer:%D0%B4%D1%80%D1%83%D0%B3%D0%BE%D0%B9@db.example.org:6432/kesta?sslmode=prefer");
}

TEST(HistoryServerSetting, TheStatusBarCountsEntriesThatWaitForTheServer) {
  kesta::testing::TempDir dir;
  const fs::path settings = dir / "history-server.ini";
  ASSERT_TRUE(SaveHistoryServer(settings, Unreachable(), false));
  const QByteArray oldData = qgetenv("XDG_DATA_HOME"), oldHistory = qgetenv("KESTA_PX_HISTORY");
  qputenv("XDG_DATA_HOME", QByteArray::fromStdString((dir / "data").string()));
  qunsetenv("KESTA_PX_HISTORY");
  {
    ScriptedDialogs dialogs;
    FormOptions options;
    options.portSettingsFile = dir / "port.ini";
    options.workingDirectory = dir.path();
    options.hooks = dialogs.Hooks();
    options.historyServerFile = settings;
    options.historyFile = dir / "history.sqlite";
    TForm1 form(std::move(options));
    HistoryServerLink& link = form.HistoryServer();
    ASSERT_NE(link.MenuItem(), nullptr);
    auto* waiting = form.statusBar()->findChild<QLabel*>("HistoryWaiting");
    ASSERT_NE(waiting, nullptr);
    EXPECT_FALSE(waiting->isVisibleTo(&form));
    ASSERT_NE(link.Store(), nullptr);
    history::Entry e;
    e.operation = history::Operation::FileSave;
    e.filePath = (dir / "a.kst").string();
    link.Store()->Add(e);
    link.Store()->Add(history::Entry{});
    EXPECT_TRUE(waiting->isVisibleTo(&form));
    EXPECT_EQ(waiting->text(), QString::fromUtf8("История: 2 записей не отправлено"));
    // The send at start, on its own thread, says why the server was not reached.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !link.SendRunning(); }, 10'000));
    const std::string said = form.statusBar()->currentMessage().toStdString();
    EXPECT_THAT(said, HasSubstr("сервер истории"));
    EXPECT_THAT(said, HasSubstr("127.0.0.1"));
    EXPECT_THAT(said, Not(HasSubstr(kPassword)));
    link.Send();  // the timer's step: still unreachable, still counted
    EXPECT_TRUE(link.SendRunning());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !link.SendRunning(); }, 10'000));
    EXPECT_EQ(waiting->text(), QString::fromUtf8("История: 2 записей не отправлено"));
    // Both are in this computer's file all the same.
    EXPECT_EQ(link.Store()->List({}).size(), 2u);
  }
  qputenv("XDG_DATA_HOME", oldData);
  if (!oldHistory.isEmpty()) qputenv("KESTA_PX_HISTORY", oldHistory);
}

// The window records through the store of the server setting: its saves wait to be sent while
// the server cannot be reached, and a changed setting takes effect without a restart.
class WindowHistoryServer : public FormTest {
 protected:
  WindowHistoryServer() {
    historyFile = dir / "history.sqlite";
    historyServerFile = dir / "history-server.ini";
  }

  void SaveAs(const std::string& name) {
    dialogs.files = {FileChoice{dir / name, 1}};
    Form().Menu().MFile_Save->trigger();
    Form().Core().DataModified = false;
  }

  QLabel* Waiting() { return Form().statusBar()->findChild<QLabel*>("HistoryWaiting"); }
};

TEST_F(WindowHistoryServer, ASaveWaitsForAnUnreachableServerAndANewSettingTakesOverAtOnce) {
  ASSERT_TRUE(SaveHistoryServer(historyServerFile, Unreachable(), false));
  TForm1& form = Form();
  form.show();
  NewOfType(0);
  form.History().LabelField()->setText(QString::fromUtf8("Ленина 5/2"));
  emit form.History().LabelField()->editingFinished();
  SaveAs("a.kst");
  ASSERT_NE(Waiting(), nullptr);
  EXPECT_TRUE(Waiting()->isVisibleTo(&form));
  EXPECT_EQ(Waiting()->text(), QString::fromUtf8("История: 1 записей не отправлено"));
  SaveAs("b.kst");
  EXPECT_EQ(Waiting()->text(), QString::fromUtf8("История: 2 записей не отправлено"));
  // Both are in this computer's file, and the window's history lists them from there.
  EXPECT_EQ(history::OpenSqliteHistory(historyFile)->List({}).size(), 2u);
  form.Menu().History->trigger();
  EXPECT_EQ(form.History().Window().RowCount(), 2);

  // The server given up: the window records into this computer's file alone, the object kept.
  HistoryServerChoice off = Unreachable();
  off.enabled = false;
  ASSERT_TRUE(SaveHistoryServer(historyServerFile, off, false));
  form.HistoryServer().Reopen();
  form.HistoryServer().onReopened();
  EXPECT_EQ(form.HistoryServer().Store(), nullptr);
  EXPECT_FALSE(Waiting()->isVisibleTo(&form));
  SaveAs("c.kst");
  const std::vector<history::Entry> stored = history::OpenSqliteHistory(historyFile)->List({});
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_EQ(stored[0].label, "Ленина 5/2");
  EXPECT_TRUE(form.History().Window().isVisible()) << "an open history window stays open";
  EXPECT_EQ(form.History().Window().RowCount(), 3);
}

}  // namespace
}  // namespace kesta::ui::testing
