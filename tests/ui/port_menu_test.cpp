// The port items of "Конфигурация": the stored choice, a click that stores it, the virtual adapter.

#include "ui/port_menu.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include "platform/port_settings.h"
#include "support/temp_dir.h"

namespace kesta::ui {
namespace {

const std::vector<PortInfo> kPorts = {{"/dev/ttyS0", ""}, {"/dev/ttyS1", ""}, {"/dev/ttyUSB0", "FT232R"}};

int Checked(const PortMenu& menu) {
  for (std::size_t i = 0; i < menu.Items().size(); ++i)
    if (menu.Items()[i]->isChecked()) return static_cast<int>(i);
  return -1;
}

TEST(PortMenu, AFirstStartMarksTheFirstPort) {
  kesta::testing::TempDir dir;
  QMenu configuration;
  PortMenu menu(configuration, kPorts, dir / "port.ini");
  EXPECT_EQ(Checked(menu), 0);
  EXPECT_FALSE(menu.VirtualChosen());
  EXPECT_EQ(menu.SerialDevice(), "/dev/ttyS0");
  EXPECT_EQ(menu.Items().size(), 4u);
  EXPECT_EQ(menu.VirtualItem()->text(), QString::fromUtf8("Виртуальный адаптер"));
}

TEST(PortMenu, AClickStoresTheChoiceForTheNextStart) {
  kesta::testing::TempDir dir;
  {
    QMenu configuration;
    PortMenu menu(configuration, kPorts, dir / "port.ini");
    menu.Items()[2]->trigger();
    EXPECT_EQ(Checked(menu), 2);
    EXPECT_EQ(menu.SerialDevice(), "/dev/ttyUSB0");
  }
  const StoredPortChoice stored = ReadStoredPortChoice(dir / "port.ini");
  EXPECT_EQ(stored.selected, 2);
  EXPECT_EQ(stored.device, "/dev/ttyUSB0");
  QMenu configuration;
  PortMenu again(configuration, kPorts, dir / "port.ini");
  EXPECT_EQ(Checked(again), 2);
}

TEST(PortMenu, TheVirtualAdapterIsStoredAndChosenAgain) {
  kesta::testing::TempDir dir;
  int opened = 0;
  {
    QMenu configuration;
    PortMenu menu(configuration, kPorts, dir / "port.ini");
    menu.onVirtualChosen = [&] { ++opened; };
    menu.VirtualItem()->trigger();
    EXPECT_TRUE(menu.VirtualChosen());
    EXPECT_EQ(Checked(menu), 3);
    EXPECT_EQ(menu.SerialDevice(), "");
  }
  EXPECT_EQ(opened, 1);
  QMenu configuration;
  PortMenu again(configuration, kPorts, dir / "port.ini");
  EXPECT_TRUE(again.VirtualChosen());
  EXPECT_TRUE(again.VirtualStored()) << "its panel opens again at start";
  EXPECT_EQ(Checked(again), 3);
}

TEST(PortMenu, WithoutSerialPortsOnlyTheVirtualAdapterIsListedAndChosen) {
  kesta::testing::TempDir dir;
  QMenu configuration;
  PortMenu menu(configuration, {}, dir / "port.ini");
  ASSERT_EQ(menu.Items().size(), 1u);
  EXPECT_TRUE(menu.VirtualChosen());
  EXPECT_FALSE(menu.VirtualStored()) << "chosen for want of ports, not by the user: no panel at start";
  EXPECT_TRUE(menu.VirtualItem()->isChecked());
}

TEST(PortMenu, ItemsCanBeDisabledDuringATransfer) {
  kesta::testing::TempDir dir;
  QMenu configuration;
  PortMenu menu(configuration, kPorts, dir / "port.ini");
  menu.SetEnabled(false);
  for (QAction* item : menu.Items()) EXPECT_FALSE(item->isEnabled());
}

}  // namespace
}  // namespace kesta::ui
