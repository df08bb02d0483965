#pragma once
// "Конфигурация" of the team's history server: whether to use one, its host (or socket folder),
// port, database, user, password and TLS mode. The password is typed into a masked field and
// never shown.

#include <QDialog>

#include "ui/history_server_settings.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

namespace kesta::ui {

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
};

}  // namespace kesta::ui
