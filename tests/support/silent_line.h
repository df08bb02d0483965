#pragma once
// A pseudo-terminal nobody serves: a port opens on it, bytes written go nowhere, no answer ever
// comes. Once its buffer is full it takes no more bytes.

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <span>
#include <string>

namespace kesta::testing {

class SilentLine {
 public:
  SilentLine() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0) device_ = ptsname(master_);
  }
  ~SilentLine() {
    if (master_ >= 0) close(master_);
  }
  SilentLine(const SilentLine&) = delete;
  SilentLine& operator=(const SilentLine&) = delete;

  const std::string& Device() const { return device_; }

  // What the port wrote, as far as it has arrived within a short wait; the line still answers
  // nothing.
  std::size_t Read(std::span<std::uint8_t> into) {
    pollfd wait{master_, POLLIN, 0};
    if (into.empty() || poll(&wait, 1, 50) != 1) return 0;
    const ssize_t got = ::read(master_, into.data(), into.size());
    return got > 0 ? static_cast<std::size_t>(got) : 0;
  }

 private:
  int master_ = -1;
  std::string device_;
};

}  // namespace kesta::testing
