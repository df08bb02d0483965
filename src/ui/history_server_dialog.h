#pragma once
// "Конфигурация" of the team's history server: whether to use one, its host (or socket folder),
// port, database, user, password and TLS mode (with the root certificate file that verify-full
// checks the server against). The password is typed into a masked field and never shown.

#include <QDialog>
#include <memory>
#include <optional>
#include <string>

#include "ui/history_server_settings.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QLineEdit;
class QMessageBox;
class QSpinBox;

namespace kesta::ui {

// The answer of "Проверить связь": the information icon when the server answered, the warning
// icon, the failure in the window's words and libpq's own in the details when it did not.
std::unique_ptr<QMessageBox> ConnectionResultBox(QWidget* parent, const std::optional<std::string>& failure);

class HistoryServerDialog final : public QDialog {
 public:
  HistoryServerDialog(const HistoryServerChoice& choice, QWidget* parent = nullptr);

  HistoryServerChoice Choice() const;

 private:
  void TryConnection();

  QCheckBox* enabled_;
  QLineEdit* host_;
  QSpinBox* port_;
  QLineEdit* database_;
  QLineEdit* user_;
  QLineEdit* password_;
  QComboBox* sslmode_;
  QLineEdit* rootCertificate_;
  QPushButton* browseRootCertificate_;
};

}  // namespace kesta::ui
