#pragma once
// The port items of the "Конфигурация" menu: one radio item per serial port the system lists and
// per port typed or chosen under "Другой порт...", then "Виртуальный адаптер", the adapter model
// built into the program, then "Другой порт...". The choice is kept in "port.ini"; the virtual
// adapter is stored as the device "virtual" and is the choice whenever no serial port is listed.
//
// Asking the system for its ports (and what each is) takes a while: it is done when the menu
// opens, or when the choice is needed and "port.ini" does not name a device, never at start.

#include <QObject>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "link/port_choice.h"

class QAction;
class QActionGroup;
class QMenu;

namespace kesta::ui {

inline constexpr const char* kVirtualAdapterCaption = "Виртуальный адаптер";
inline constexpr const char* kVirtualAdapterDevice = "virtual";
inline constexpr const char* kOtherPortCaption = "Другой порт...";

class PortMenu final : public QObject {
 public:
  using ListPortsFn = std::function<std::vector<PortInfo>()>;
  PortMenu(QMenu& configuration, ListPortsFn listPorts, std::filesystem::path settingsFile);
  // A fixed list (the tests').
  PortMenu(QMenu& configuration, std::vector<PortInfo> ports, std::filesystem::path settingsFile);

  // Makes item `item` the chosen port (the serial ports from 0, the virtual adapter last) and
  // stores the choice.
  void Choose(int item);
  // "Другой порт...": asks for a path; a given one is listed, chosen and kept.
  void ChooseOther();

  bool VirtualChosen() const;
  // The virtual adapter was the stored choice when the menu was built.
  bool VirtualStored() const { return virtualStored_; }
  // The chosen serial port's device; empty while the virtual adapter is chosen or none is listed.
  std::string SerialDevice() const;
  const PortChoice& Serial() const;
  // The radio items in menu order, the virtual adapter last.
  const std::vector<QAction*>& Items() const;
  QAction* VirtualItem() const { return virtualItem_; }
  QAction* OtherItem() const { return otherItem_; }

  void SetEnabled(bool enabled);
  // Asks the system for its ports again and lists them (the menu does it whenever it opens).
  void Refresh();

  // Runs when the user picks the virtual adapter.
  std::function<void()> onVirtualChosen;
  // "Другой порт...": the path the user typed or chose; none when cancelled.
  std::function<std::optional<std::string>()> askOtherPort;

 private:
  // The ports are listed on first need.
  void EnsureListed() const;
  void BuildItems() const;
  void ShowChoice() const;
  void Store();

  ListPortsFn listPorts_;
  std::filesystem::path settingsFile_;
  QMenu& configuration_;
  StoredPortChoice stored_;
  bool virtualStored_ = false;
  bool virtualChosen_ = false;
  bool enabled_ = true;
  QActionGroup* group_;
  QAction* virtualItem_;
  QAction* otherItem_;
  // Filled on first need.
  mutable bool listed_ = false;
  mutable PortChoice serial_;
  mutable std::vector<QAction*> items_;
};

}  // namespace kesta::ui
