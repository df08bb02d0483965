#pragma once
// A pseudo-terminal nobody serves: a port opens on it, bytes written go nowhere, no answer ever
// comes. Once its buffer is full it takes no more bytes.

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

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

 private:
  int master_ = -1;
  std::string device_;
};

}  // namespace kesta::testing
