/*
 * Pairs each TCP connection accepted on a loopback port with a new connection to a Unix socket,
 * and copies bytes both ways on one background thread that polls the listener, a wake pipe and
 * both ends of every link. Calls from the test thread share frozen_, freezeOn_, seen_, held_ and
 * stop_ with that thread under mutex_. Resume and the destructor write a byte to the pipe so that
 * a blocked poll returns and the new state is read. While frozen, client bytes go into each link's
 * buffer, and the server ends and the listener are left out of the poll. Once resumed, each loop
 * pass flushes those buffers to the server.
 */
#include "tcp_relay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace kesta::testing {
namespace {

// Loops over partial sends until every byte is queued. MSG_NOSIGNAL makes a send to a closed peer
// return an error instead of raising SIGPIPE in the test process.
void WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
    if (sent <= 0) return;  // the other side went: its own side closes next
    data += sent;
    size -= static_cast<std::size_t>(sent);
  }
}

int ConnectUnix(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // strncpy stops one byte short of sun_path, so the zeroed address always keeps a NUL; a longer
  // path is cut, and the connect goes to the cut name.
  std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) return fd;
  if (fd >= 0) ::close(fd);
  return -1;
}

}  // namespace

TcpRelay::TcpRelay(std::string socketPath) : socketPath_(std::move(socketPath)) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  // The port in the zeroed address is 0, so bind picks a free port and getsockname reads it back
  // into address. Any failure leaves listener_ at -1, so Listening() is false and no thread runs.
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      ::listen(listener_, 16) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (listener_ >= 0) ::close(listener_);
    listener_ = -1;
    return;
  }
  port_ = ntohs(address.sin_port);
  if (::pipe2(wake_, O_CLOEXEC) != 0) return;
  // The thread starts only after the listener and the pipe exist, since Run polls both from its
  // first pass.
  thread_ = std::thread([this] { Run(); });
}

// stop_ is set before the wake byte is written, so the woken loop sees it. Descriptors are closed
// only after the join, so the thread never polls one that is closed or reused.
TcpRelay::~TcpRelay() {
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
  }
  if (wake_[1] >= 0) [[maybe_unused]]
    const auto woken = ::write(wake_[1], "x", 1);
  if (thread_.joinable()) thread_.join();
  for (Link& link : links_) {
    if (link.client >= 0) ::close(link.client);
    if (link.server >= 0) ::close(link.server);
  }
  for (int fd : {listener_, wake_[0], wake_[1]})
    if (fd >= 0) ::close(fd);
}

void TcpRelay::Freeze() {
  const std::lock_guard lock(mutex_);
  FreezeLocked();
}

// The caller must hold mutex_. This also wakes WaitFrozen. Freeze writes nothing to the pipe, so
// the poll set keeps the listener and server ends until the thread's next pass, although Pass
// checks frozen_ on every read.
void TcpRelay::FreezeLocked() {
  frozen_ = true;
  frozenChanged_.notify_all();
}

// An empty text disarms the trigger, since Pass matches only while freezeOn_ is non-empty.
void TcpRelay::FreezeWhenSent(const std::string& text) {
  const std::lock_guard lock(mutex_);
  freezeOn_ = text;
  seen_.clear();  // only what is sent from now on
}

// This also clears any armed trigger, so a pending text can no longer refreeze. held_ is not
// reset, so Held() keeps counting across freezes. The pipe byte makes the loop rebuild its poll
// set with the listener and server ends back in.
void TcpRelay::Resume() {
  {
    const std::lock_guard lock(mutex_);
    frozen_ = false;
    freezeOn_.clear();
  }
  [[maybe_unused]] const auto woken = ::write(wake_[1], "x", 1);
}

// The predicate form returns true at once when already frozen and keeps waiting through spurious
// wakeups; it gives false once the timeout passes.
bool TcpRelay::WaitFrozen(int seconds) {
  std::unique_lock lock(mutex_);
  return frozenChanged_.wait_for(lock, std::chrono::seconds(seconds), [this] { return frozen_; });
}

std::size_t TcpRelay::Held() const {
  const std::lock_guard lock(mutex_);
  return held_;
}

void TcpRelay::Pass(Link& link, bool fromClient) {
  char buffer[16384];
  const int from = fromClient ? link.client : link.server;
  // One recv of up to 16384 bytes per poll wakeup; a recv error is handled like the peer closing.
  const ssize_t got = ::recv(from, buffer, sizeof(buffer), 0);
  if (got <= 0) {  // one side closed: so does the other
    ::close(link.client);
    ::close(link.server);
    link.client = link.server = -1;
    return;
  }
  const std::lock_guard lock(mutex_);
  // The trigger is checked before the frozen_ test, so the read that completes the text is itself
  // held. For example, with freezeOn_ "END" arriving as "E" and then "ND", seen_ is "E" and then
  // "END", which matches.
  if (fromClient && !freezeOn_.empty()) {
    seen_ += std::string(buffer, static_cast<std::size_t>(got));
    if (seen_.find(freezeOn_) != std::string::npos) {
      freezeOn_.clear();
      FreezeLocked();
    }
    // Trimming after the check keeps only the last 4096 bytes, so memory stays bounded while a
    // text split across reads still matches.
    if (seen_.size() > 4096) seen_.erase(0, seen_.size() - 4096);
  }
  if (frozen_) {
    // Held, as a router that lost its way would: the sender's side never learns.
    if (fromClient) {
      link.heldFromClient.append(buffer, static_cast<std::size_t>(got));
      held_ += static_cast<std::size_t>(got);
    }
    return;
  }
  WriteAll(fromClient ? link.server : link.client, buffer, static_cast<std::size_t>(got));
}

void TcpRelay::Run() {
  for (;;) {
    bool frozen = false;
    {
      const std::lock_guard lock(mutex_);
      if (stop_) return;
      frozen = frozen_;
    }
    // Pass sets both ends to -1 together, so testing client alone finds every closed link.
    std::erase_if(links_, [](const Link& l) { return l.client < 0; });
    if (!frozen) {
      for (Link& link : links_) {
        if (link.heldFromClient.empty()) continue;
        WriteAll(link.server, link.heldFromClient.data(), link.heldFromClient.size());
        link.heldFromClient.clear();
      }
    }
    // While frozen the program's bytes are still read (and held), so that it sees its sends
    // taken as by any network; the server's are left where they are.
    // (A negative descriptor is left out of the poll altogether.)
    std::vector<pollfd> set{{wake_[0], POLLIN, 0}, {frozen ? -1 : listener_, POLLIN, 0}};
    for (const Link& link : links_) {
      set.push_back({link.client, POLLIN, 0});
      set.push_back({frozen ? -1 : link.server, POLLIN, 0});
    }
    // A failed poll, such as one interrupted by a signal, just starts the pass over and rechecks
    // stop_.
    if (::poll(set.data(), set.size(), -1) < 0) continue;
    if (set[0].revents) {
      char drained[64];
      [[maybe_unused]] const auto got = ::read(wake_[0], drained, sizeof(drained));
    }
    if (set[1].revents & POLLIN) {
      const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      // A client is kept only if its Unix connection succeeds. Otherwise it is closed at once and
      // not counted in connections_.
      const int server = client >= 0 ? ConnectUnix(socketPath_) : -1;
      if (server >= 0) {
        links_.push_back({client, server, {}});
        ++connections_;
      } else if (client >= 0) {
        ::close(client);
      }
    }
    // Links accepted in this pass were appended after the polled ones and have no entries in set,
    // so only the first polled links are checked. For example, 3 links give 8 entries and indices
    // 2 to 7.
    const std::size_t polled = (set.size() - 2) / 2;
    for (std::size_t i = 0; i < polled && i < links_.size(); ++i) {
      // client is checked again because the first Pass may have closed both ends.
      if (links_[i].client >= 0 && set[2 + 2 * i].revents) Pass(links_[i], true);
      if (links_[i].client >= 0 && set[3 + 2 * i].revents) Pass(links_[i], false);
    }
  }
}

}  // namespace kesta::testing
