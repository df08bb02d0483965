// The window's setting of the team's history server and its count of entries not yet sent.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QSettings>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <sstream>

#include "app/history_commands.h"
#include "form_fixture.h"
#include "history/sqlite_history_store.h"
#include "history/synced_history_store.h"
#ifndef _WIN32
#include "sim/sim_process.h"
#endif
#include "scripted_dialogs.h"
#include "support/temp_dir.h"
#include "ui/form1.h"
#include "ui/history_binding.h"
#include "ui/history_server_dialog.h"
#include "ui/history_server_link.h"
#include "ui/history_window.h"
#include "ui/history_server_settings.h"
#include "ui/server_problem_words.h"
#include "ui/transfer_gate.h"

#include <QMessageBox>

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

TEST(HistoryServerSetting, VerifyFullTakesARootCertificateFileThatTheSettingKeeps) {
  kesta::testing::TempDir dir;
  const fs::path file = dir / "history-server.ini";
  HistoryServerChoice choice = Unreachable();
  choice.server.sslmode = "verify-full";
  choice.server.sslrootcert = "/etc/kesta/корень.crt";
  ASSERT_TRUE(SaveHistoryServer(file, choice, false));
  const HistoryServerChoice back = LoadHistoryServer(file);
  EXPECT_EQ(back.server.sslmode, "verify-full");
  EXPECT_EQ(back.server.sslrootcert, "/etc/kesta/корень.crt");

  HistoryServerDialog dialog(back);
  auto* mode = dialog.findChild<QComboBox*>("HistoryServerSslMode");
  auto* root = dialog.findChild<QLineEdit*>("HistoryServerRootCertificate");
  ASSERT_NE(mode, nullptr);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(mode->currentData().toString(), QStringLiteral("verify-full"));
  EXPECT_EQ(root->text(), QString::fromUtf8("/etc/kesta/корень.crt"));
  EXPECT_TRUE(root->isEnabled());
  EXPECT_THAT(history::ServerUriOf(dialog.Choice().server),
              HasSubstr("?sslmode=verify-full&sslrootcert=%2Fetc%2Fkesta%2F%D0%BA%D0%BE%D1%80%D0%B5%D0%BD%D1%8C.crt"));
  // The modes that check nothing take no certificate.
  mode->setCurrentIndex(mode->findData(QStringLiteral("require")));
  EXPECT_FALSE(root->isEnabled());
  EXPECT_EQ(dialog.Choice().server.sslrootcert, "");
  EXPECT_THAT(history::ServerUriOf(dialog.Choice().server), Not(HasSubstr("sslrootcert")));
  // A mode written by hand that the dialog does not offer reads as the default.
  {
    QSettings edited(QString::fromStdString(file.string()), QSettings::IniFormat);
    edited.setValue("sslmode", "allow");
  }
  EXPECT_EQ(LoadHistoryServer(file).server.sslmode, "prefer");
}

// libpq's English and the server's whole address become a short Russian sentence; the store's
// own text stays for the details.
TEST(HistoryServerWords, TheServersFailuresInTheWindowsWords) {
  const std::string server = " (postgresql://kesta@host:5432/db)";
  const std::pair<std::string, std::string> cases[] = {
      {"сервер истории недоступен: Connection refused Is the server running on that host and accepting TCP/IP "
       "connections?" + server,
       "Сервер истории недоступен (kesta@host:5432/db): нет связи"},
      {"История недоступна: сервер истории недоступен: No such file or directory Is the server running locally?" +
           server,
       "Сервер истории недоступен (kesta@host:5432/db): нет связи"},
      {"сервер истории недоступен: password authentication failed for user \"kesta\"" + server,
       "Сервер истории недоступен (kesta@host:5432/db): неверное имя пользователя или пароль"},
      {"сервер истории недоступен: database \"db\" does not exist" + server,
       "Сервер истории недоступен (kesta@host:5432/db): нет такой базы данных"},
      {"сервер истории недоступен: could not translate host name \"host\" to address: Name or service not known" +
           server,
       "Сервер истории недоступен (kesta@host:5432/db): имя сервера не найдено"},
      {"сервер истории недоступен: timeout expired" + server,
       "Сервер истории недоступен (kesta@host:5432/db): сервер не отвечает"},
      // A connection lost in the middle of a call.
      {"сервер истории postgresql://kesta@host:5432/db: server closed the connection unexpectedly This probably "
       "means the server terminated abnormally",
       "Сервер истории недоступен (kesta@host:5432/db): нет связи"},
      {"сервер истории postgresql://kesta@/db?host=/run/postgresql: no connection to the server",
       "Сервер истории недоступен (kesta@/db?host=/run/postgresql): нет связи"},
      {"сервер истории postgresql://kesta@host:5432/db: схема истории версии 3, эта версия знает 1",
       "Сервер истории (kesta@host:5432/db): схема истории версии 3, эта версия знает 1"},
      // The program's own deadlines, and TLS that checks the server.
      {"сервер истории недоступен: нет ответа за 4 с (postgresql://kesta@[::1]:5432/db)",
       "Сервер истории недоступен (kesta@[::1]:5432/db): нет ответа за 4 с"},
      {"сервер истории postgresql://kesta@host:5432/db: нет ответа за 10 с",
       "Сервер истории (kesta@host:5432/db): нет ответа за 10 с"},
      {"сервер истории недоступен: SSL error: certificate verify failed" + server,
       "Сервер истории недоступен (kesta@host:5432/db): сертификат сервера не заверен указанным корневым сертификатом"},
      {"сервер истории недоступен: server certificate for \"localhost\" does not match host name \"host\"" + server,
       "Сервер истории недоступен (kesta@host:5432/db): сертификат сервера выдан на другое имя"},
  };
  for (const auto& [technical, summary] : cases) {
    const ServerProblemWords words = ServerProblemInWords(technical);
    EXPECT_EQ(words.summary, summary) << technical;
    EXPECT_EQ(words.details, technical);
  }
  // The program's own words stay as they are.
  const std::string own = "История недоступна: файл истории занят другой программой";
  EXPECT_EQ(ServerProblemInWords(own).summary, own);
  EXPECT_EQ(ServerProblemInWords(own).details, "");
}

TEST(HistoryServerWords, AServersWarningShowsItsFirstLineAndKeepsTheServersOwnTextForTheDetails) {
  const std::string notice = "сервер истории postgresql://kesta@host:5432/db: предупреждение сервера\n"
                             "WARNING: terminating connection because of crash of another server process";
  const ServerProblemWords words = ServerProblemInWords(notice);
  EXPECT_EQ(words.summary, "Сервер истории (kesta@host:5432/db): предупреждение сервера");
  EXPECT_EQ(words.details, notice);
  const std::string badAddress = "адрес сервера истории задан неверно: код %00 недопустим, знак 23";
  EXPECT_EQ(ServerProblemInWords(badAddress).summary, badAddress);
}

TEST(HistoryServerWords, ACheckThatFailedShowsAWarningWithLibpqsWordsInTheDetails) {
  const std::string technical = "сервер истории недоступен: Connection refused (postgresql://kesta@host:5432/db)";
  const auto failed = ConnectionResultBox(nullptr, technical);
  EXPECT_EQ(failed->icon(), QMessageBox::Warning);
  EXPECT_EQ(failed->text(), QString::fromUtf8("Сервер истории недоступен (kesta@host:5432/db): нет связи"));
  EXPECT_EQ(failed->detailedText(), QString::fromStdString(technical));
  const auto answered = ConnectionResultBox(nullptr, std::nullopt);
  EXPECT_EQ(answered->icon(), QMessageBox::Information);
  EXPECT_TRUE(answered->detailedText().isEmpty());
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
    EXPECT_EQ(waiting->text(), QString::fromUtf8("История: 2 записи не отправлены"));
    // The send at start, on its own thread, says why the server was not reached.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !link.SendRunning(); }, 10'000));
    const std::string said = form.statusBar()->currentMessage().toStdString();
    EXPECT_THAT(said, HasSubstr("Сервер истории недоступен ("));
    EXPECT_THAT(said, HasSubstr("127.0.0.1:1/"));
    EXPECT_THAT(said, Not(HasSubstr("postgresql://")));
    EXPECT_THAT(said, Not(HasSubstr("onnect"))) << "no libpq English";
    EXPECT_THAT(said, Not(HasSubstr(kPassword)));
    EXPECT_THAT(form.statusBar()->toolTip().toStdString(), HasSubstr("postgresql://")) << "the details stay at hand";
    link.Send();  // the timer's step: still unreachable, still counted
    EXPECT_TRUE(link.SendRunning());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !link.SendRunning(); }, 10'000));
    EXPECT_EQ(waiting->text(), QString::fromUtf8("История: 2 записи не отправлены"));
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
  EXPECT_EQ(Waiting()->text(), QString::fromUtf8("История: 1 запись не отправлена"));
  SaveAs("b.kst");
  EXPECT_EQ(Waiting()->text(), QString::fromUtf8("История: 2 записи не отправлены"));
  // Both are in this computer's file, and the window's history lists them from there.
  EXPECT_EQ(history::OpenSqliteHistory(historyFile)->List({}).size(), 2u);
  form.Menu().History->trigger();
  // Listed off the window's thread: from this computer's file, the server being unreachable.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !form.History().Window().Loading(); }, 10'000));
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


// The pseudo-terminal simulator (POSIX).
#ifndef _WIN32
// "Сравнить с микросхемой" pumps the window's events while it reads: a server setting applied
// meanwhile (the dialog's OK) waits for the read to end, the read is recorded, and the window's
// other commands are refused at its gate.
TEST_F(WindowHistoryServer, AServerSettingDuringACompareWaitsForTheReadWhichIsRecorded) {
  ASSERT_TRUE(SaveHistoryServer(historyServerFile, Unreachable(), false));
  // A 24C16 on the simulator: the window waits out each frame's pauses, pumping its events.
  std::vector<std::uint8_t> blank(2048, 0xFF);
  kesta::testing::WriteBytes(dir / "chip.bin", blank);
  sim::testing::SimProcess sim({"--chip", "24c16", "--image", (dir / "chip.bin").string(), "--fast"});
  ASSERT_TRUE(sim.Started());
  ports = {{sim.Device(), ""}};
  TForm1& form = Form();
  form.show();
  NewOfType(0);

  bool ranDuringRead = false;
  bool deferred = false;
  int refused = 0;
  QTimer::singleShot(0, &form, [&] {
    ranDuringRead = form.Core().busy;
    HistoryServerChoice off = Unreachable();
    off.enabled = false;
    ASSERT_TRUE(SaveHistoryServer(historyServerFile, off, false));
    form.HistoryServer().Reopen();
    form.HistoryServer().onReopened();
    deferred = form.History().StorePending();
    const int before = form.Gate().Refused();
    QTest::keyClick(&form, Qt::Key_N, Qt::ControlModifier);
    QTest::mouseClick(form.menuBar(), Qt::LeftButton, {}, QPoint(10, 5));
    refused = form.Gate().Refused() - before;
  });
  form.Menu().CompareWithChip->trigger();
  EXPECT_TRUE(ranDuringRead) << "the setting came after the read";
  EXPECT_TRUE(deferred);
  EXPECT_GE(refused, 2) << "the window's own input reached its commands during the transfer";
  EXPECT_FALSE(form.History().StorePending()) << "the setting is applied once the read has ended";
  EXPECT_EQ(form.HistoryServer().Store(), nullptr);
  EXPECT_TRUE(form.History().Comparison().isVisible());
  // The compare's read is in this computer's history.
  const std::vector<history::Entry> stored = history::OpenSqliteHistory(historyFile)->List({});
  ASSERT_FALSE(stored.empty());
  EXPECT_EQ(stored[0].operation, history::Operation::ChipRead);
  EXPECT_EQ(stored[0].message, kCompareWithChipTitle);
}
#endif

}  // namespace
}  // namespace kesta::ui::testing
