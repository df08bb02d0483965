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
#include <string>
#include <thread>

#include "link/adapter_protocol.h"
#include "link/cancel_token.h"
#include "link/pause_clock.h"
#include "link/serial_port.h"

namespace kesta {

// How the window thread waits: pumping keeps its events flowing (repaint, menus), plain does not.
// A plain wait still runs the pump it is given: the caller's pump for a plain wait keeps alive
// only what must be (the window's cancel button), not the window's commands.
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

// The quick check of the adapter (the port search, the check before a chip command's first
// block): an adapter that is there answers the stop within a fifth of a second.
inline constexpr LinkTimeouts kCheckTimeouts{std::chrono::milliseconds{20}, std::chrono::milliseconds{150},
                                             std::chrono::milliseconds{50}};

inline constexpr std::size_t kTxBufferSize = 32;

// How the last exchange ended. A port failure (the device gone, a write or drain that stalled)
// and a cancel both leave RxByteCount 0, as a silent adapter does; this tells them apart.
enum class ExchangeStatus { Done, Cancelled, PortFailed };

class MyThreadCOM {
 public:
  MyThreadCOM(SerialPort& port, PauseClock& clock, LinkTimeouts timeouts = {});
  ~MyThreadCOM();
  MyThreadCOM(const MyThreadCOM&) = delete;
  MyThreadCOM& operator=(const MyThreadCOM&) = delete;

  // Window thread: one request. `pump` runs on every turn of a pumping wait.
  void RunExchange(std::uint8_t command, std::span<const std::uint8_t> data, std::uint32_t answerLength, WaitMode mode,
                   const std::function<void()>& pump = {});
  // Window thread: hands one request to the exchange thread and returns at once; ExchangeBusy
  // says when the answer is in place. A request still running is waited for first.
  void StartExchange(std::uint8_t command, std::span<const std::uint8_t> data, std::uint32_t answerLength);
  // Waits until no request runs.
  void WaitIdle();

  // The cancel handle of the port's waits: fired from any thread (or a signal handler), the
  // running exchange ends at once and every later one ends before it sends anything, until
  // ResetCancel at the start of the next command.
  void Cancel() noexcept { cancel_.Cancel(); }
  void ResetCancel() noexcept { cancel_.Reset(); }
  bool CancelFired() const noexcept { return cancel_.Cancelled(); }
  CancelToken& CancelHandle() { return cancel_; }

  // How the last exchange ended, and the port's own reason when it failed.
  ExchangeStatus Status() const { return status_; }
  const std::string& PortFailure() const { return portFailure_; }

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
  // Window thread, between exchanges.
  void SetTimeouts(const LinkTimeouts& timeouts) { timeouts_ = timeouts; }

  // Window thread: the chip commands that run one inside another (a backup read and the write
  // after it) are one transfer; true for the outermost, which owns the cancel handle.
  bool BeginTransfer() { return transfers_++ == 0; }
  void EndTransfer() { --transfers_; }

 private:
  void Execute();
  void PerformExchange();
  void Fill(std::uint8_t command, std::span<const std::uint8_t> data, std::uint32_t answerLength);
  // One step of the frame; false ends the frame (cancelled, or the port failed).
  bool Step(const PortResult& result);
  bool SendByte(std::uint8_t byte);
  bool SwitchParity(Parity parity);

  SerialPort& port_;
  PauseClock& clock_;
  LinkTimeouts timeouts_;

  std::uint8_t command_ = 0;
  std::array<std::uint8_t, kTxBufferSize> txBuffer_{};
  std::uint32_t txCount_ = 0;
  std::uint32_t rxCount_ = 0;
  std::array<std::uint8_t, kRxBufferSize> rxBuffer_{};
  std::uint32_t rxByteCount_ = 0;
  ExchangeStatus status_ = ExchangeStatus::Done;
  std::string portFailure_;
  CancelToken cancel_;
  int transfers_ = 0;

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
