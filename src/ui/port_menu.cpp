#include "ui/port_menu.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

#include "platform/port_settings.h"
#include "ui/qt_text.h"

namespace kesta::ui {

PortMenu::PortMenu(QMenu& configuration, std::vector<PortInfo> ports, std::filesystem::path settingsFile)
    : QObject(&configuration), settingsFile_(std::move(settingsFile)), group_(new QActionGroup(this)) {
  const StoredPortChoice stored = ReadStoredPortChoice(settingsFile_);
  serial_ = ListPorts(std::move(ports), stored);
  virtualStored_ = stored.device == kVirtualAdapterDevice;
  virtualChosen_ = serial_.ports.empty() || virtualStored_;

  group_->setExclusive(true);
  const int count = static_cast<int>(serial_.ports.size());
  for (int i = 0; i <= count; ++i) {
    const QString caption =
        i < count ? Q(serial_.ports[static_cast<std::size_t>(i)].Caption()) : Q(kVirtualAdapterCaption);
    QAction* item = configuration.addAction(caption);
    item->setObjectName(i < count ? QStringLiteral("COM1%1").arg(i) : QStringLiteral("VirtualAdapter"));
    item->setCheckable(true);
    group_->addAction(item);
    connect(item, &QAction::triggered, this, [this, i] { Choose(i); });
    items_.push_back(item);
  }
  ShowChoice();
}

void PortMenu::Choose(int item) {
  const int count = static_cast<int>(serial_.ports.size());
  if (item < 0 || item > count) return;
  if (item == count) {
    virtualChosen_ = true;
    WriteStoredPortChoice(settingsFile_, {count, kVirtualAdapterDevice});
    ShowChoice();
    if (onVirtualChosen) onVirtualChosen();
    return;
  }
  virtualChosen_ = false;
  WriteStoredPortChoice(settingsFile_, SelectPort(serial_, item));
  ShowChoice();
}

std::string PortMenu::SerialDevice() const {
  return virtualChosen_ ? std::string() : serial_.PortName;
}

void PortMenu::SetEnabled(bool enabled) {
  for (QAction* item : items_) item->setEnabled(enabled);
}

void PortMenu::ShowChoice() {
  const int chosen = virtualChosen_ ? static_cast<int>(serial_.ports.size()) : serial_.SelectedPortIndex;
  for (int i = 0; i < static_cast<int>(items_.size()); ++i)
    items_[static_cast<std::size_t>(i)]->setChecked(i == chosen);
}

}  // namespace kesta::ui
