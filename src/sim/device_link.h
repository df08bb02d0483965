#pragma once
// A fixed name for the simulator's device: a symbolic link to the pseudo-terminal's slave, made
// at start (an old symbolic link of that name, left by a simulator that did not end cleanly, is
// replaced; any other file is left alone and refused) and removed at the end if it still points
// to the same device.

#include <filesystem>
#include <memory>
#include <string>

namespace kesta::sim {

class DeviceLink {
 public:
  static std::unique_ptr<DeviceLink> Create(const std::filesystem::path& link, const std::filesystem::path& device,
                                            std::string* error);
  ~DeviceLink();
  DeviceLink(const DeviceLink&) = delete;
  DeviceLink& operator=(const DeviceLink&) = delete;

 private:
  DeviceLink(std::filesystem::path link, std::filesystem::path device)
      : link_(std::move(link)), device_(std::move(device)) {}

  std::filesystem::path link_;
  std::filesystem::path device_;
};

}  // namespace kesta::sim
