#pragma once
// The window's "Определить тип микросхемы": the chips to read under "Действия", and the dialog that
// lists the recognised candidates best first, each with its score and evidence, and loads the
// chosen one as a read of that type would.

#include <QDialog>
#include <vector>

#include "app/main_window_core.h"
#include "ui/dialog_hooks.h"

class QLabel;
class QMenu;
class QPushButton;
class QTreeWidget;

namespace kesta::ui {

struct MainMenu;

class IdentifyDialog final : public QDialog {
 public:
  IdentifyDialog(QWidget* parent, const IdentifiedChip& identified);

  // The candidate of the selected row (null: none selected).
  const TypeCandidate* Chosen() const;
  QTreeWidget* List() const { return list_; }
  QLabel* VerdictLabel() const { return verdict_; }
  QPushButton* LoadButton() const { return load_; }

 private:
  const IdentifiedChip& identified_;
  QLabel* verdict_;
  QTreeWidget* list_;
  QPushButton* load_;
};

// "Определить тип микросхемы" with one item a chip that carries a layout, after "Читать микросхему".
struct IdentifyMenu {
  QMenu* menu = nullptr;
  std::vector<std::pair<ChipKind, QAction*>> items;
};
IdentifyMenu AddIdentifyMenu(const MainMenu& menu);

// Shows the candidates (modal through `hooks`) and loads the one the user chose.
void OfferIdentifiedTypes(QWidget* parent, MainWindowCore& core, const IdentifiedChip& identified,
                          const DialogHooks& hooks);

}  // namespace kesta::ui
