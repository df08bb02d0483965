/*
 * Tests how a stored port choice is matched against the system's ports, how typed "other" ports
 * are kept, how captions and open-failure messages are built, and how the choice round-trips
 * through port.ini. ListPorts takes the system list and a StoredPortChoice and returns a
 * PortChoice whose SelectedPortIndex and PortName mark one entry. SelectPort and AddOtherPort turn
 * a user action back into a StoredPortChoice, which WriteStoredPortChoice and ReadStoredPortChoice
 * store and load.
 */
#include "link/port_choice.h"

#include <gtest/gtest.h>

#include "link/open_port.h"
#include "document/utf8_path.h"
#include "link/system_serial_port.h"
#include "platform/port_settings.h"
#include "support/temp_dir.h"

namespace kesta {
namespace {

// Three ports, and only the second has a description, so 0..2 are the valid selections.
const std::vector<PortInfo> kPorts = {{"/dev/ttyS0", ""}, {"/dev/ttyUSB0", "CP2102"}, {"/dev/ttyUSB1", ""}};

TEST(PortChoice, MarksTheStoredPort) {
  struct Case {
    StoredPortChoice stored;
    int index;
  };
  // A device found in the list wins. Otherwise the stored position is used if it lies within the
  // list, and index 0 if not. For example, {1, "/dev/ttyACM-gone"} gives 1, while {7, ""} and {-1,
  // ""} give 0.
  const Case cases[] = {
      {{0, "", {}}, 0},                  // first start, nothing stored
      {{2, "", {}}, 2},                  // by position
      {{7, "", {}}, 0},                  // a position beyond the list: the first port
      {{-1, "", {}}, 0},
      {{0, "/dev/ttyUSB1", {}}, 2},      // by device, wherever it moved
      {{1, "/dev/ttyACM-gone", {}}, 1},  // a device that is gone: its position
  };
  for (const Case& c : cases) {
    const PortChoice choice = ListPorts(kPorts, c.stored);
    EXPECT_EQ(choice.SelectedPortIndex, c.index) << c.stored.selected << " " << c.stored.device;
    EXPECT_EQ(choice.PortName, kPorts[static_cast<std::size_t>(c.index)].device);
  }
  // With no ports there is nothing to mark: the index is -1 and the name is empty, whatever is
  // stored.
  const PortChoice none = ListPorts({}, {1, "/dev/ttyNOPE0", {}});
  EXPECT_EQ(none.SelectedPortIndex, -1);
  EXPECT_TRUE(none.PortName.empty());
}

// Ports typed under "Другой порт..." follow the system's; a device written into "port.ini" by
// hand is listed while it exists.
TEST(PortChoice, OtherPortsAndAStoredDeviceAreListed) {
  testing::TempDir dir;
  const std::string link = (dir / "kpx").string();
  // An empty regular file at this path is enough for the stored device to count as existing.
  testing::WriteBytes(dir / "kpx", {});
  // The others list repeats ttyUSB0, which is already a system port, and adds the link and a path
  // that does not exist. That gives 3 system ports plus the link plus /tmp/gone, 5 entries.
  StoredPortChoice stored{0, link, {"/dev/ttyUSB0", link, "/tmp/gone"}};
  const PortChoice choice = ListPorts(kPorts, stored);
  ASSERT_EQ(choice.ports.size(), 5u) << "ttyUSB0 is listed once";
  EXPECT_EQ(choice.ports[3].device, link);
  EXPECT_EQ(choice.ports[3].description, kOtherPortDescription);
  EXPECT_EQ(choice.ports[4].device, "/tmp/gone") << "a typed port stays listed while it is away";
  EXPECT_EQ(choice.PortName, link);

  // With no others list, an existing device= value is appended as a fourth entry and chosen over
  // position 0.
  const PortChoice byHand = ListPorts(kPorts, {0, link, {}});
  ASSERT_EQ(byHand.ports.size(), 4u);
  EXPECT_EQ(byHand.PortName, link) << "device= in port.ini is honoured";
  EXPECT_EQ(ListPorts(kPorts, {0, (dir / "none").string(), {}}).ports.size(), 3u) << "a missing one is not";

  StoredPortChoice added{1, "/dev/ttyUSB0", {"/a", "/b"}};
  // Adding a port that is already listed moves it to the front, newest first, without duplicating
  // it, and makes it the stored device.
  AddOtherPort(added, "/b");
  EXPECT_EQ(added.others, (std::vector<std::string>{"/b", "/a"}));
  EXPECT_EQ(added.device, "/b");
  // After twenty more additions the list is cut to kOtherPortsKept, with the newest at the front.
  for (int i = 0; i < 20; ++i) AddOtherPort(added, "/p" + std::to_string(i));
  EXPECT_EQ(added.others.size(), kOtherPortsKept);
  EXPECT_EQ(added.others.front(), "/p19");
}

TEST(PortChoice, SelectingNamesThePortByItsDevice) {
  PortChoice choice = ListPorts(kPorts, {});
  // SelectPort stores both the index and the device, so a later list in which the port has moved
  // still finds it by device.
  const StoredPortChoice stored = SelectPort(choice, 2);
  EXPECT_EQ(stored.selected, 2);
  EXPECT_EQ(stored.device, "/dev/ttyUSB1");
  EXPECT_EQ(choice.PortName, "/dev/ttyUSB1") << "the device, not \"COM3\"";
}

TEST(PortChoice, ACaptionNamesThePortAndWhatItIs) {
  const struct {
    const char* device;
    const char* description;
    const char* maker;
    const char* caption;
  } cases[] = {
      {"/dev/ttyS0", "", "", "ttyS0"},
      {"/dev/ttyUSB0", "USB-Serial Controller", "", "ttyUSB0 — USB-Serial Controller"},
      {"/dev/ttyUSB1", "FT232R USB UART", "FTDI", "ttyUSB1 — FT232R USB UART, FTDI"},
      {"/dev/ttyACM0", "", "Prolific", "ttyACM0 — Prolific"},
      {"/dev/ttyUSB2", "Prolific USB-to-Serial", "Prolific", "ttyUSB2 — Prolific USB-to-Serial"},
      {"COM3", "", "", "COM3"},
  };
  // PortDescription joins the description and the maker with ", ". It leaves out the maker when
  // the description already includes it, as in the last Prolific case. Caption shows the last part
  // of the device path, then " — " and that text, or the bare name when the text is empty.
  for (const auto& c : cases) {
    const PortInfo port{c.device, PortDescription(c.description, c.maker)};
    EXPECT_EQ(port.Caption(), c.caption) << c.device;
  }
}

TEST(PortSettings, RoundTripThroughPortIni) {
  testing::TempDir dir;
  const auto file = dir / "config" / "port.ini";
  // A missing file reads as position 0, the same as a first start.
  EXPECT_EQ(ReadStoredPortChoice(file).selected, 0) << "missing file: position 0";
  ASSERT_TRUE(WriteStoredPortChoice(file, {2, "/dev/ttyUSB1", {}}));
  const StoredPortChoice read = ReadStoredPortChoice(file);
  EXPECT_EQ(read.selected, 2);
  EXPECT_EQ(read.device, "/dev/ttyUSB1");
  // The file is a plain INI file with the section "port" and the key "selected".
  const auto bytes = testing::ReadBytes(file);
  const std::string text(bytes.begin(), bytes.end());
  EXPECT_NE(text.find("[port]"), std::string::npos);
  EXPECT_NE(text.find("selected=2"), std::string::npos);
  // The other ports, newest first, and fewer of them again.
  ASSERT_TRUE(WriteStoredPortChoice(file, {3, "/tmp/kpx", {"/tmp/kpx", "/dev/pts/7"}}));
  EXPECT_EQ(ReadStoredPortChoice(file).others, (std::vector<std::string>{"/tmp/kpx", "/dev/pts/7"}));
  ASSERT_TRUE(WriteStoredPortChoice(file, {3, "/tmp/kpx", {"/tmp/kpx"}}));
  EXPECT_EQ(ReadStoredPortChoice(file).others, (std::vector<std::string>{"/tmp/kpx"}));
}

#if defined(_WIN32)
// A port name chosen so that opening it fails with NotFound on this platform.
constexpr const char* kMissingPort = "COM231";
#else
constexpr const char* kMissingPort = "/dev/kesta-no-such-port";
#endif

TEST(OpenPort, FailuresGiveTheirMessages) {
  SystemSerialPort port;
  const PortResult missing = OpenPort(port, kMissingPort);
  EXPECT_EQ(missing.status, PortStatus::NotFound) << missing.detail;
  EXPECT_EQ(OpenPortFailureMessage(kMissingPort, missing).text,
            "Этот порт занят или отсутствует (порт " + std::string(kMissingPort) + "). Выберите другой.");
  EXPECT_EQ(OpenPortFailureMessage(kMissingPort, missing).caption, "Информация");
  // An empty name gives NotFound too, so having no port chosen leads to the same message.
  EXPECT_EQ(OpenPort(port, "").status, PortStatus::NotFound) << "no port chosen";

  testing::TempDir dir;
  testing::WriteBytes(dir / "plain-file", {1});
  // A regular file opens as a file but is rejected with NotASerialPort, and the port is left
  // closed.
  EXPECT_EQ(OpenPort(port, Utf8OfPath(dir / "plain-file")).status, PortStatus::NotASerialPort);
  EXPECT_FALSE(port.IsOpen());

  // Each status has its own text. Among the cases checked here, only EventMaskFailed uses the
  // "Ошибка" caption and the error icon.
  const PortMessage denied = OpenPortFailureMessage("/dev/ttyUSB0", {PortStatus::AccessDenied, ""});
  EXPECT_NE(denied.text.find("dialout"), std::string::npos);
  const PortMessage parity = OpenPortFailureMessage("/dev/ttyUSB0", {PortStatus::ParityUnsupported, ""});
  EXPECT_NE(parity.text.find("mark/space"), std::string::npos);
  EXPECT_EQ(OpenPortFailureMessage("x", {PortStatus::ReadSettingsFailed, ""}).text, "Ошибка2 открытия порта.");
  EXPECT_EQ(OpenPortFailureMessage("x", {PortStatus::ApplySettingsFailed, ""}).text, "Ошибка3 инициализации порта.");
  EXPECT_EQ(OpenPortFailureMessage("x", {PortStatus::TimeoutsFailed, ""}).text, "Ошибка4 инициализации порта.");
  const PortMessage eventMask = OpenPortFailureMessage("x", {PortStatus::EventMaskFailed, ""});
  EXPECT_EQ(eventMask.text, "Ошибка инициализации порта 5");
  EXPECT_EQ(eventMask.caption, "Ошибка");
  EXPECT_TRUE(eventMask.errorIcon);
  EXPECT_FALSE(parity.errorIcon);
}

}  // namespace
}  // namespace kesta
