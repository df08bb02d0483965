#pragma once
// "Найти адаптер": each listed serial port in turn is opened and asked CheckAdapter with short
// timeouts; the first that answers is the adapter's.

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "link/exchange.h"
#include "link/port_choice.h"

namespace kesta {

// A port without the adapter is given up after a fifth of a second, not the commands' 1.4 s.
inline constexpr LinkTimeouts kSearchTimeouts = kCheckTimeouts;

// True when the adapter answers on `device`.
using AdapterProbe = std::function<bool(const std::string& device)>;
// Runs before port `index` of `count` is tried.
using SearchProgress = std::function<void(std::size_t index, std::size_t count, const PortInfo& port)>;

// Tries the ports in order and stops at the first that answers; its position, or nothing.
std::optional<std::size_t> FindAdapter(const std::vector<PortInfo>& ports, const AdapterProbe& probe,
                                       const SearchProgress& progress = {});

// Opens the serial device, asks CheckAdapter with kSearchTimeouts and closes it again.
bool ProbeSerialAdapter(const std::string& device);

// The progress line: "Поиск адаптера: ttyUSB0 (2 из 3)...".
std::string SearchProgressText(std::size_t index, std::size_t count, const PortInfo& port);
// The outcome: "Адаптер найден: ttyUSB0 — ..." or, without one, kAdapterNotFoundText.
std::string SearchFoundText(const PortInfo& port);
inline constexpr const char* kAdapterNotFoundText =
    "Адаптер не отвечает ни на одном из портов. Проверьте, что он подключён и включён.";
inline constexpr const char* kNoSerialPortsText = "Последовательных портов нет";

}  // namespace kesta
