#pragma once
// The port items of the "Конфигурация" menu: one radio item per serial port the system lists,
// then "Виртуальный адаптер", the adapter model built into the program. The choice is kept in
// "port.ini"; the virtual adapter is stored as the device "virtual" and is the choice whenever
// no serial port is listed.

#include <QObject>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "link/port_choice.h"

class QAction;
class QActionGroup;
class QMenu;

namespace kesta::ui {

inline constexpr const char* kVirtualAdapterCaption = "Виртуальный адаптер";
inline constexpr const char* kVirtualAdapterDevice = "virtual";

class PortMenu final : public QObject {
 public:
  PortMenu(QMenu& configuration, std::vector<PortInfo> ports, std::filesystem::path settingsFile);

  // Makes item `item` the chosen port (the serial ports from 0, the virtual adapter last) and
  // stores the choice.
  void Choose(int item);

  bool VirtualChosen() const { return virtualChosen_; }
  // The virtual adapter was the stored choice when the menu was built.
  bool VirtualStored() const { return virtualStored_; }
  // The chosen serial port's device; empty while the virtual adapter is chosen or none is listed.
  std::string SerialDevice() const;
  const PortChoice& Serial() const { return serial_; }
  // The radio items in menu order, the virtual adapter last.
  const std::vector<QAction*>& Items() const { return items_; }
  QAction* VirtualItem() const { return items_.back(); }

  void SetEnabled(bool enabled);

  // Runs when the user picks the virtual adapter.
  std::function<void()> onVirtualChosen;

 private:
  void ShowChoice();

  PortChoice serial_;
  bool virtualChosen_ = false;
  bool virtualStored_ = false;
  std::filesystem::path settingsFile_;
  QActionGroup* group_;
  std::vector<QAction*> items_;
};

}  // namespace kesta::ui
