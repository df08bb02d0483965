// The serial ports on Windows: the registry's "HARDWARE\DEVICEMAP\SERIALCOMM" lists them (value
// data "COM3"), in the order the registry gives; SetupAPI adds the driver's friendly name.

#include <windows.h>
// The device class GUIDs are defined here, not only declared.
#include <initguid.h>
#include <devguid.h>
#include <setupapi.h>

#include <map>

#include "link/win32_text.h"
#include "platform/serial_ports.h"

namespace kesta {
namespace {

// "USB Serial Port (COM3)" → "USB Serial Port": the caption shows the port name beside it anyway.
std::wstring WithoutPortName(std::wstring friendly, const std::wstring& port) {
  const std::wstring suffix = L" (" + port + L")";
  if (friendly.size() > suffix.size() && friendly.compare(friendly.size() - suffix.size(), suffix.size(), suffix) == 0)
    friendly.resize(friendly.size() - suffix.size());
  return friendly;
}

std::wstring RegistryString(HKEY key, const wchar_t* name) {
  wchar_t value[256];
  DWORD size = sizeof value - sizeof(wchar_t);
  DWORD type = 0;
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) != ERROR_SUCCESS ||
      type != REG_SZ)
    return {};
  value[size / sizeof(wchar_t)] = L'\0';
  return value;
}

// Port name ("COM3") to the friendly name of its device, for the ports present now.
std::map<std::wstring, std::wstring> FriendlyNames() {
  std::map<std::wstring, std::wstring> names;
  const HDEVINFO devices = SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
  if (devices == INVALID_HANDLE_VALUE) return names;
  SP_DEVINFO_DATA device{};
  device.cbSize = sizeof device;
  for (DWORD i = 0; SetupDiEnumDeviceInfo(devices, i, &device); ++i) {
    const HKEY key = SetupDiOpenDevRegKey(devices, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    if (key == INVALID_HANDLE_VALUE) continue;
    const std::wstring port = RegistryString(key, L"PortName");
    RegCloseKey(key);
    wchar_t friendly[256];
    if (port.empty() || !SetupDiGetDeviceRegistryPropertyW(devices, &device, SPDRP_FRIENDLYNAME, nullptr,
                                                          reinterpret_cast<BYTE*>(friendly), sizeof friendly, nullptr))
      continue;
    names[port] = WithoutPortName(friendly, port);
  }
  SetupDiDestroyDeviceInfoList(devices);
  return names;
}

}  // namespace

std::vector<PortInfo> ListSerialPorts() {
  std::vector<PortInfo> ports;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) != ERROR_SUCCESS)
    return ports;
  const std::map<std::wstring, std::wstring> friendly = FriendlyNames();
  for (DWORD i = 0;; ++i) {
    wchar_t name[256];
    DWORD nameLength = 256;
    wchar_t data[256];
    DWORD dataSize = sizeof data - sizeof(wchar_t);
    DWORD type = 0;
    const LONG status =
        RegEnumValueW(key, i, name, &nameLength, nullptr, &type, reinterpret_cast<BYTE*>(data), &dataSize);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status != ERROR_SUCCESS || type != REG_SZ) continue;
    data[dataSize / sizeof(wchar_t)] = L'\0';
    const std::wstring port = data;
    const auto found = friendly.find(port);
    ports.push_back({win32::Utf8(port), found != friendly.end() ? win32::Utf8(found->second) : std::string()});
  }
  RegCloseKey(key);
  return ports;
}

}  // namespace kesta
