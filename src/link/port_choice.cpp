/*
 * Builds the port menu's entries and keeps the chosen port. ListPorts merges the system's ports
 * with the stored other ports and picks the stored choice. SelectPort changes the pick and returns
 * what to store. AddOtherPort updates the stored list.
 */
#include "link/port_choice.h"

#include <algorithm>
#include <filesystem>

namespace kesta {

std::string PortInfo::Caption() const {
  // The device's last path part: "/dev/ttyUSB0" is shown as "ttyUSB0", "COM3" stays as it is.
  const std::size_t slash = device.find_last_of("/\\");
  std::string caption = slash == std::string::npos ? device : device.substr(slash + 1);
  // A device ending in a separator, such as "/dev/", would give an empty caption, so the whole
  // path is used.
  if (caption.empty()) caption = device;
  if (!description.empty()) caption += " — " + description;
  return caption;
}

std::string PortDescription(const std::string& description, const std::string& maker) {
  // ("FT232R USB UART", "FTDI") gives "FT232R USB UART, FTDI"; a description that already contains
  // the maker is returned unchanged.
  if (maker.empty() || description.find(maker) != std::string::npos) return description;
  return description.empty() ? maker : description + ", " + maker;
}

void AddOtherPort(StoredPortChoice& stored, const std::string& device) {
  std::erase(stored.others, device);
  stored.others.insert(stored.others.begin(), device);
  // Erasing before inserting keeps each device once; past eight entries the oldest ones at the end
  // are dropped.
  if (stored.others.size() > kOtherPortsKept) stored.others.resize(kOtherPortsKept);
  stored.device = device;
}

PortChoice ListPorts(std::vector<PortInfo> ports, const StoredPortChoice& stored) {
  auto listed = [&ports](const std::string& device) {
    return std::any_of(ports.begin(), ports.end(), [&](const PortInfo& port) { return port.device == device; });
  };
  for (const std::string& other : stored.others)
    if (!other.empty() && !listed(other)) ports.push_back({other, kOtherPortDescription});
  std::error_code ignored;
  // The error_code form keeps a bad path from throwing; a stored device that no longer exists is
  // simply not added.
  if (!stored.device.empty() && !listed(stored.device) && std::filesystem::exists(stored.device, ignored))
    ports.push_back({stored.device, kOtherPortDescription});
  PortChoice choice;
  choice.ports = std::move(ports);
  const int count = static_cast<int>(choice.ports.size());
  if (count == 0) return choice;
  int index = 0;
  bool byDevice = false;
  if (!stored.device.empty()) {
    for (int i = 0; i < count; ++i) {
      if (choice.ports[static_cast<std::size_t>(i)].device == stored.device) {
        index = i;
        byDevice = true;
        break;
      }
    }
  }
  // A match by device wins over the stored position. A stored position out of range, such as 5 in
  // a 3-port list, leaves index 0.
  if (!byDevice && stored.selected >= 0 && stored.selected < count) index = stored.selected;
  choice.SelectedPortIndex = index;
  choice.PortName = choice.ports[static_cast<std::size_t>(index)].device;
  return choice;
}

StoredPortChoice SelectPort(PortChoice& choice, int index) {
  // An out-of-range index leaves the choice as it was and returns the current selection.
  if (index < 0 || index >= static_cast<int>(choice.ports.size())) return {choice.SelectedPortIndex, choice.PortName};
  choice.SelectedPortIndex = index;
  choice.PortName = choice.ports[static_cast<std::size_t>(index)].device;
  return {index, choice.PortName};
}

}  // namespace kesta
