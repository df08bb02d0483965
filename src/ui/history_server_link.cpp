#include "ui/history_server_link.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QThread>
#include <QTimer>

#include "history/sqlite_history_store.h"
#include "history/synced_history_store.h"
#include "ui/history_binding.h"
#include "ui/history_server_dialog.h"
#include "ui/qt_text.h"
#include "ui/server_problem_words.h"
#include "text/plural.h"

namespace kesta::ui {

HistoryServerLink::HistoryServerLink(QStatusBar& statusBar, QMenu& configuration, std::filesystem::path settingsFile,
                                     std::filesystem::path localHistory)
    : QObject(&statusBar),
      statusBar_(statusBar),
      settingsFile_(std::move(settingsFile)),
      localHistory_(std::move(localHistory)) {
  waiting_ = new QLabel(&statusBar_);
  waiting_->setObjectName(QStringLiteral("HistoryWaiting"));
  waiting_->hide();
  statusBar_.addPermanentWidget(waiting_);
  // The offer to send what was recorded before the server was set: a line in the status bar
  // rather than a box that would stop the work, until it is answered.
  offer_ = new QLabel(&statusBar_);
  offer_->setObjectName(QStringLiteral("HistoryEarlierOffer"));
  offer_->setTextFormat(Qt::RichText);
  offer_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  offer_->hide();
  statusBar_.addPermanentWidget(offer_);
  connect(offer_, &QLabel::linkActivated, this, [this](const QString& link) { EarlierEntriesAnswered(link == "send"); });
  timer_ = new QTimer(this);
  timer_->setInterval(kRetryMs);
  connect(timer_, &QTimer::timeout, this, [this] { Send(); });
  if (settingsFile_.empty()) return;
  item_ = configuration.addAction(Q("Сервер истории..."));
  item_->setObjectName(QStringLiteral("HistoryServerItem"));
  item_->setStatusTip(Q("Общая история на сервере PostgreSQL"));
  connect(item_, &QAction::triggered, this, [this] { Configure(); });
  Reopen();
}

HistoryServerLink::~HistoryServerLink() { FinishSend(); }

void HistoryServerLink::FinishSend() {
  // At most the server's connect timeout: the entries a send carries are then either on the
  // server or still waiting, never half sent.
  if (!sender_) return;
  sender_->wait();
  delete sender_;
  sender_ = nullptr;
  sendAgain_ = false;
  ++sends_;  // its end, still on its way to this thread, is not taken for a later send's
}

void HistoryServerLink::Reopen() {
  FinishSend();
  store_.reset();
  senderStore_.reset();
  lastProblem_.clear();
  ProblemGone();
  timer_->stop();
  timer_->setInterval(kRetryMs);
  offer_->hide();
  const HistoryServerChoice choice = LoadHistoryServer(settingsFile_);
  if (choice.enabled && !localHistory_.empty()) {
    try {
      const std::string uri = history::ServerUriOf(choice.server);
      // A file that cannot be opened leaves the server to keep what is recorded.
      const auto open = [&](history::SyncedHistoryStore::Notify notify) {
        return std::shared_ptr<history::SyncedHistoryStore>(history::OpenSyncedHistory(
            localHistory_, uri, std::move(notify),
            HistoryOptions(localHistory_, [this](const std::string& text) { Notice(text); }), history::Sending::Later));
      };
      store_ = open([this](const std::string& message) { Notice(message); });
      senderStore_ = open(nullptr);
      timer_->start();
    } catch (const std::exception& error) {
      store_.reset();
      Notice(std::string("История недоступна: ") + error.what());
    }
  }
  ShowWaiting();
  Send();  // what waits from an earlier run
}

void HistoryServerLink::Send() {
  if (!senderStore_) return ShowWaiting();
  if (sender_) {
    sendAgain_ = true;
    return;
  }
  // SQLite keeps the two stores' connections to the file apart, and the server takes each entry
  // once however many programs send it.
  auto failure = std::make_shared<std::string>();
  sender_ = QThread::create([store = senderStore_, failure] {
    try {
      store->Sync(std::chrono::seconds(0));
    } catch (const std::exception& error) {
      *failure = std::string("История недоступна: ") + error.what();
    }
  });
  const unsigned send = ++sends_;
  connect(sender_, &QThread::finished, this, [this, send, failure] {
    if (send == sends_) Sent(*failure);
  });
  sender_->start();
}

void HistoryServerLink::Sent(const std::string& failure) {
  sender_->deleteLater();
  sender_ = nullptr;
  const std::string problem = failure.empty() ? senderStore_->Problem() : failure;
  // The window's reading does not wait for a server the send found silent.
  store_->ServerState(senderStore_->Problem());
  if (problem != lastProblem_) {
    lastProblem_ = problem;
    if (!problem.empty()) Notice(problem);
    if (problem.empty()) ProblemGone();
    // While the server is away it is asked again soon, so that its return shows at once.
    timer_->setInterval(problem.empty() ? kRetryMs : kRetryWhileDownMs);
  }
  ShowWaiting();
  if (problem.empty()) OfferEarlierEntries();
  if (sendAgain_) {
    sendAgain_ = false;
    Send();
  }
}

void HistoryServerLink::ShowWaiting() {
  // What waits, what the server refused, and a file that cannot be used, side by side.
  std::vector<std::string> parts;
  try {
    if (store_ && !store_->LocalProblem().empty()) parts.push_back("История этого компьютера недоступна");
    if (const std::size_t waiting = store_ ? store_->Waiting() : 0) parts.push_back(history::WaitingText(waiting));
    if (const std::size_t refused = store_ ? store_->Refused() : 0) parts.push_back(history::RefusedText(refused));
  } catch (const std::exception& error) {
    // The count is a word in the status bar; a history that fails it never ends the window.
    statusBar_.showMessage(QString::fromStdString(std::string("История: ") + error.what()), 15'000);
  }
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : "; ") + part;
  waiting_->setText(QString::fromStdString(text));
  waiting_->setToolTip(store_ && !store_->LocalProblem().empty()
                           ? QString::fromStdString(history::LocalUnavailableText(store_->LocalProblem()))
                           : QString());
  waiting_->setVisible(!text.empty());
}

void HistoryServerLink::OfferEarlierEntries() {
  if (!store_ || offer_->isVisible()) return;
  try {
    if (store_->EarlierEntriesOffered()) return;
    const std::size_t earlier = store_->EarlierEntries();
    if (earlier == 0) return;
    const auto count = static_cast<std::int64_t>(earlier);
    offer_->setText(Q("На сервере нет " + CountText(count, kOfRecordsWord) + ", сделанных до его подключения: "
                      "<a href=\"send\">отправить</a> · <a href=\"keep\">не нужно</a>"));
    offer_->show();
  } catch (const std::exception&) {
    // Asked again at the next sending.
  }
}

void HistoryServerLink::EarlierEntriesAnswered(bool send) {
  offer_->hide();
  if (!store_) return;
  try {
    if (send) store_->SendEarlierEntries();
    store_->NoteEarlierEntriesOffered();
  } catch (const std::exception& error) {
    statusBar_.showMessage(QString::fromStdString(std::string("История: ") + error.what()), kProblemShownMs);
  }
  ShowWaiting();
  if (send) Send();
}

void HistoryServerLink::Notice(const std::string& message) {
  // The count has its own place; what the server said shows for a while, in the window's words,
  // libpq's own beneath the mouse.
  if (!message.starts_with("История: ")) {
    const ServerProblemWords words = ServerProblemInWords(message);
    shownProblem_ = QString::fromStdString(words.summary);
    statusBar_.showMessage(shownProblem_, kProblemShownMs);
    statusBar_.setToolTip(QString::fromStdString(words.details));
  }
  if (waiting_) ShowWaiting();
}

void HistoryServerLink::ProblemGone() {
  if (!shownProblem_.isEmpty() && statusBar_.currentMessage() == shownProblem_) statusBar_.clearMessage();
  shownProblem_.clear();
  statusBar_.setToolTip({});
}

void HistoryServerLink::Configure() {
  HistoryServerDialog dialog(LoadHistoryServer(settingsFile_), statusBar_.window());
  if (dialog.exec() != QDialog::Accepted) return;
  if (!SaveHistoryServer(settingsFile_, dialog.Choice()))
    statusBar_.showMessage(Q("Настройку сервера истории не удалось сохранить"), 15'000);
  Reopen();
  if (onReopened) onReopened();
}

}  // namespace kesta::ui
