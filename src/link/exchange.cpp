#include "link/exchange.h"

#include "link/realtime_priority.h"

#include <algorithm>

#if defined(__linux__)
#include <sys/prctl.h>
#endif

namespace kesta {

MyThreadCOM::MyThreadCOM(SerialPort& port, PauseClock& clock, LinkTimeouts timeouts)
    : port_(port), clock_(clock), timeouts_(timeouts) {
  port_.WatchCancel(&cancel_);
  thread_ = std::thread([this] { Execute(); });
}

MyThreadCOM::~MyThreadCOM() {
  {
    std::lock_guard lock(mutex_);
    terminate_ = true;
  }
  wake_.notify_one();
  thread_.join();
  port_.WatchCancel(nullptr);
}

void MyThreadCOM::Fill(std::uint8_t command, std::span<const std::uint8_t> data, std::uint32_t answerLength) {
  std::unique_lock lock(mutex_);
  done_.wait(lock, [this] { return !busy_.load(std::memory_order_acquire); });
  command_ = command;
  const std::size_t count = std::min(data.size(), txBuffer_.size());
  std::copy_n(data.begin(), count, txBuffer_.begin());
  txCount_ = count == 0 ? 0 : static_cast<std::uint32_t>(count + 1);
  rxCount_ = std::min<std::uint32_t>(answerLength, kRxBufferSize);
  busy_.store(true, std::memory_order_release);
}

void MyThreadCOM::StartExchange(std::uint8_t command, std::span<const std::uint8_t> data,
                                std::uint32_t answerLength) {
  Fill(command, data, answerLength);
  wake_.notify_one();
}

void MyThreadCOM::WaitIdle() {
  std::unique_lock lock(mutex_);
  done_.wait(lock, [this] { return !busy_.load(std::memory_order_acquire); });
}

void MyThreadCOM::RunExchange(std::uint8_t command, std::span<const std::uint8_t> data, std::uint32_t answerLength,
                              WaitMode mode, const std::function<void()>& pump) {
  StartExchange(command, data, answerLength);
  std::unique_lock lock(mutex_);
  (void)mode;  // the pump, when there is one, tells what a wait keeps alive
  if (!pump) {
    done_.wait(lock, [this] { return !busy_.load(std::memory_order_acquire); });
    return;
  }
  // The caller's events run between short waits.
  while (
      !done_.wait_for(lock, std::chrono::milliseconds(10), [this] { return !busy_.load(std::memory_order_acquire); })) {
    lock.unlock();
    pump();
    lock.lock();
  }
}

void MyThreadCOM::Execute() {
#if defined(__linux__)
  // Pauses of a few hundred microseconds: ask the kernel not to round the sleeps up.
  prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
#endif
  // The frame's pauses and the answer's gaps hold on a busy machine where the system lets this
  // thread come first.
  RaiseThisThreadsPriority();
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return terminate_ || busy_.load(std::memory_order_acquire); });
    if (terminate_) return;
    // The request fields belong to this thread until busy is cleared.
    lock.unlock();
    PerformExchange();
    lock.lock();
    busy_.store(false, std::memory_order_release);
    done_.notify_all();
  }
}

bool MyThreadCOM::Step(const PortResult& result) {
  if (cancel_.Cancelled() || result.status == PortStatus::Cancelled) {
    status_ = ExchangeStatus::Cancelled;
    return false;
  }
  if (result.ok()) return true;
  status_ = ExchangeStatus::PortFailed;
  portFailure_ = result.detail;
  return false;
}

bool MyThreadCOM::SendByte(std::uint8_t byte) {
  port_.ClearErrors();
  const PortResult written = port_.WriteByte(byte);
  // The pause after a byte runs from the moment it was handed to the port.
  clock_.Restart();
  return Step(written);
}

// Every byte written before the switch leaves with the ninth bit it was written with.
bool MyThreadCOM::SwitchParity(Parity parity) {
  return Step(port_.Drain()) && Step(port_.SetParity(parity));
}

void MyThreadCOM::PerformExchange() {
  status_ = ExchangeStatus::Done;
  portFailure_.clear();
  rxBuffer_.fill(0);
  rxByteCount_ = 0;
  if (!Step({})) return;  // cancelled before it began
  auto pause = [this](int units) { clock_.UnitDelays(units); };
  const bool sent = [&] {
    port_.ClearErrors();
    port_.PurgeTransmit();
    port_.PurgeReceive();
    clock_.Restart();
    pause(1);
    if (!SwitchParity(Parity::Mark)) return false;
    pause(2);
    rxBuffer_.fill(0);
    pause(13);
    if (!SendByte(command_)) return false;  // ninth bit 1
    port_.PurgeTransmit();
    port_.PurgeReceive();
    pause(1);
    if (!SwitchParity(Parity::Space)) return false;
    pause(1);
    if (txCount_ != 0) {
      std::uint8_t sum = 0;
      for (std::uint32_t i = 0; i + 1 < txCount_; ++i) {
        sum = static_cast<std::uint8_t>(sum + txBuffer_[i]);
        if (!SendByte(txBuffer_[i])) return false;  // ninth bit 0
        pause(1);
      }
      if (!SendByte(sum)) return false;
      pause(3);
    }
    if (!SwitchParity(Parity::Mark)) return false;
    pause(8);
    if (!SendByte(0x00)) return false;  // ninth bit 1
    pause(2);
    port_.PurgeTransmit();
    return true;
  }();
  if (sent && rxCount_ != 0) {
    rxByteCount_ =
        static_cast<std::uint32_t>(port_.Read(std::span(rxBuffer_).first(rxCount_), timeouts_.ForAnswer(rxCount_)));
    if (cancel_.Cancelled()) status_ = ExchangeStatus::Cancelled;
  }
  port_.ClearErrors();
  port_.PurgeTransmit();
  port_.PurgeReceive();
}

bool CheckAdapter(MyThreadCOM& exchange) {
  exchange.RunExchange(CmdStop, {}, 1, WaitMode::Plain);
  return exchange.RxByteCount() != 0 && exchange.RxBuffer()[0] == kAdapterReady;
}

}  // namespace kesta
