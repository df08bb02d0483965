// The window with the team's history on a real PostgreSQL server that the test starts: a chip
// read in the window reaches the server and another computer finds its key; while the server is
// stopped the read waits, counted in the status bar, and goes once the server is back; the key
// search "во всех объектах" reads the server, other computers' entries included; entries from
// before the server are offered, a refused one is counted, a file that cannot be used leaves the
// server to keep the entries. With the server frozen (its processes stopped) the window keeps turning while it lists, searches and
// opens a file; an older answer never covers a newer one; the window closes without waiting.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <signal.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "form_fixture.h"
#include "history/chip_entries.h"
#include "history/key_index.h"
#include "history/pg_support.h"
#include "history/sqlite_history_store.h"
#include "history/synced_history_store.h"
#include "layouts/layouts.h"
#include "sim/virtual_adapter.h"
#include "ui/find_key_dialog.h"
#include "ui/history_binding.h"
#include "ui/history_window.h"
#include "ui/history_server_link.h"
#include "ui/history_server_settings.h"
#include "ui/port_menu.h"
#include "ui/virtual_adapter_panel.h"

namespace kesta::ui::testing {
namespace {

using history::testing::Server;
using history::testing::TempFolder;

constexpr std::uint32_t kKey = 0x0A0B0C;

// A FIM-72 24C16 chip whose apartment 99 holds the key.
sim::Chip ChipWithKey(std::uint16_t code7) {
  KeyDatabase db;
  ResetToDefaults(db, IntercomType::Fim72);
  db.CodeTable[7] = code7;
  db.KeyTable[6 * 99] = 0xFF000000u | kKey;
  Image image = StoreType01Image(db);
  image.resize(ChipSize(ChipKind::Chip24C16), 0xFF);
  return sim::Chip{ChipKind::Chip24C16, image, {}};
}

class WindowOnServer : public FormTest {
 protected:
  void SetUp() override {
    if (!Server().Installed()) GTEST_SKIP() << Server().Problem();
    ASSERT_TRUE(Server().Running()) << Server().Problem();
    static int made = 0;
    database = Server().CreateDatabase("window_history_" + std::to_string(++made));
    ASSERT_EQ(Server().Exec(database, "SELECT 1"), "");
    uri = Server().Uri(database);
    HistoryServerChoice choice;
    choice.enabled = true;
    choice.server.host = Server().SocketFolder();
    choice.server.port = Server().Port();
    choice.server.database = database;
    choice.server.user = history::testing::PgTestServer::kUser;
    choice.server.password = history::testing::PgTestServer::kPassword;
    choice.server.sslmode = "prefer";
    historyFile = dir / "history.sqlite";
    historyServerFile = dir / "history-server.ini";
    ASSERT_TRUE(SaveHistoryServer(historyServerFile, choice, false));
  }
  void TearDown() override {
    if (Server().Installed() && !Server().Running()) Server().Start();
  }

  void ReadChip(const std::string& label, std::uint16_t code7) {
    QLineEdit* field = Form().History().LabelField();
    field->setText(QString::fromStdString(label));
    emit field->editingFinished();
    Form().Adapter().Insert(ChipWithKey(code7));
    Form().Menu().N24c162->trigger();
  }

  // Another laptop: its own history file in front of the same server.
  std::unique_ptr<history::HistoryStore> OtherComputer() {
    return history::OpenHistory(laptop.path / "history.sqlite", uri, nullptr);
  }

  // Why the window's store could not use the server, for a failure's message.
  std::string ServerProblem() {
    const auto* synced = dynamic_cast<const history::SyncedHistoryStore*>(Form().HistoryServer().Store().get());
    return synced ? synced->Problem() : "no server store";
  }

  QLabel* Waiting() { return Form().statusBar()->findChild<QLabel*>("HistoryWaiting"); }

  std::string database;
  std::string uri;
  TempFolder laptop;
};

TEST_F(WindowOnServer, AReadReachesTheServerAndWaitsWhileItIsStopped) {
  TForm1& form = ShownOnVirtualAdapter();
  ReadChip("Ленина 5/2", 0x1111);
  // Sent on the link's own thread right after the read.
  EXPECT_TRUE(QTest::qWaitFor([&] { return Server().Value(database, "SELECT count(*) FROM entries") == "1"; }, 10'000))
      << ServerProblem();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !form.HistoryServer().SendRunning(); }, 10'000));
  EXPECT_FALSE(Waiting()->isVisibleTo(&form));
  {
    const auto other = OtherComputer();
    const std::vector<history::KeyPlace> places = other->FindKey(kKey);
    ASSERT_EQ(places.size(), 1u);
    EXPECT_EQ(places[0].label, "Ленина 5/2");
    EXPECT_EQ(places[0].apartment, 99);
  }

  ASSERT_TRUE(Server().Stop());
  ReadChip("Мира 3", 0x2222);
  EXPECT_EQ(form.Core().doc.db.CodeTable[7], 0x2222) << "the read itself is not held up";
  EXPECT_TRUE(Waiting()->isVisibleTo(&form));
  EXPECT_EQ(Waiting()->text(), QString::fromUtf8("История: 1 запись не отправлена"));

  EXPECT_TRUE(QTest::qWaitFor([&] { return !form.HistoryServer().SendRunning(); }, 10'000));
  EXPECT_EQ(Waiting()->text(), QString::fromUtf8("История: 1 запись не отправлена")) << "still waiting";
  EXPECT_NE(ServerProblem(), "") << "the window's reading knows the server is silent";
  EXPECT_TRUE(form.statusBar()->currentMessage().startsWith(QString::fromUtf8("Сервер истории недоступен (")))
      << form.statusBar()->currentMessage().toStdString();

  ASSERT_TRUE(Server().Start());
  form.HistoryServer().Send();  // the timer's step
  EXPECT_TRUE(QTest::qWaitFor([&] { return !Waiting()->isVisibleTo(&form); }, 10'000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !form.HistoryServer().SendRunning(); }, 10'000));
  EXPECT_EQ(ServerProblem(), "") << "and that it answers again";
  EXPECT_EQ(form.statusBar()->currentMessage(), QString()) << "the problem leaves the status bar at once";
  EXPECT_EQ(Server().Value(database, "SELECT count(*) FROM entries"), "2");
  EXPECT_EQ(Server().Value(database, "SELECT count(*) FROM entries WHERE label = 'Мира 3'"), "1");
  form.HistoryServer().Send();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !form.HistoryServer().SendRunning(); }, 10'000));
  EXPECT_EQ(Server().Value(database, "SELECT count(*) FROM entries"), "2") << "sent once";
}

TEST_F(WindowOnServer, TheKeySearchInAllObjectsFindsOtherComputersEntriesOnTheServer) {
  TForm1& form = ShownOnVirtualAdapter();
  ReadChip("Ленина 5/2", 0x1111);
  OtherComputer()->Add(history::testing::ReadEntry("Садовая 1", {{57, kKey}}, "laptop-2"));

  form.Menu().AFindKey->trigger();
  FindKeyDialog* find = form.FindKey();
  ASSERT_NE(find, nullptr);
  find->EverywhereBox()->setChecked(true);
  find->findChild<QLineEdit*>(QStringLiteral("FindKeyText"))->setText(QStringLiteral("0A0B0C"));
  find->FindOrNext();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !find->Searching(); }, 10'000)) << "asked off the window's thread";
  std::vector<std::string> objects;
  for (const history::KeyPlace& p : find->ObjectPlaces())
    objects.push_back(p.label + ": " + history::PlaceText(p.where, p.apartment, p.keyNumber));
  std::sort(objects.begin(), objects.end());
  EXPECT_EQ(objects, (std::vector<std::string>{"Ленина 5/2: кв. 99, ключ 1", "Садовая 1: кв. 57, ключ 1"}));
}

QLabel* Offer(TForm1& form) { return form.statusBar()->findChild<QLabel*>("HistoryEarlierOffer"); }

bool SentAll(TForm1& form) {
  return QTest::qWaitFor([&] { return !form.HistoryServer().SendRunning(); }, 10'000);
}

TEST_F(WindowOnServer, TheEntriesRecordedBeforeTheServerAreOfferedOnceAndSentWhenTheUserSaysSo) {
  {
    auto alone = history::OpenSqliteHistory(historyFile);
    alone->Add(history::testing::ReadEntry("Ленина 1", {}));
    alone->Add(history::testing::ReadEntry("Ленина 2", {}));
  }
  TForm1& form = ShownOnVirtualAdapter();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Offer(form)->isVisibleTo(&form); }, 10'000)) << ServerProblem();
  EXPECT_TRUE(Offer(form)->text().contains(QString::fromUtf8("нет 2 записей, сделанных до его подключения")))
      << Offer(form)->text().toStdString();
  EXPECT_EQ(Server().Value(database, "SELECT count(*) FROM entries"), "0") << "nothing sent unasked";
  emit Offer(form)->linkActivated(QStringLiteral("send"));
  EXPECT_FALSE(Offer(form)->isVisibleTo(&form));
  EXPECT_TRUE(QTest::qWaitFor([&] { return Server().Value(database, "SELECT count(*) FROM entries") == "2"; }, 10'000))
      << ServerProblem();
  // Asked once for this file and server: not again when the window reopens the store.
  form.HistoryServer().Reopen();
  EXPECT_TRUE(SentAll(form));
  EXPECT_FALSE(Offer(form)->isVisibleTo(&form));
}

TEST_F(WindowOnServer, AnEntryTheServerRefusesIsCountedInTheStatusBarAndTheNextReadArrives) {
  {
    // Queued by an earlier program with a label typed in a CP1251 terminal.
    auto earlier = history::OpenSyncedHistory(historyFile, uri, nullptr, {}, history::Sending::Later);
    earlier->Add(history::testing::ReadEntry("\xD3\xEB. \xCB\xE5\xED\xE8\xED\xE0 5", {}));
  }
  TForm1& form = ShownOnVirtualAdapter();
  ReadChip("Мира 3", 0x2222);
  EXPECT_TRUE(QTest::qWaitFor([&] { return Server().Value(database, "SELECT count(*) FROM entries") == "1"; }, 10'000))
      << ServerProblem();
  EXPECT_TRUE(SentAll(form));
  EXPECT_TRUE(Waiting()->isVisibleTo(&form));
  EXPECT_EQ(Waiting()->text(), QString::fromUtf8("История: 1 запись не принята сервером"));
  EXPECT_FALSE(Offer(form)->isVisibleTo(&form)) << "nothing recorded before the server";
}

TEST_F(WindowOnServer, WithoutAUsableHistoryFileAReadGoesStraightToTheServerAndTheStatusBarSaysSo) {
  std::filesystem::create_directory(historyFile);  // a folder where the file should be
  TForm1& form = ShownOnVirtualAdapter();
  ReadChip("Ленина 5/2", 0x1111);
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return Server().Value(database, "SELECT count(*) FROM entries WHERE label = 'Ленина 5/2'") == "1"; }, 10'000))
      << ServerProblem();
  EXPECT_TRUE(SentAll(form));
  EXPECT_TRUE(Waiting()->isVisibleTo(&form));
  EXPECT_EQ(Waiting()->text(), QString::fromUtf8("История этого компьютера недоступна"));
  EXPECT_TRUE(Waiting()->toolTip().contains(QString::fromUtf8("записи идут прямо на сервер")));
}

// The test server frozen as a dead network path leaves it: its processes stopped (SIGSTOP), so
// that a connection is accepted and a query sent but nothing ever answers. Resumed when this
// goes, or after `longest` on its own, so that a window that waits for the server ends the test
// as a failure rather than a hang.
class FrozenServer {
 public:
  explicit FrozenServer(std::chrono::seconds longest = std::chrono::seconds(20)) {
    std::ifstream pidFile(Server().SocketFolder() + "/data/postmaster.pid");
    pid_t postmaster = 0;
    pidFile >> postmaster;
    if (postmaster <= 0) return;
    pids_.push_back(postmaster);
    for (const auto& process : std::filesystem::directory_iterator("/proc")) {
      std::ifstream stat(process.path() / "stat");
      std::string line;
      if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) continue;
      // "pid (name) state ppid ...": the name may hold spaces, the part after its ")" not.
      std::istringstream rest(line.substr(line.rfind(')') + 2));
      char state = 0;
      pid_t parent = 0;
      rest >> state >> parent;
      if (parent == postmaster) pids_.push_back(std::stoi(process.path().filename().string()));
    }
    for (pid_t pid : pids_) stopped_ += kill(pid, SIGSTOP) == 0 ? 1 : 0;
    watchdog_ = std::thread([this, longest] {
      std::unique_lock lock(mutex_);
      if (!resumed_.wait_for(lock, longest, [this] { return thawed_; })) {
        ranOut_ = true;
        ResumeLocked();
      }
    });
  }
  ~FrozenServer() {
    Thaw();
    if (watchdog_.joinable()) watchdog_.join();
  }
  // The postmaster and its helpers were stopped (the test may signal them: root, or their owner).
  bool Frozen() const { return stopped_ > 1 && stopped_ == pids_.size(); }
  void Thaw() {
    const std::lock_guard lock(mutex_);
    ResumeLocked();
  }
  // The server was resumed by the watchdog: something waited for it all that time.
  bool RanOut() {
    const std::lock_guard lock(mutex_);
    return ranOut_;
  }

 private:
  void ResumeLocked() {
    if (thawed_) return;
    thawed_ = true;
    for (pid_t pid : pids_) kill(pid, SIGCONT);
    resumed_.notify_all();
  }

  std::vector<pid_t> pids_;
  std::size_t stopped_ = 0;
  std::mutex mutex_;
  std::condition_variable resumed_;
  bool thawed_ = false;
  bool ranOut_ = false;
  std::thread watchdog_;
};

// Proves that the window's event loop keeps turning: a timer that should tick every 20 ms, and
// the longest time it went without a tick.
class TurnGauge {
 public:
  TurnGauge() {
    timer_.setInterval(20);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    last_ = Clock::now();
    timer_.start();
  }
  // The longest gap so far, the one still open included.
  std::chrono::milliseconds Longest() {
    Tick();
    return longest_;
  }

 private:
  using Clock = std::chrono::steady_clock;
  void Tick() {
    const Clock::time_point now = Clock::now();
    longest_ = std::max(longest_, std::chrono::duration_cast<std::chrono::milliseconds>(now - last_));
    last_ = now;
  }
  QTimer timer_;
  Clock::time_point last_;
  std::chrono::milliseconds longest_{0};
};

// A turn every 100 ms is what the window keeps; a loaded machine may hold a tick back now and
// then, a window that waits for the frozen server holds it for seconds.
constexpr std::chrono::milliseconds kLongestTurn{1'000};

// Typed key by key, as a person types (Cyrillic included).
void TypeInto(QWidget* field, const QString& text) {
  for (const QChar c : text) {
    QTest::sendKeyEvent(QTest::Press, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
    QTest::sendKeyEvent(QTest::Release, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
  }
}

// The longest turn is also kept in the test's report (--gtest_output=xml).
void ExpectTheWindowTurned(TurnGauge& gauge) {
  const std::chrono::milliseconds longest = gauge.Longest();
  ::testing::Test::RecordProperty("longest_turn_ms", static_cast<int>(longest.count()));
  EXPECT_LT(longest, kLongestTurn) << "the window waited for the frozen server";
}

QStringList Labels(HistoryWindow& window) {
  QStringList labels;
  for (int row = 0; row < window.RowCount(); ++row) labels << window.CellText(row, HistoryColumn::Label);
  return labels;
}

class WindowOnFrozenServer : public WindowOnServer {
 protected:
  // This computer's read ("Ленина 5/2") sent, and another computer's ("Садовая 1") on the server:
  // a listing that holds both came from the server.
  TForm1& ShownWithTwoObjects() {
    TForm1& form = ShownOnVirtualAdapter();
    ReadChip("Ленина 5/2", 0x1111);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Server().Value(database, "SELECT count(*) FROM entries") == "1"; }, 10'000))
        << ServerProblem();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form.HistoryServer().SendRunning(); }, 10'000));
    OtherComputer()->Add(history::testing::ReadEntry("Садовая 1", {{57, kKey}}, "laptop-2"));
    return form;
  }

  HistoryWindow& ListedHistory() {
    Form().Menu().History->trigger();
    HistoryWindow& window = Form().History().Window();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.Loading(); }, 10'000));
    return window;
  }
};

TEST_F(WindowOnFrozenServer, TheWindowKeepsTurningWhileItListsSearchesAndFindsAKeyOnAFrozenServer) {
  TForm1& form = ShownWithTwoObjects();
  HistoryWindow& window = ListedHistory();
  ASSERT_EQ(window.RowCount(), 2) << ServerProblem();
  form.Menu().AFindKey->trigger();
  FindKeyDialog* find = form.FindKey();
  ASSERT_NE(find, nullptr);
  find->EverywhereBox()->setChecked(true);
  find->findChild<QLineEdit*>(QStringLiteral("FindKeyText"))->setText(QStringLiteral("0A0B0C"));

  FrozenServer frozen;
  ASSERT_TRUE(frozen.Frozen());
  TurnGauge gauge;
  window.Reload();
  EXPECT_TRUE(window.Loading());
  EXPECT_EQ(window.details->text(), QString::fromUtf8("Чтение истории..."));
  TypeInto(window.search, QString::fromUtf8("Садов"));
  EXPECT_EQ(window.RowCount(), 2) << "the rows shown stay while the new ones are asked";
  find->FindOrNext();
  EXPECT_TRUE(find->Searching());
  EXPECT_EQ(find->findChild<QLabel*>(QStringLiteral("FindKeyResult"))->text(),
            QString::fromUtf8("Ключ 0A 0B 0C: поиск в истории..."));
  QTest::qWait(1'500);  // the search box's pause has passed: its listing waits for the server too
  EXPECT_TRUE(window.Loading());
  EXPECT_TRUE(find->Searching());
  ExpectTheWindowTurned(gauge);

  frozen.Thaw();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !window.Loading() && !find->Searching(); }, 20'000));
  EXPECT_FALSE(frozen.RanOut());
  EXPECT_EQ(Labels(window), QStringList{QString::fromUtf8("Садовая 1")}) << "the search's rows, from the server";
  EXPECT_EQ(window.details->text(), QString::fromUtf8("Записей: 1"));
  EXPECT_EQ(find->ObjectPlaces().size(), 2u) << "both computers' objects";
}

TEST_F(WindowOnFrozenServer, AnOlderListingThatAnswersLateNeverCoversTheNewerOne) {
  ShownWithTwoObjects();
  HistoryWindow& window = ListedHistory();
  ASSERT_EQ(window.RowCount(), 2) << ServerProblem();
  std::vector<QStringList> shown;  // every listing the table took
  QObject::connect(window.table->model(), &QAbstractItemModel::modelReset, &window,
                   [&] { shown.push_back(Labels(window)); });

  FrozenServer frozen;
  ASSERT_TRUE(frozen.Frozen());
  window.search->setText(QString::fromUtf8("Садов"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window.search->text().isEmpty() && window.Loading(); }, 1'000));
  QTest::qWait(window.kSearchPauseMs + 200);  // that listing is asked, and waits for the server
  window.search->setText(QString::fromUtf8("Ленина"));  // the newer one queues behind it
  QTest::qWait(window.kSearchPauseMs + 200);
  EXPECT_TRUE(shown.empty()) << "nothing answered while the server is frozen";

  frozen.Thaw();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !window.Loading(); }, 20'000));
  EXPECT_FALSE(frozen.RanOut());
  EXPECT_EQ(Labels(window), QStringList{QString::fromUtf8("Ленина 5/2")});
  EXPECT_EQ(shown, std::vector<QStringList>{QStringList{QString::fromUtf8("Ленина 5/2")}})
      << "the older search's rows were never shown";
}

TEST_F(WindowOnFrozenServer, ClosingTheHistoryAndTheMainWindowDuringAListingDoesNotWaitForTheServer) {
  TForm1& form = ShownWithTwoObjects();
  HistoryWindow& window = ListedHistory();
  form.Menu().AFindKey->trigger();
  form.FindKey()->EverywhereBox()->setChecked(true);
  form.FindKey()->findChild<QLineEdit*>(QStringLiteral("FindKeyText"))->setText(QStringLiteral("0A0B0C"));
  const std::weak_ptr<history::HistoryStore> readingStore = form.HistoryServer().Reading().store;
  ASSERT_FALSE(readingStore.expired());

  FrozenServer frozen;
  ASSERT_TRUE(frozen.Frozen());
  window.Reload();
  form.FindKey()->FindOrNext();
  ReadChip("Мира 3", 0x2222);  // its sending waits for the server too
  QTest::qWait(200);
  ASSERT_TRUE(window.Loading());
  window.close();
  form.close();
  EndRun();  // the window and everything it owns are gone: nothing waited for the server
  EXPECT_FALSE(frozen.RanOut()) << "closing waited for the frozen server";
  // The listing under way is ended and lets its store go, the server still frozen; its answer
  // reaches nothing.
  EXPECT_TRUE(QTest::qWaitFor([&] { return readingStore.expired(); }, 5'000));
  EXPECT_FALSE(frozen.RanOut());

  frozen.Thaw();
  // The read whose sending was ended still waits in this computer's file and goes at the next
  // start (once, whether or not the server had taken it before the sending was ended).
  TForm1& next = Form();
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return Server().Value(database, "SELECT count(*) FROM entries WHERE label = 'Мира 3'") == "1"; }, 20'000))
      << ServerProblem();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !next.HistoryServer().SendRunning(); }, 10'000));
}

TEST_F(WindowOnFrozenServer, AFileOpenedWhileTheServerIsFrozenShowsAtOnceAndItsObjectFollows) {
  TForm1& form = ShownOnVirtualAdapter();
  ListedHistory().close();  // the reading is connected to the server before it freezes
  NewOfType(0);
  const std::filesystem::path file = dir / "подъезд.kst";
  dialogs.files = {FileChoice{file, 1}};
  form.Menu().MFile_Save->trigger();
  // The file's object is known only on the server (given to it in another history of this
  // computer's user).
  history::Entry named;
  named.operation = history::Operation::FileSave;
  named.filePath = history::FileEntryPath(file);
  named.label = "Садовая 1";
  OtherComputer()->Add(named);
  NewOfType(0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !form.HistoryServer().SendRunning(); }, 10'000));

  FrozenServer frozen;
  ASSERT_TRUE(frozen.Frozen());
  TurnGauge gauge;
  dialogs.files = {FileChoice{file, 1}};
  form.Menu().AOpen->trigger();
  EXPECT_TRUE(form.Core().FileOpened);
  EXPECT_EQ(form.Core().CurrentFileName, file.string()) << "the file is shown at once";
  EXPECT_EQ(form.History().LabelField()->text(), QString()) << "its object is on its way";
  QTest::qWait(500);
  ExpectTheWindowTurned(gauge);

  frozen.Thaw();
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return form.History().LabelField()->text() == QString::fromUtf8("Садовая 1"); }, 20'000))
      << ServerProblem();
  EXPECT_FALSE(frozen.RanOut());
  // The opening's entry takes the object too.
  history::ListFilter openings;
  openings.operation = history::Operation::FileOpen;
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        const std::vector<history::Entry> opened = history::OpenSqliteHistory(historyFile)->List(openings);
        return opened.size() == 1 && opened[0].label == "Садовая 1";
      },
      10'000));
}

TEST_F(WindowOnFrozenServer, AChipReadWhileTheServerIsFrozenShowsAtOnceAndTheDoubtAboutItsObjectFollows) {
  TForm1& form = ShownOnVirtualAdapter();
  ListedHistory().close();  // the reading is connected to the server before it freezes
  ReadChip("Ленина 5/2", 0x1111);
  EXPECT_TRUE(QTest::qWaitFor([&] { return Server().Value(database, "SELECT count(*) FROM entries") == "1"; }, 10'000))
      << ServerProblem();
  QLineEdit* object = form.History().LabelField();
  ASSERT_FALSE(object->property("doubtful").toBool());

  FrozenServer frozen;
  ASSERT_TRUE(frozen.Frozen());
  TurnGauge gauge;
  ReadChip("Ленина 5/2", 0x2222);  // another chip for the same object
  EXPECT_EQ(form.Core().doc.db.CodeTable[7], 0x2222) << "the read is shown at once";
  EXPECT_FALSE(object->property("doubtful").toBool()) << "the object's latest entry is still asked";
  QTest::qWait(500);
  ExpectTheWindowTurned(gauge);

  frozen.Thaw();
  EXPECT_TRUE(QTest::qWaitFor([&] { return object->property("doubtful").toBool(); }, 20'000)) << ServerProblem();
  EXPECT_FALSE(frozen.RanOut());
  EXPECT_TRUE(object->toolTip().contains(QString::fromUtf8("отличается от последней записи объекта «Ленина 5/2»")))
      << object->toolTip().toStdString();
}

TEST_F(WindowOnFrozenServer, ANewServerSettingDuringAListingAndASendTakesOverWithoutWaiting) {
  TForm1& form = ShownWithTwoObjects();
  HistoryWindow& listed = ListedHistory();
  const std::weak_ptr<history::HistoryStore> oldReading = form.HistoryServer().Reading().store;

  FrozenServer frozen;
  ASSERT_TRUE(frozen.Frozen());
  listed.Reload();
  ReadChip("Мира 3", 0x2222);  // its sending waits for the server
  QTest::qWait(200);
  ASSERT_TRUE(form.HistoryServer().SendRunning());
  ASSERT_TRUE(listed.Loading());
  // The server given up (the dialog's OK): this computer's file at once, nothing waited for.
  HistoryServerChoice off = LoadHistoryServer(historyServerFile);
  off.enabled = false;
  ASSERT_TRUE(SaveHistoryServer(historyServerFile, off, false));
  form.HistoryServer().Reopen();
  form.HistoryServer().onReopened();
  EXPECT_FALSE(frozen.RanOut()) << "the new setting waited for the frozen server";
  EXPECT_FALSE(form.HistoryServer().SendRunning()) << "the old send's end is not this setting's";
  HistoryWindow& window = form.History().Window();
  EXPECT_TRUE(window.isVisible());
  EXPECT_FALSE(window.Loading());
  EXPECT_EQ(Labels(window), (QStringList{QString::fromUtf8("Мира 3"), QString::fromUtf8("Ленина 5/2")}))
      << "this computer's file, listed at once";

  frozen.Thaw();
  EXPECT_TRUE(QTest::qWaitFor([&] { return oldReading.expired(); }, 20'000)) << "the old reading ends and lets go";
  EXPECT_EQ(Labels(window), (QStringList{QString::fromUtf8("Мира 3"), QString::fromUtf8("Ленина 5/2")}))
      << "the old setting's late answer reaches nothing";
}

}  // namespace
}  // namespace kesta::ui::testing
