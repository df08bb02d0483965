#include "history/entry_identity.h"

#include "history/history_store.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>

#ifdef _WIN32
#include <windows.h>

#include "link/win32_text.h"
#else
#include <pwd.h>
#include <unistd.h>
#endif

namespace kesta::history {

std::string NewEntryId() {
  // Straight from the system's random source every time: a generator seeded once would repeat
  // its ids in a forked process.
  std::random_device device;
  const auto draw64 = [&device] { return (std::uint64_t{device()} << 32) | device(); };
  std::uint64_t high = draw64(), low = draw64();
  high = (high & ~0xF000ULL) | 0x4000ULL;                          // version 4
  low = (low & ~(0xC000000000000000ULL)) | 0x8000000000000000ULL;  // variant 10
  char text[33];
  std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(high),
                static_cast<unsigned long long>(low));
  return text;
}

void FillIdentity(Entry& entry) {
  if (entry.id.empty()) entry.id = NewEntryId();
  if (entry.timeUtcMs == 0) entry.timeUtcMs = NowUtcMs();
  if (entry.computer.empty()) entry.computer = ComputerName();
  if (entry.user.empty()) entry.user = UserName();
}

std::int64_t NowUtcMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// On Windows the names come from the wide API: the narrow environment is in the ANSI code page,
// which turns a Cyrillic name into bytes that are not UTF-8.
std::string ComputerName() {
#ifdef _WIN32
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  if (!GetComputerNameW(name, &size)) return {};
  return win32::Utf8(std::wstring_view(name, size));
#else
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return name;
#endif
}

std::string UserName() {
#ifdef _WIN32
  wchar_t name[257] = {};  // UNLEN + 1
  DWORD size = 257;
  if (!GetUserNameW(name, &size) || size == 0) return {};
  return win32::Utf8(std::wstring_view(name, size - 1));  // the size counts the terminating zero
#else
  if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_name) return entry->pw_name;
  if (const char* name = std::getenv("USER")) return name;
  return {};
#endif
}

std::string UtcTimeText(std::int64_t timeUtcMs) {
  const std::time_t seconds = static_cast<std::time_t>(timeUtcMs / 1000);
  std::tm utc{};
#ifdef _WIN32
  gmtime_s(&utc, &seconds);
#else
  gmtime_r(&seconds, &utc);
#endif
  char text[40];
  const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
  std::snprintf(text + length, sizeof text - length, ".%03dZ", static_cast<int>(timeUtcMs % 1000));
  return text;
}

std::string LocalTimeText(std::int64_t timeUtcMs) { return LocalTimeText(timeUtcMs, "%Y-%m-%d %H:%M:%S"); }

std::string LocalTimeText(std::int64_t timeUtcMs, const char* format) {
  const std::time_t seconds = static_cast<std::time_t>(timeUtcMs / 1000);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &seconds);
#else
  localtime_r(&seconds, &local);
#endif
  char text[32];
  std::strftime(text, sizeof text, format, &local);
  return text;
}

}  // namespace kesta::history
