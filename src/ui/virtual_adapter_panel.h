#pragma once
// The virtual adapter's own small window: put a chip in (blank, or the bytes of a file), keep its
// bytes in a file, set a second chip aside and swap the two for a copy, touch a key to the
// contact reader and present a card to the RFID reader. With it every command of the program can
// be tried without the KESTA-PX09 adapter.

#include <QWidget>
#include <filesystem>
#include <functional>

#include "chips/chip_kind.h"
#include "sim/virtual_adapter.h"

class QComboBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kesta::ui {

class VirtualAdapterPanel final : public QWidget {
 public:
  using FileDialogRunner = std::function<bool(QFileDialog&)>;

  VirtualAdapterPanel(sim::VirtualAdapter& adapter, FileDialogRunner runFileDialog);

  // The panel's commands; each reports in the status line and returns whether it succeeded.
  bool InsertBlank(ChipKind kind);
  bool InsertFromFile(ChipKind kind, const std::filesystem::path& file);
  bool SaveInsertedTo(const std::filesystem::path& file);
  bool RemoveChip();
  bool SetAsideBlank(ChipKind kind);
  bool SetAsideFromFile(ChipKind kind, const std::filesystem::path& file);
  bool SwapChips();
  // Six hexadecimal digits, most significant byte first ("0A0B0C").
  bool TouchKey(const QString& key);
  bool PresentCard(const QString& key);

  // What the panel shows about the chips and readers, refreshed from the adapter.
  void Refresh();
  QString StatusText() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  ChipKind SelectedKind() const;
  std::filesystem::path AskFile(bool forSaving);
  bool Report(bool ok, const QString& text);

  sim::VirtualAdapter& adapter_;
  FileDialogRunner runFileDialog_;
  QComboBox* kind_;
  QLabel* inserted_;
  QLabel* aside_;
  QLabel* readers_;
  QLineEdit* key_;
  QLineEdit* card_;
  QLabel* status_;
};

}  // namespace kesta::ui
