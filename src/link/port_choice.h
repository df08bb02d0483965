#pragma once
// The choice of the adapter's port: the ports listed for the "Конфигурация" menu and the one
// chosen, kept between runs in "port.ini" (section "port", key "selected", beside it the device).

#include <optional>
#include <string>
#include <vector>

namespace kesta {

struct PortInfo {
  std::string device;       // what the open call takes: "/dev/ttyUSB0", "COM3"
  std::string description;  // what the port is, in the driver's and maker's words; may be empty

  // The menu item's caption: the port's own name and what it is, "ttyUSB0 — FT232R USB UART, FTDI".
  std::string Caption() const;
};

// What a port is from the driver's description and the maker the device reports: both, the maker
// only when the description does not already name it.
std::string PortDescription(const std::string& description, const std::string& maker);

// What "port.ini" keeps: the position in the list and, to find a port that moved, its device;
// beside them the ports typed or chosen under "Другой порт..." (a simulator's link, a device the
// system does not list), newest first.
struct StoredPortChoice {
  int selected = 0;
  std::string device;
  std::vector<std::string> others;
};

// How a port of "Другой порт..." is described in the list.
inline constexpr const char* kOtherPortDescription = "другой порт";
// How many of them "port.ini" keeps.
inline constexpr std::size_t kOtherPortsKept = 8;

// Puts `device` first among the other ports (once), and makes it the stored choice.
void AddOtherPort(StoredPortChoice& stored, const std::string& device);

struct PortChoice {
  std::vector<PortInfo> ports;
  int SelectedPortIndex = -1;  // -1: no port listed
  std::string PortName;        // the device to open; empty when none is chosen
};

// The system's ports, then the other ports not among them, then the stored device when it is
// neither and still exists (a path put into "port.ini" by hand); and marks the stored port: by its
// device when it is listed, else by its position, else the first port.
PortChoice ListPorts(std::vector<PortInfo> ports, const StoredPortChoice& stored);

// Makes port `index` the chosen one and returns what to store.
StoredPortChoice SelectPort(PortChoice& choice, int index);

// The settings file's name and keys.
inline constexpr const char* kPortSettingsFile = "port.ini";
inline constexpr const char* kPortSettingsSelectedKey = "port/selected";
inline constexpr const char* kPortSettingsDeviceKey = "port/device";
// The other ports: "other1", "other2"... in the same section.
inline constexpr const char* kPortSettingsOtherKeyPrefix = "other";

}  // namespace kesta
