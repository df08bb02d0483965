#pragma once
// The window's side of the team's history server: the item "Сервер истории..." of the
// "Конфигурация" menu, the history store that records to this computer's file, the sending of
// what it records to the server (on a thread of its own, so that a server that does not answer
// never holds up the window), the status bar's "История: 2 записи не отправлены" while entries
// wait, and a timer that sends them when the server can be reached again.

#include <QObject>
#include <QString>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "history/synced_history_store.h"

class QAction;
class QLabel;
class QMenu;
class QStatusBar;
class QThread;
class QTimer;

namespace kesta::ui {

class HistoryServerLink final : public QObject {
 public:
  // How often waiting entries are tried again; while the server is away, how often it is asked.
  static constexpr int kRetryMs = 60'000;
  static constexpr int kRetryWhileDownMs = 5'000;
  // How long the server's problem stays in the status bar.
  static constexpr int kProblemShownMs = 15'000;

  // `settingsFile`: the setting (empty: no server setting, the menu item is not added).
  // `localHistory`: this computer's history file (empty: no history, no store).
  HistoryServerLink(QStatusBar& statusBar, QMenu& configuration, std::filesystem::path settingsFile,
                    std::filesystem::path localHistory);
  ~HistoryServerLink() override;

  // The store the window records into while a server is set (null otherwise: the history is
  // then this computer's file alone). Reopened when the setting changes.
  std::shared_ptr<history::HistoryStore> Store() const { return store_; }

  // Sends what waits, in the background (at start, the timer's step, after each recorded
  // operation); the count is shown again when it is done. A send asked for while one runs
  // follows it.
  void Send();
  // A send is under way.
  bool SendRunning() const { return sender_ != nullptr; }
  // Opens the store of the current setting.
  void Reopen();
  // Shows "История: 2 записи не отправлены" while entries wait, nothing otherwise.
  void ShowWaiting();
  QAction* MenuItem() const { return item_; }
  // The status bar's offer to send the entries recorded before the server was set: shown once
  // the server answers, until answered, once per history file and server.
  QLabel* EarlierEntriesOffer() const { return offer_; }

  // Told when the setting changed and `Store()` is another one.
  std::function<void()> onReopened;

 private:
  void Configure();
  void Notice(const std::string& message);
  // The server answers again: its problem leaves the status bar.
  void ProblemGone();
  void Sent(const std::string& failure);
  void OfferEarlierEntries();
  void EarlierEntriesAnswered(bool send);

  QStatusBar& statusBar_;
  std::filesystem::path settingsFile_;
  std::filesystem::path localHistory_;
  QAction* item_ = nullptr;
  QLabel* waiting_ = nullptr;
  QLabel* offer_ = nullptr;
  QTimer* timer_ = nullptr;
  // Waits for a send under way to end.
  void FinishSend();

  std::shared_ptr<history::SyncedHistoryStore> store_;
  // The sending thread's own store on the same file, used by one send at a time: opened once
  // with the window's, so that its connection to the server is kept between sends.
  std::shared_ptr<history::SyncedHistoryStore> senderStore_;
  QThread* sender_ = nullptr;
  bool sendAgain_ = false;
  unsigned sends_ = 0;  // counts the sends started, to tell the current one's end
  std::string lastProblem_;  // what the last send said, shown once
  QString shownProblem_;     // the status bar's words for it
};

}  // namespace kesta::ui
