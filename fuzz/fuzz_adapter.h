#pragma once
// An adapter that answers from the fuzzer's input: the port hands out, for every read, an answer
// the input chooses (a good block or acknowledgement, silence, garbage, a short or a spoiled
// answer), and the Ui answers its questions and the cancel button from the input too.

#include <string>

#include "document/ui.h"
#include "fuzz_input.h"
#include "link/exchange.h"
#include "link/pause_clock.h"
#include "link/serial_port.h"

namespace kesta::fuzz {

class FuzzSerialPort final : public SerialPort {
 public:
  void Reset(FuzzInput* input) {
    in_ = input;
    open_ = false;
    lastSpaceByte_ = 0;
  }

  PortResult Open(const std::string&) override {
    if (in_->Choice(16) == 0) return {PortStatus::NotFound, "no such port"};
    open_ = true;
    return {};
  }
  bool IsOpen() const override { return open_; }
  void Close() override { open_ = false; }
  PortResult SetParity(Parity parity) override {
    parity_ = parity;
    return {};
  }
  PortResult WriteByte(std::uint8_t byte) override {
    // The last byte with ninth bit 0 of a write frame is its sum, which the adapter acknowledges.
    if (parity_ == Parity::Space) lastSpaceByte_ = byte;
    return {};
  }
  PortResult Drain() override { return {}; }
  std::size_t Read(std::span<std::uint8_t> into, ReadTimeouts) override { return Answer(into); }
  std::size_t ReadAvailable(std::span<std::uint8_t> into) override { return Answer(into); }
  void PurgeReceive() override {}
  void PurgeTransmit() override {}
  void ClearErrors() override {}

 private:
  std::size_t Answer(std::span<std::uint8_t> into) {
    if (into.empty()) return 0;
    const std::uint8_t mode = in_->Byte();
    switch (mode % 8) {
      case 4:  // silence
        return 0;
      case 5:  // whatever the input holds
      case 6: {
        const std::size_t n = mode % 8 == 5 ? into.size() : in_->Choice(into.size() + 1);
        const auto bytes = in_->Take(n);
        std::copy(bytes.begin(), bytes.end(), into.begin());
        return bytes.size();
      }
      default: {  // a good answer, in case 7 with one byte spoiled
        if (into.size() == 1) {
          into[0] = lastSpaceByte_;
        } else {
          std::uint8_t sum = 0;
          for (std::size_t i = 0; i + 1 < into.size(); ++i) {
            into[i] = in_->Byte();
            sum = static_cast<std::uint8_t>(sum + into[i]);
          }
          into[into.size() - 1] = sum;
        }
        if (mode % 8 == 7) into[in_->Choice(into.size())] ^= static_cast<std::uint8_t>(1 + in_->Choice(255));
        return into.size();
      }
    }
  }

  FuzzInput* in_ = nullptr;
  bool open_ = false;
  Parity parity_ = Parity::Space;
  std::uint8_t lastSpaceByte_ = 0;
};

class FuzzUi final : public Ui {
 public:
  explicit FuzzUi(FuzzInput& input) : in_(input) {}
  Answer ShowMessage(std::string_view, std::string_view, Buttons buttons, Icon) override {
    const bool yes = in_.Choice(4) != 0;
    switch (buttons) {
      case Buttons::Ok:
        return Answer::Ok;
      case Buttons::OkCancel:
        return yes ? Answer::Ok : Answer::Cancel;
      case Buttons::YesNo:
        return yes ? Answer::Yes : Answer::No;
      case Buttons::YesNoCancel:
        return yes ? Answer::Yes : (in_.Bool() ? Answer::No : Answer::Cancel);
    }
    return Answer::Cancel;
  }
  void GaugeStart(int maximum) override {
    if (maximum <= 0) std::abort();
  }
  void GaugeProgress(int) override {}
  void GaugeHide() override {}
  bool CancelRequested() override { return in_.Choice(64) == 0; }

 private:
  FuzzInput& in_;
};

// The port, a clock that only counts the pauses, and the exchange thread working on them: made
// once per fuzzing process.
struct FuzzAdapter {
  FuzzSerialPort port;
  CountingPauseClock clock;
  MyThreadCOM exchange{port, clock};
};

}  // namespace kesta::fuzz
