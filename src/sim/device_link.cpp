/*
 * Makes a symbolic link from a fixed name to the device and removes it later. Create replaces an
 * old symbolic link, refuses any other existing file and only then makes the link. The destructor
 * removes the link only while it still points to the same device.
 */
#include "sim/device_link.h"
#include "text/system_error_text.h"

namespace kesta::sim {

std::unique_ptr<DeviceLink> DeviceLink::Create(const std::filesystem::path& link, const std::filesystem::path& device,
                                               std::string* error) {
  std::error_code ec;
  // symlink_status looks at the link itself, so a dangling link left from an earlier run is still
  // seen as a link.
  const std::filesystem::file_status status = std::filesystem::symlink_status(link, ec);
  if (std::filesystem::is_symlink(status)) {
    std::filesystem::remove(link, ec);
  } else if (std::filesystem::exists(status)) {
    if (error) *error = link.string() + " exists and is no symbolic link";
    return nullptr;
  }
  // `ec` may still hold the not-found error from symlink_status.
  ec.clear();
  std::filesystem::create_symlink(device, link, ec);
  if (ec) {
    if (error) *error = "не удалось создать " + link.string() + ": " + SystemErrorText(ec);
    return nullptr;
  }
  // new is used because the constructor is private and std::make_unique cannot reach it.
  return std::unique_ptr<DeviceLink>(new DeviceLink(link, device));
}

DeviceLink::~DeviceLink() {
  std::error_code ec;
  if (std::filesystem::is_symlink(std::filesystem::symlink_status(link_, ec)) &&
      std::filesystem::read_symlink(link_, ec) == device_) {
    std::filesystem::remove(link_, ec);
  }
}

}  // namespace kesta::sim
