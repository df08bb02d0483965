#include "link/win32_serial_port.h"

#include <algorithm>

#include "link/pause_clock.h"
#include "link/win32_text.h"
#include "link/win32_timer.h"

namespace kesta {
namespace {

// Write timeout of one byte: 10 ms per byte plus 10 ms.
constexpr DWORD kWriteTimeoutPerByteMs = 10;
constexpr DWORD kWriteTimeoutMs = 10;
// How often a drain looks at the driver's queue.
constexpr std::chrono::microseconds kDrainPoll{100};
// A driver finishes a transfer at its own timeout; this much later the wait gives up on it.
constexpr std::chrono::milliseconds kDriverGrace{500};

void Fill(DCB& state) {
  state.BaudRate = CBR_19200;
  state.ByteSize = 8;
  state.Parity = SPACEPARITY;
  state.StopBits = TWOSTOPBITS;
  state.fBinary = TRUE;
  state.fParity = FALSE;  // received parity is not checked
  state.fOutxCtsFlow = FALSE;
  state.fOutxDsrFlow = FALSE;
  state.fDtrControl = DTR_CONTROL_DISABLE;
  state.fRtsControl = RTS_CONTROL_DISABLE;
  state.fDsrSensitivity = FALSE;
  state.fOutX = FALSE;
  state.fInX = FALSE;
  state.fTXContinueOnXoff = FALSE;
  state.fErrorChar = FALSE;
  state.fNull = FALSE;
  state.fAbortOnError = FALSE;
}

PortStatus StatusOfOpenError(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_UNIT:
    case ERROR_DEV_NOT_EXIST:
      return PortStatus::NotFound;
    case ERROR_ACCESS_DENIED:  // what Windows answers for a port another program holds
    case ERROR_SHARING_VIOLATION:
    case ERROR_BUSY:
      return PortStatus::Busy;
    default:
      return PortStatus::IoError;
  }
}

}  // namespace

std::wstring Win32SerialPort::DeviceName(const std::string& name) {
  if (name.rfind("\\\\", 0) == 0) return win32::Wide(name);
  // "\\.\" reaches every COM port; the bare name only COM1 to COM9.
  return L"\\\\.\\" + win32::Wide(name);
}

Win32SerialPort::Win32SerialPort()
    : readDone_(CreateEventW(nullptr, TRUE, FALSE, nullptr)), writeDone_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

Win32SerialPort::~Win32SerialPort() {
  Close();
  for (HANDLE event : {readDone_, writeDone_})
    if (event) CloseHandle(event);
}

HANDLE Win32SerialPort::CancelEvent() const {
  return cancel_ ? static_cast<HANDLE>(cancel_->WaitHandle()) : nullptr;
}

bool Win32SerialPort::NapUnlessCancelled(win32::ShortTimer& timer, std::chrono::microseconds duration) const {
  return !timer.Wait(duration, CancelEvent()) || !CancelFired();
}

PortResult Win32SerialPort::Fail(PortStatus status, const char* step) {
  PortResult result{status, std::string(step) + ": " + win32::ErrorText(GetLastError())};
  Close();
  return result;
}

Win32SerialPort::StateChange Win32SerialPort::ApplyState() {
  if (SetCommState(handle_, &state_)) return StateChange::Done;
  // Some drivers refuse a change from the state the line was left in (Wine on a pseudo-terminal,
  // whose line keeps a stick-parity flag without parity) and take it from a plain state
  // without parity. One that takes no parity and still refuses mark or space parity cannot give
  // the adapter its ninth bit.
  const DWORD error = GetLastError();
  DCB plain = state_;
  plain.Parity = NOPARITY;
  if (!SetCommState(handle_, &plain)) {
    SetLastError(error);
    return StateChange::Refused;
  }
  if (SetCommState(handle_, &state_)) return StateChange::Done;
  return StateChange::ParityRefused;
}

PortResult Win32SerialPort::Open(const std::string& name) {
  Close();
  // Not shared (no share mode), existing device only, overlapped so that waits can be cancelled.
  handle_ = CreateFileW(DeviceName(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr);
  if (handle_ == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return {StatusOfOpenError(error), win32::ErrorText(error)};
  }
  if (GetFileType(handle_) != FILE_TYPE_CHAR) {
    SetLastError(ERROR_INVALID_HANDLE);
    return Fail(PortStatus::NotASerialPort, "not a device");
  }

  state_ = {};
  state_.DCBlength = sizeof state_;
  if (!GetCommState(handle_, &state_)) return Fail(PortStatus::ReadSettingsFailed, "GetCommState");
  Fill(state_);
  if (const StateChange change = ApplyState(); change != StateChange::Done)
    return Fail(change == StateChange::ParityRefused ? PortStatus::ParityUnsupported : PortStatus::ApplySettingsFailed,
                "SetCommState");

  // Reads: 20 ms between bytes and a total the exchange gives per request; writes 10 ms a byte
  // plus 10 ms.
  timeouts_ = {};
  timeouts_.ReadIntervalTimeout = 20;
  timeouts_.ReadTotalTimeoutConstant = 800;
  timeouts_.WriteTotalTimeoutMultiplier = kWriteTimeoutPerByteMs;
  timeouts_.WriteTotalTimeoutConstant = kWriteTimeoutMs;
  if (!SetCommTimeouts(handle_, &timeouts_)) return Fail(PortStatus::TimeoutsFailed, "SetCommTimeouts");
  if (!SetCommMask(handle_, EV_TXEMPTY)) return Fail(PortStatus::EventMaskFailed, "SetCommMask");

  EscapeCommFunction(handle_, CLRDTR);
  EscapeCommFunction(handle_, CLRRTS);
  PurgeComm(handle_, PURGE_RXCLEAR | PURGE_TXCLEAR);
  ClearErrors();
  return {};
}

void Win32SerialPort::Close() {
  if (handle_ == INVALID_HANDLE_VALUE) return;
  // No transmit purge: the last frame's trailing byte may still be on its way.
  CancelIoEx(handle_, nullptr);
  CloseHandle(handle_);
  handle_ = INVALID_HANDLE_VALUE;
}

Win32SerialPort::Ended Win32SerialPort::Finish(OVERLAPPED& overlapped, std::chrono::milliseconds deadline,
                                               DWORD& moved) {
  const HANDLE waits[2] = {overlapped.hEvent, CancelEvent()};
  const DWORD woken = WaitForMultipleObjects(waits[1] ? 2 : 1, waits, FALSE, static_cast<DWORD>(deadline.count()));
  if (woken != WAIT_OBJECT_0) CancelIoEx(handle_, &overlapped);
  // After a cancel the transfer still reports what it moved before it ended.
  moved = 0;
  GetOverlappedResult(handle_, &overlapped, &moved, TRUE);
  if (woken == WAIT_OBJECT_0) return Ended::Done;
  if (woken == WAIT_OBJECT_0 + 1 && CancelFired()) return Ended::Cancelled;
  return Ended::TimedOut;
}

// The driver's queue is looked at against the clock instead of a bare FlushFileBuffers, which
// has no time limit: a USB adapter that stops taking bytes must not hold the exchange for ever.
PortResult Win32SerialPort::Drain() {
  if (!IsOpen()) return {PortStatus::IoError, "порт закрыт"};
  const auto deadline = std::chrono::steady_clock::now() + kDrainDeadline;
  win32::ShortTimer& timer = win32::ShortTimer::OfThisThread();
  for (;;) {
    COMSTAT status{};
    DWORD errors = 0;
    if (!ClearCommError(handle_, &errors, &status)) return {PortStatus::IoError, win32::ErrorText(GetLastError())};
    if (status.cbOutQue == 0) break;
    if (std::chrono::steady_clock::now() >= deadline) return {PortStatus::Stalled, "drain deadline"};
    if (!NapUnlessCancelled(timer, kDrainPoll)) return {PortStatus::Cancelled, "cancelled"};
  }
  // The queue is empty: the flush waits for the driver to have sent the bytes it holds (a driver
  // that does not report its queue, a USB bridge's own buffer). It has no time limit of its own,
  // so it runs on a helper thread against the deadline and the cancel handle.
  int flushed = 0;
  const HANDLE port = handle_;
  const BoundedCall::Ended ended =
      drainer_.Run([port] { return FlushFileBuffers(port) ? 0 : 1; }, deadline, cancel_, flushed);
  if (ended == BoundedCall::Ended::Cancelled) return {PortStatus::Cancelled, "cancelled"};
  if (ended == BoundedCall::Ended::TimedOut) return {PortStatus::Stalled, "drain deadline"};
  // The last byte may still be in the line's shift register: one character time more.
  if (!NapUnlessCancelled(timer, kCharacterTime)) return {PortStatus::Cancelled, "cancelled"};
  return {};
}

// At once: the exchange drains before it switches.
PortResult Win32SerialPort::SetParity(Parity parity) {
  if (!IsOpen()) return {PortStatus::IoError, "порт закрыт"};
  state_.Parity = parity == Parity::Mark ? MARKPARITY : SPACEPARITY;
  if (ApplyState() != StateChange::Done) return {PortStatus::IoError, win32::ErrorText(GetLastError())};
  return {};
}

// Hands the byte to the driver; it leaves the line while the exchange goes on.
PortResult Win32SerialPort::WriteByte(std::uint8_t byte) {
  if (!IsOpen()) return {PortStatus::IoError, "порт закрыт"};
  if (CancelFired()) return {PortStatus::Cancelled, "cancelled"};
  OVERLAPPED overlapped{};
  overlapped.hEvent = writeDone_;
  ResetEvent(writeDone_);
  DWORD written = 0;
  if (!WriteFile(handle_, &byte, 1, &written, &overlapped)) {
    if (GetLastError() != ERROR_IO_PENDING) return {PortStatus::IoError, win32::ErrorText(GetLastError())};
    const Ended ended =
        Finish(overlapped, std::chrono::milliseconds(kWriteTimeoutPerByteMs + kWriteTimeoutMs) + kDriverGrace, written);
    if (ended == Ended::Cancelled) return {PortStatus::Cancelled, "cancelled"};
  }
  if (written != 1) return {PortStatus::Stalled, "write timeout"};
  return {};
}

bool Win32SerialPort::SetReadTimeouts(ReadTimeouts timeouts) {
  COMMTIMEOUTS wanted = timeouts_;
  wanted.ReadIntervalTimeout = static_cast<DWORD>(std::max<long long>(timeouts.interval.count(), 1));
  wanted.ReadTotalTimeoutMultiplier = 0;
  wanted.ReadTotalTimeoutConstant = static_cast<DWORD>(std::max<long long>(timeouts.total.count(), 1));
  if (wanted.ReadIntervalTimeout == timeouts_.ReadIntervalTimeout &&
      wanted.ReadTotalTimeoutConstant == timeouts_.ReadTotalTimeoutConstant &&
      wanted.ReadTotalTimeoutMultiplier == timeouts_.ReadTotalTimeoutMultiplier)
    return true;
  if (!SetCommTimeouts(handle_, &wanted)) return false;
  timeouts_ = wanted;
  return true;
}

std::size_t Win32SerialPort::Read(std::span<std::uint8_t> into, ReadTimeouts timeouts) {
  if (!IsOpen() || into.empty() || CancelFired()) return 0;
  if (!SetReadTimeouts(timeouts)) return 0;
  // The driver ends the read at the timeouts; the wait watches the cancel event beside it.
  OVERLAPPED overlapped{};
  overlapped.hEvent = readDone_;
  ResetEvent(readDone_);
  DWORD got = 0;
  if (!ReadFile(handle_, into.data(), static_cast<DWORD>(into.size()), &got, &overlapped)) {
    if (GetLastError() != ERROR_IO_PENDING) return 0;
    Finish(overlapped, timeouts.total + kDriverGrace, got);
  }
  return got;
}

std::size_t Win32SerialPort::ReadAvailable(std::span<std::uint8_t> into) {
  if (!IsOpen() || into.empty()) return 0;
  COMSTAT status{};
  DWORD errors = 0;
  if (!ClearCommError(handle_, &errors, &status) || status.cbInQue == 0) return 0;
  const DWORD wanted = std::min<DWORD>(status.cbInQue, static_cast<DWORD>(into.size()));
  // The bytes are there: the read ends at once.
  return Read(into.first(wanted), ReadTimeouts{std::chrono::milliseconds(1), std::chrono::milliseconds(20)});
}

void Win32SerialPort::PurgeReceive() {
  if (IsOpen()) PurgeComm(handle_, PURGE_RXCLEAR);
}

// A write ends when the driver has taken its byte, which may still be on its way out when the
// frame purges: purging the transmit side would cut the frame. The drain before each parity
// change is what keeps the frame's bytes apart.
void Win32SerialPort::PurgeTransmit() {}

void Win32SerialPort::ClearErrors() {
  if (!IsOpen()) return;
  DWORD errors = 0;
  ClearCommError(handle_, &errors, nullptr);
}

}  // namespace kesta
