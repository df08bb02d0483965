#pragma once
// A TCP relay for the tests, between the program and a server (a Unix socket, as the test
// server's, or a TCP port): it forwards every connection both ways until told to stop, and then
// holds what arrives without closing anything, as a path that died silently does (a site's
// Wi-Fi, a VPN that drops). It listens on 127.0.0.1 at a port of its own.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kesta::testing {

class TcpRelay {
 public:
  // To the Unix socket at `socketPath`.
  explicit TcpRelay(std::string socketPath);
  TcpRelay(const TcpRelay&) = delete;
  TcpRelay& operator=(const TcpRelay&) = delete;
  ~TcpRelay();

  int Port() const { return port_; }
  bool Listening() const { return listener_ >= 0; }

  // From now on nothing passes either way and no connection is taken; nothing is closed.
  void Freeze();
  // The first time the program sends `text` (in a statement, say) that message is held and the
  // relay freezes: the program then waits for an answer that never comes.
  void FreezeWhenSent(const std::string& text);
  // Forwards again, what was held first.
  void Resume();
  // Until the relay froze (or `seconds` passed); true when it did.
  bool WaitFrozen(int seconds);
  // Bytes the program sent while the relay was frozen.
  std::size_t Held() const;
  // Connections taken so far.
  int Connections() const { return connections_.load(); }

 private:
  struct Link {
    int client = -1;
    int server = -1;
    std::string heldFromClient;
  };
  void Run();
  void Pass(Link& link, bool fromClient);
  void FreezeLocked();

  std::string socketPath_;
  int listener_ = -1;
  int port_ = 0;
  int wake_[2] = {-1, -1};
  std::vector<Link> links_;
  mutable std::mutex mutex_;
  std::condition_variable frozenChanged_;
  bool frozen_ = false;
  bool stop_ = false;
  std::string freezeOn_;
  std::string seen_;  // the end of what the program sent, for a `freezeOn_` split between reads
  std::size_t held_ = 0;
  std::atomic<int> connections_{0};
  std::thread thread_;
};

}  // namespace kesta::testing
