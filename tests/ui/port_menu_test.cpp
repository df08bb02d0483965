// The port items of "Конфигурация": the stored choice, a click that stores it, the virtual adapter.

#include "ui/port_menu.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include "app/adapter_search.h"
#include "form_fixture.h"
#include "keydb/key_database.h"
#include "layouts/layouts.h"
#include "platform/port_settings.h"
#ifndef _WIN32
#include "sim/sim_process.h"
#endif
#include "support/temp_dir.h"
#include "ui/grid_view.h"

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
  PortMenu menu(configuration, std::vector<PortInfo>{}, dir / "port.ini");
  ASSERT_EQ(menu.Items().size(), 1u);
  EXPECT_TRUE(menu.VirtualChosen());
  EXPECT_FALSE(menu.VirtualStored()) << "chosen for want of ports, not by the user: no panel at start";
  EXPECT_TRUE(menu.VirtualItem()->isChecked());
}

// "Другой порт...": the path given is listed after the system's ports, chosen and kept; the next
// start lists and chooses it again. A cancelled dialog changes nothing.
TEST(PortMenu, AnOtherPortIsListedChosenAndKept) {
  kesta::testing::TempDir dir;
  const std::string link = (dir / "kpx").string();
  {
    QMenu configuration;
    PortMenu menu(configuration, kPorts, dir / "port.ini");
    menu.askOtherPort = [] { return std::nullopt; };
    menu.OtherItem()->trigger();
    EXPECT_EQ(menu.SerialDevice(), "/dev/ttyS0") << "cancelled";
    menu.askOtherPort = [&] { return link; };
    menu.OtherItem()->trigger();
    EXPECT_EQ(menu.SerialDevice(), link);
    ASSERT_EQ(menu.Items().size(), 5u);
    EXPECT_EQ(menu.Items()[3]->text(), QString::fromUtf8("kpx — другой порт"));
    EXPECT_EQ(Checked(menu), 3);
    EXPECT_TRUE(configuration.actions().contains(menu.Items()[3]));
  }
  const StoredPortChoice stored = ReadStoredPortChoice(dir / "port.ini");
  EXPECT_EQ(stored.device, link);
  EXPECT_EQ(stored.others, std::vector<std::string>{link});
  QMenu configuration;
  PortMenu again(configuration, kPorts, dir / "port.ini");
  EXPECT_EQ(again.SerialDevice(), link);
  EXPECT_EQ(Checked(again), 3);
  again.Items()[0]->trigger();
  EXPECT_EQ(again.Items().size(), 5u) << "still listed when another port is chosen";
  EXPECT_EQ(ReadStoredPortChoice(dir / "port.ini").others, std::vector<std::string>{link});
}

// The system is asked for its ports when the menu opens, not when the window is made: a stored
// device is used without asking, and a port plugged in later shows the next time the menu opens.
TEST(PortMenu, ThePortsAreListedWhenTheMenuOpens) {
  kesta::testing::TempDir dir;
  ASSERT_TRUE(WriteStoredPortChoice(dir / "port.ini", {1, "/dev/ttyUSB0", {}}));
  int asked = 0;
  std::vector<PortInfo> system = kPorts;
  QMenu configuration;
  PortMenu menu(configuration, [&] { ++asked; return system; }, dir / "port.ini");
  EXPECT_FALSE(menu.VirtualChosen());
  EXPECT_EQ(menu.SerialDevice(), "/dev/ttyUSB0");
  EXPECT_EQ(asked, 0);
  system.push_back({"/dev/ttyACM0", "Prolific"});
  emit configuration.aboutToShow();
  EXPECT_EQ(asked, 1);
  ASSERT_EQ(menu.Items().size(), 5u);
  EXPECT_EQ(menu.Items()[3]->text(), QString::fromUtf8("ttyACM0 — Prolific"));
  EXPECT_EQ(Checked(menu), 2);
}

TEST(PortMenu, ItemsCanBeDisabledDuringATransfer) {
  kesta::testing::TempDir dir;
  QMenu configuration;
  PortMenu menu(configuration, kPorts, dir / "port.ini");
  menu.SetEnabled(false);
  for (QAction* item : menu.Items()) EXPECT_FALSE(item->isEnabled());
}

}  // namespace

namespace testing {
namespace {

// Under "Другой порт..." the simulator's link, typed into the dialog, is read from as the
// README's route has it: kesta-px-adapter-sim --link PATH, then that path in the window.
class OtherPort : public FormTest {};

// The pseudo-terminal simulator (POSIX).
#ifndef _WIN32
TEST_F(OtherPort, AChipIsReadThroughAPortTypedThere) {
  KeyDatabase db;
  ResetToDefaults(db, IntercomType::Fim72);
  db.KeyTable[6 * 99] = 0xFF0A0B0C;
  Image image = StoreType01Image(db);
  image.resize(2048, 0xFF);
  kesta::testing::WriteBytes(dir / "chip.bin", image);
  const std::string link = (dir / "kpx").string();
  sim::testing::SimProcess sim({"--chip", "24c16", "--image", (dir / "chip.bin").string(), "--link", link, "--fast"});
  ASSERT_TRUE(sim.Started());
  ports = {};  // the system lists no serial port
  TForm1& form = Form();
  form.show();
  dialogs.files = {FileChoice{link, 1}};
  ASSERT_NE(form.Ports().OtherItem(), nullptr);
  form.Ports().OtherItem()->trigger();
  ASSERT_EQ(dialogs.fileDialogs.size(), 1u);
  EXPECT_EQ(dialogs.fileDialogs[0].title, QString::fromUtf8("Другой порт"));
  EXPECT_FALSE(form.Ports().VirtualChosen());
  EXPECT_EQ(form.Ports().SerialDevice(), link);
  form.Menu().N24c162->trigger();
  EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.BoxTexts().join("; ").toStdString();
  EXPECT_EQ(Control<GridView>("SGrid1")->Model().index(99, 1).data().toString(), QStringLiteral("0A 0B 0C"));

  // The next start reads through it again, and "Найти адаптер" asks it.
  Restart();
  probeAdapter = ProbeSerialAdapter;
  TForm1& again = Form();
  EXPECT_EQ(again.Ports().SerialDevice(), link);
  again.Ports().VirtualItem()->trigger();
  again.AdapterPanel().hide();
  again.FindAdapterItem()->trigger();
  EXPECT_EQ(again.Ports().SerialDevice(), link);
}
#endif

}  // namespace
}  // namespace testing
}  // namespace kesta::ui
