#pragma once
// "Найти ключ": a key typed, or touched / presented on the adapter's reader while a capture runs,
// is looked up and every place that holds it is listed; the window's cursor jumps to the first,
// and Enter goes on to the next. "во всех объектах" asks the history instead: every object whose
// latest entry holds the key, with the apartment and key number; opening such a place shows its
// entry in "История". What is searched is given from outside.

#include <QDialog>
#include <functional>
#include <vector>

#include "app/find_key_everywhere.h"
#include "capture/find_key.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace kesta::ui {

class FindKeyDialog final : public QDialog {
 public:
  using Search = std::function<std::vector<KeyPlace>(KeyBytes)>;
  using Go = std::function<void(const KeyPlace&)>;

  // The search across objects: null `search` when there is no history. It answers later (the
  // history may be on a server), and not at all for a search that a newer one replaced.
  struct Everywhere {
    std::function<void(KeyBytes, std::function<void(ObjectKeySearch)> answer)> search;
    // Shows the entry a place was found in.
    std::function<void(const history::KeyPlace&)> show;
  };

  FindKeyDialog(QWidget* parent, Search search, Go go);

  // Offers "во всех объектах" while `everywhere.search` is set; unchecks it otherwise.
  void SetEverywhere(Everywhere everywhere);

  // A key read by the adapter's reader while the dialog is open.
  void KeyRead(KeyBytes key);
  // Searches the typed key afresh, or goes to the next place when it was searched already.
  void FindOrNext();

  const std::vector<KeyPlace>& Places() const { return places_; }
  const std::vector<history::KeyPlace>& ObjectPlaces() const { return objectPlaces_; }
  int Current() const { return current_; }
  QCheckBox* EverywhereBox() const { return everywhereBox_; }
  // A search across objects was asked and its answer has not come yet.
  bool Searching() const { return searching_; }

 private:
  void Find(KeyBytes key);
  void FindEverywhere(KeyBytes key);
  void FoundEverywhere(KeyBytes key, const ObjectKeySearch& found);
  // What was listed goes: a new search starts.
  void ClearPlaces();
  bool SearchingEverywhere() const;
  int Found() const;
  void GoTo(int index);
  void Open(int index);
  // Wide enough for the longest place, as far as the screen allows.
  void WidenToPlaces();

  Search search_;
  Go go_;
  Everywhere everywhere_;
  QCheckBox* everywhereBox_;
  QLineEdit* key_;
  QPushButton* find_;
  QLabel* result_;
  QListWidget* list_;
  std::vector<KeyPlace> places_;
  std::vector<history::KeyPlace> objectPlaces_;
  std::optional<KeyBytes> searched_;
  int current_ = -1;
  unsigned asked_ = 0;  // counts the searches across objects, to tell the latest one's answer
  bool searching_ = false;
};

}  // namespace kesta::ui
