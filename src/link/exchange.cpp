#include "link/exchange.h"

#include <algorithm>

#if defined(__linux__)
#include <sys/prctl.h>
#endif

namespace kesta {

MyThreadCOM::MyThreadCOM(SerialPort& port, PauseClock& clock, LinkTimeouts timeouts)
    : port_(port), clock_(clock), timeouts_(timeouts), thread_([this] { Execute(); }) {}

MyThreadCOM::~MyThreadCOM() {
  {
    std::lock_guard lock(mutex_);
    terminate_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void MyThreadCOM::RunExchange(std::uint8_t command, std::span<const std::uint8_t> data, std::uint32_t answerLength,
                              WaitMode mode, const std::function<void()>& pump) {
  {
    std::lock_guard lock(mutex_);
    command_ = command;
    const std::size_t count = std::min(data.size(), txBuffer_.size());
    std::copy_n(data.begin(), count, txBuffer_.begin());
    txCount_ = count == 0 ? 0 : static_cast<std::uint32_t>(count + 1);
    rxCount_ = std::min<std::uint32_t>(answerLength, kRxBufferSize);
    busy_.store(true, std::memory_order_release);
  }
  wake_.notify_one();

  std::unique_lock lock(mutex_);
  if (mode == WaitMode::Plain || !pump) {
    done_.wait(lock, [this] { return !busy_.load(std::memory_order_acquire); });
    return;
  }
  // Pumping: the window's events run between short waits.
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

void MyThreadCOM::SendByte(std::uint8_t byte) {
  port_.ClearErrors();
  port_.WriteByte(byte);
}

void MyThreadCOM::PerformExchange() {
  auto pause = [this](int units) {
    for (int i = 0; i < units; ++i) clock_.UnitDelay();
  };
  port_.ClearErrors();
  port_.PurgeTransmit();
  port_.PurgeReceive();
  pause(1);
  port_.SetParity(Parity::Mark);
  pause(2);
  rxBuffer_.fill(0);
  pause(13);
  SendByte(command_);  // ninth bit 1
  port_.PurgeTransmit();
  port_.PurgeReceive();
  pause(1);
  port_.SetParity(Parity::Space);
  pause(1);
  if (txCount_ != 0) {
    std::uint8_t sum = 0;
    for (std::uint32_t i = 0; i + 1 < txCount_; ++i) {
      sum = static_cast<std::uint8_t>(sum + txBuffer_[i]);
      SendByte(txBuffer_[i]);  // ninth bit 0
      pause(1);
    }
    SendByte(sum);
    pause(3);
  }
  port_.SetParity(Parity::Mark);
  pause(8);
  SendByte(0x00);  // ninth bit 1
  pause(2);
  port_.PurgeTransmit();
  rxByteCount_ =
      rxCount_ == 0
          ? 0
          : static_cast<std::uint32_t>(port_.Read(std::span(rxBuffer_).first(rxCount_), timeouts_.ForAnswer(rxCount_)));
  port_.ClearErrors();
  port_.PurgeTransmit();
  port_.PurgeReceive();
}

bool CheckAdapter(MyThreadCOM& exchange) {
  exchange.RunExchange(CmdStop, {}, 1, WaitMode::Plain);
  return exchange.RxByteCount() != 0 && exchange.RxBuffer()[0] == kAdapterReady;
}

}  // namespace kesta
