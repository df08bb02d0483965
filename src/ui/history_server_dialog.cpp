/*
 * A dialog that edits a HistoryServerChoice: whether the shared PostgreSQL history is used and how
 * to connect. The constructor fills the widgets from the given choice, and Choice() reads them
 * back into a new one, trimming text fields except the password. The root-certificate field and
 * its browse button are enabled only for verify-full, and Choice() keeps the certificate only in
 * that mode. "Проверить связь" opens a store with the current settings and reports the outcome in
 * a message box built by ConnectionResultBox.
 */
#include "ui/history_server_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "history/pg_history_store.h"
#include "ui/qt_text.h"
#include "ui/server_problem_words.h"

namespace kesta::ui {
namespace {

// Object names let each field be found by name.
QLineEdit* Field(QWidget* parent, const char* name, const std::string& text) {
  auto* edit = new QLineEdit(QString::fromStdString(text), parent);
  edit->setObjectName(QString::fromLatin1(name));
  return edit;
}

}  // namespace

HistoryServerDialog::HistoryServerDialog(const HistoryServerChoice& choice, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("HistoryServerDialog"));
  setWindowTitle(Q("Конфигурация"));
  auto* layout = new QVBoxLayout(this);
  enabled_ = new QCheckBox(Q("Общая история на сервере PostgreSQL"), this);
  enabled_->setObjectName(QStringLiteral("HistoryServerEnabled"));
  enabled_->setChecked(choice.enabled);
  layout->addWidget(enabled_);

  auto* form = new QFormLayout;
  const history::ServerSettings& s = choice.server;
  host_ = Field(this, "HistoryServerHost", s.host);
  host_->setPlaceholderText(Q("имя или адрес сервера, или папка сокета"));
  port_ = new QSpinBox(this);
  port_->setObjectName(QStringLiteral("HistoryServerPort"));
  // Limits the port to the valid TCP range, so values outside it cannot be entered.
  port_->setRange(1, 65535);
  port_->setValue(s.port);
  database_ = Field(this, "HistoryServerDatabase", s.database);
  user_ = Field(this, "HistoryServerUser", s.user);
  password_ = Field(this, "HistoryServerPassword", s.password);
  password_->setEchoMode(QLineEdit::Password);
  sslmode_ = new QComboBox(this);
  sslmode_->setObjectName(QStringLiteral("HistoryServerSslMode"));
  sslmode_->addItem(Q("prefer: шифровать, если сервер умеет"), QStringLiteral("prefer"));
  sslmode_->addItem(Q("require: только с шифрованием, сервер не проверяется"), QStringLiteral("require"));
  sslmode_->addItem(Q("verify-full: шифровать и проверять сервер по сертификату"), QStringLiteral("verify-full"));
  // An sslmode not among the items makes findData return -1; max turns it into index 0, "prefer".
  sslmode_->setCurrentIndex(std::max(0, sslmode_->findData(QString::fromStdString(s.sslmode))));
  // The root certificate that vouches for the server: verify-full checks against it.
  rootCertificate_ = Field(this, "HistoryServerRootCertificate", s.sslrootcert);
  rootCertificate_->setPlaceholderText(Q("файл корневого сертификата (.crt, .pem)"));
  browseRootCertificate_ = new QPushButton(Q("Обзор..."), this);
  browseRootCertificate_->setObjectName(QStringLiteral("HistoryServerBrowseRootCertificate"));
  connect(browseRootCertificate_, &QPushButton::clicked, this, [this] {
    const QString file = QFileDialog::getOpenFileName(this, Q("Корневой сертификат"), rootCertificate_->text(),
                                                      Q("Сертификаты (*.crt *.pem *.cer);;Все файлы (*)"));
    if (!file.isEmpty()) rootCertificate_->setText(file);
  });
  // Enables the certificate row only for verify-full, since the other modes check no certificate.
  const auto verifying = [this] {
    const bool on = sslmode_->currentData().toString() == QStringLiteral("verify-full");
    rootCertificate_->setEnabled(on);
    browseRootCertificate_->setEnabled(on);
  };
  connect(sslmode_, &QComboBox::currentIndexChanged, this, verifying);
  // Called once by hand so the row's initial state matches the mode loaded from the choice.
  verifying();
  auto* rootRow = new QHBoxLayout;
  rootRow->addWidget(rootCertificate_, 1);
  rootRow->addWidget(browseRootCertificate_);
  form->addRow(Q("Сервер:"), host_);
  form->addRow(Q("Порт:"), port_);
  form->addRow(Q("База данных:"), database_);
  form->addRow(Q("Пользователь:"), user_);
  form->addRow(Q("Пароль:"), password_);
  form->addRow(Q("Шифрование (TLS):"), sslmode_);
  form->addRow(Q("Корневой сертификат:"), rootRow);
  layout->addLayout(form);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  QPushButton* test = buttons->addButton(Q("Проверить связь"), QDialogButtonBox::ActionRole);
  test->setObjectName(QStringLiteral("HistoryServerTest"));
  connect(test, &QPushButton::clicked, this, [this] { TryConnection(); });
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

HistoryServerChoice HistoryServerDialog::Choice() const {
  HistoryServerChoice c;
  c.enabled = enabled_->isChecked();
  // Host, database and user are trimmed; the password is taken as typed, spaces included.
  c.server.host = host_->text().trimmed().toStdString();
  c.server.port = port_->value();
  c.server.database = database_->text().trimmed().toStdString();
  c.server.user = user_->text().trimmed().toStdString();
  c.server.password = password_->text().toStdString();
  c.server.sslmode = sslmode_->currentData().toString().toStdString();
  // Kept only where it is used: the other modes check no certificate.
  if (c.server.sslmode == "verify-full") c.server.sslrootcert = rootCertificate_->text().trimmed().toStdString();
  return c;
}

// Built apart from the dialog and returned unexecuted, so a caller decides how to show it; no
// failure means success.
std::unique_ptr<QMessageBox> ConnectionResultBox(QWidget* parent, const std::optional<std::string>& failure) {
  auto box = std::make_unique<QMessageBox>(parent);
  box->setWindowTitle(Q("Конфигурация"));
  box->setStandardButtons(QMessageBox::Ok);
  if (!failure) {
    box->setIcon(QMessageBox::Information);
    box->setText(Q("Сервер истории доступен."));
    return box;
  }
  const ServerProblemWords words = ServerProblemInWords(*failure);
  box->setIcon(QMessageBox::Warning);
  box->setText(QString::fromStdString(words.summary));
  box->setDetailedText(QString::fromStdString(words.details));  // libpq's reason, never the password
  return box;
}

void HistoryServerDialog::TryConnection() {
  std::optional<std::string> failure;
  try {
    // Opening a store is the test; the store is dropped at once, and any exception becomes the
    // failure text.
    history::PgHistoryStore::Open(history::ServerUriOf(Choice().server));
  } catch (const std::exception& error) {
    failure = error.what();
  }
  // Shown modally over the dialog; the message box is freed when the temporary goes out of scope.
  ConnectionResultBox(this, failure)->exec();
}

}  // namespace kesta::ui
