#pragma once
// The exchange thread: it sends one request to the adapter, byte by byte with the frame's pauses,
// and reads the answer, while the window thread waits for it.

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <thread>

#include "link/adapter_protocol.h"
#include "link/pause_clock.h"
#include "link/serial_port.h"

namespace kesta {

// How the window thread waits: pumping keeps its events flowing (repaint, menus), plain does not.
enum class WaitMode { Pumping, Plain };

// The read timeouts: 20 ms between bytes, 800 ms plus 600 ms per requested byte in all.
struct LinkTimeouts {
  std::chrono::milliseconds interval{20};
  std::chrono::milliseconds totalBase{800};
  std::chrono::milliseconds totalPerByte{600};

  ReadTimeouts ForAnswer(std::size_t bytes) const {
    return {interval, totalBase + totalPerByte * static_cast<long>(bytes)};
  }
};

inline constexpr std::size_t kTxBufferSize = 32;

class MyThreadCOM {
 public:
  MyThreadCOM(SerialPort& port, PauseClock& clock, LinkTimeouts timeouts = {});
  ~MyThreadCOM();
  MyThreadCOM(const MyThreadCOM&) = delete;
  MyThreadCOM& operator=(const MyThreadCOM&) = delete;

  // Window thread: one request. `pump` runs on every turn of a pumping wait.
  void RunExchange(std::uint8_t command, std::span<const std::uint8_t> data, std::uint32_t answerLength, WaitMode mode,
                   const std::function<void()>& pump = {});

  // The request, as the last RunExchange set it.
  std::uint8_t CommandCode() const { return command_; }
  std::uint32_t TxCount() const { return txCount_; }
  std::uint32_t RxCount() const { return rxCount_; }
  // Set while a request is pending, cleared by the exchange thread once the answer is in place.
  bool ExchangeBusy() const { return busy_.load(std::memory_order_acquire); }

  // The answer: 330 bytes cleared before every exchange, and how many arrived.
  std::span<const std::uint8_t, kRxBufferSize> RxBuffer() const { return rxBuffer_; }
  std::uint32_t RxByteCount() const { return rxByteCount_; }

  SerialPort& Port() { return port_; }
  const LinkTimeouts& Timeouts() const { return timeouts_; }

 private:
  void Execute();
  void PerformExchange();
  void SendByte(std::uint8_t byte);

  SerialPort& port_;
  PauseClock& clock_;
  LinkTimeouts timeouts_;

  std::uint8_t command_ = 0;
  std::array<std::uint8_t, kTxBufferSize> txBuffer_{};
  std::uint32_t txCount_ = 0;
  std::uint32_t rxCount_ = 0;
  std::array<std::uint8_t, kRxBufferSize> rxBuffer_{};
  std::uint32_t rxByteCount_ = 0;

  std::mutex mutex_;
  std::condition_variable wake_;  // the exchange thread waits here for a request
  std::condition_variable done_;  // the window thread waits here for the answer
  std::atomic<bool> busy_{false};
  bool terminate_ = false;
  std::thread thread_;
};

// CmdStop with one answer byte: true when the adapter answers 0x80.
bool CheckAdapter(MyThreadCOM& exchange);

inline constexpr const char* kCheckAdapterFailedText = "Ошибка(0) связи с адаптером";
inline constexpr const char* kCheckAdapterFailedCaption = "ОШИБКА";

}  // namespace kesta
