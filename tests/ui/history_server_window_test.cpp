// The window with the team's history on a real PostgreSQL server that the test starts: a chip
// read in the window reaches the server and another computer finds its key; while the server is
// stopped the read waits, counted in the status bar, and goes once the server is back; the key
// search "во всех объектах" reads the server, other computers' entries included.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStatusBar>
#include <QTest>

#include "form_fixture.h"
#include "history/key_index.h"
#include "history/pg_support.h"
#include "history/sqlite_history_store.h"
#include "history/synced_history_store.h"
#include "layouts/layouts.h"
#include "sim/virtual_adapter.h"
#include "ui/find_key_dialog.h"
#include "ui/history_binding.h"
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

}  // namespace
}  // namespace kesta::ui::testing
