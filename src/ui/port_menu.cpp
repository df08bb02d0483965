/*
 * Keeps the menu's port radio items in step with the system's port list and with the choice kept
 * in the settings file. The constructor reads the stored choice and adds only the virtual adapter
 * and "other port" items. Serial items are created lazily by EnsureListed, either when the menu is
 * about to show (through Refresh) or when Items, Serial or Choose first need them. Choose and
 * ChooseOther change stored_, write it through Store and recheck the items through ShowChoice.
 */
#include "ui/port_menu.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

#include "platform/port_settings.h"
#include "ui/qt_text.h"

namespace kesta::ui {

PortMenu::PortMenu(QMenu& configuration, std::vector<PortInfo> ports, std::filesystem::path settingsFile)
    : PortMenu(configuration, [ports = std::move(ports)] { return ports; }, std::move(settingsFile)) {}

PortMenu::PortMenu(QMenu& configuration, ListPortsFn listPorts, std::filesystem::path settingsFile)
    : QObject(&configuration),
      listPorts_(std::move(listPorts)),
      settingsFile_(std::move(settingsFile)),
      configuration_(configuration),
      group_(new QActionGroup(this)) {
  // The system is not asked for its ports here; the stored device alone decides VirtualStored and
  // the first ShowChoice.
  stored_ = ReadStoredPortChoice(settingsFile_);
  virtualStored_ = stored_.device == kVirtualAdapterDevice;
  virtualChosen_ = virtualStored_;
  group_->setExclusive(true);
  virtualItem_ = configuration.addAction(Q(kVirtualAdapterCaption));
  virtualItem_->setObjectName(QStringLiteral("VirtualAdapter"));
  virtualItem_->setCheckable(true);
  group_->addAction(virtualItem_);
  // The virtual item's index is the number of serial ports, which Choose treats as the virtual
  // adapter. Calling Serial() lists the ports first if they are not yet listed.
  connect(virtualItem_, &QAction::triggered, this, [this] { Choose(static_cast<int>(Serial().ports.size())); });
  otherItem_ = configuration.addAction(Q(kOtherPortCaption));
  otherItem_->setObjectName(QStringLiteral("OtherPort"));
  otherItem_->setStatusTip(Q("Указать порт, которого нет в списке: путь к устройству"));
  connect(otherItem_, &QAction::triggered, this, &PortMenu::ChooseOther);
  connect(&configuration, &QMenu::aboutToShow, this, &PortMenu::Refresh);
  ShowChoice();
}

void PortMenu::EnsureListed() const {
  if (listed_) return;
  listed_ = true;
  // A null listPorts_ gives an empty list, and an empty list makes ShowChoice and VirtualChosen
  // pick the virtual adapter.
  serial_ = ListPorts(listPorts_ ? listPorts_() : std::vector<PortInfo>{}, stored_);
  BuildItems();
}

void PortMenu::Refresh() {
  listed_ = false;
  EnsureListed();
}

void PortMenu::BuildItems() const {
  // The virtual item is also held in items_ (last), so it is skipped here and survives every
  // rebuild. Deleting a QAction also removes it from the menu.
  for (QAction* item : items_)
    if (item != virtualItem_) delete item;
  items_.clear();
  const int count = static_cast<int>(serial_.ports.size());
  for (int i = 0; i < count; ++i) {
    auto* item = new QAction(Q(serial_.ports[static_cast<std::size_t>(i)].Caption()), group_);
    // The object names are "COM1" followed by the index: item 0 is "COM10", item 1 "COM11".
    item->setObjectName(QStringLiteral("COM1%1").arg(i));
    item->setCheckable(true);
    // New items take the current enabled state, so a refresh while the menu is disabled does not
    // re-enable them.
    item->setEnabled(enabled_);
    // Inserting before the virtual item keeps the ports above it, in list order.
    configuration_.insertAction(virtualItem_, item);
    // const_cast is needed because the lazy listing runs from const accessors; each item captures
    // its own index i.
    connect(item, &QAction::triggered, this, [self = const_cast<PortMenu*>(this), i] { self->Choose(i); });
    items_.push_back(item);
  }
  // The virtual item is appended last so that items_ matches the menu order; ShowChoice's loop
  // relies on this.
  items_.push_back(virtualItem_);
  ShowChoice();
}

const std::vector<QAction*>& PortMenu::Items() const {
  EnsureListed();
  return items_;
}

const PortChoice& PortMenu::Serial() const {
  EnsureListed();
  return serial_;
}

bool PortMenu::VirtualChosen() const {
  // A stored device decides without a list; otherwise no port listed means the virtual adapter.
  if (virtualChosen_) return true;
  if (!listed_ && !stored_.device.empty()) return false;
  // Reached only once the ports are listed, or when nothing was stored; an empty list means the
  // virtual adapter.
  return Serial().ports.empty();
}

std::string PortMenu::SerialDevice() const {
  if (VirtualChosen()) return {};
  // Before any listing, the stored device is answered as is, so no slow port query is needed.
  if (!listed_) return stored_.device;
  return serial_.PortName;
}

void PortMenu::Choose(int item) {
  EnsureListed();
  const int count = static_cast<int>(serial_.ports.size());
  // Valid items run from 0 to count inclusive. With three ports, 0 to 2 are serial, 3 is the
  // virtual adapter, and -1 or 4 are ignored.
  if (item < 0 || item > count) return;
  if (item == count) {
    virtualChosen_ = true;
    stored_.selected = count;
    stored_.device = kVirtualAdapterDevice;
    Store();
    ShowChoice();
    // onVirtualChosen runs only for the virtual adapter, after the choice is stored.
    if (onVirtualChosen) onVirtualChosen();
    return;
  }
  virtualChosen_ = false;
  // SelectPort works out both the index and the device to keep for the chosen serial item.
  const StoredPortChoice chosen = SelectPort(serial_, item);
  stored_.selected = chosen.selected;
  stored_.device = chosen.device;
  Store();
  ShowChoice();
}

void PortMenu::ChooseOther() {
  // Without an askOtherPort callback the item does nothing; a cancelled or empty path also leaves
  // the choice unchanged.
  if (!askOtherPort) return;
  const std::optional<std::string> path = askOtherPort();
  if (!path || path->empty()) return;
  AddOtherPort(stored_, *path);
  virtualChosen_ = false;
  Refresh();  // lists it, chosen by its device
  // After Refresh the new port is in the list, so the stored index is taken from the fresh listing
  // before writing it.
  stored_.selected = serial_.SelectedPortIndex;
  Store();
}

void PortMenu::Store() {
  WriteStoredPortChoice(settingsFile_, stored_);
}

void PortMenu::SetEnabled(bool enabled) {
  enabled_ = enabled;
  for (QAction* item : items_) item->setEnabled(enabled);
  // The virtual item is also reached through items_ once the ports are listed; the other-port item
  // is set only here.
  virtualItem_->setEnabled(enabled);
  otherItem_->setEnabled(enabled);
}

void PortMenu::ShowChoice() const {
  // If nothing is listed yet and the virtual adapter is not chosen, items_ is empty, so no serial
  // item gets checked.
  if (virtualChosen_ || (listed_ && serial_.ports.empty())) {
    virtualItem_->setChecked(true);
    return;
  }
  virtualItem_->setChecked(false);
  // The condition i + 1 stops before the last entry, the virtual item, which was unchecked just
  // above.
  for (int i = 0; i + 1 < static_cast<int>(items_.size()); ++i)
    items_[static_cast<std::size_t>(i)]->setChecked(i == serial_.SelectedPortIndex);
}

}  // namespace kesta::ui
