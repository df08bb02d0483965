#pragma once
// "Найти ключ": a key typed, or touched / presented on the adapter's reader while a capture runs,
// is looked up and every place that holds it is listed; the window's cursor jumps to the first,
// and Enter goes on to the next. What is searched and how a place is shown are given from
// outside, so that the search can grow (other databases) without the dialog changing.

#include <QDialog>
#include <functional>
#include <vector>

#include "capture/find_key.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace kesta::ui {

class FindKeyDialog final : public QDialog {
 public:
  using Search = std::function<std::vector<KeyPlace>(KeyBytes)>;
  using Go = std::function<void(const KeyPlace&)>;

  FindKeyDialog(QWidget* parent, Search search, Go go);

  // A key read by the adapter's reader while the dialog is open.
  void KeyRead(KeyBytes key);
  // Searches the typed key afresh, or goes to the next place when it was searched already.
  void FindOrNext();

  const std::vector<KeyPlace>& Places() const { return places_; }
  int Current() const { return current_; }

 private:
  void Find(KeyBytes key);
  void GoTo(int index);

  Search search_;
  Go go_;
  QLineEdit* key_;
  QPushButton* find_;
  QLabel* result_;
  QListWidget* list_;
  std::vector<KeyPlace> places_;
  std::optional<KeyBytes> searched_;
  int current_ = -1;
};

}  // namespace kesta::ui
