#pragma once
// What every entry carries about where and when it was made.

#include <cstdint>
#include <string>

namespace kesta::history {

// 32 lowercase hex digits of a random version 4 UUID, without dashes.
std::string NewEntryId();
// Milliseconds since 1970-01-01 UTC, now.
std::int64_t NowUtcMs();
// The computer's host name and the login name of the user running the program.
std::string ComputerName();
std::string UserName();

struct Entry;
// Fills what is missing of where and when `entry` was made: its id, time, computer and user.
void FillIdentity(Entry& entry);

// "YYYY-MM-DDTHH:MM:SS.mmmZ" of `timeUtcMs` (ISO 8601, UTC).
std::string UtcTimeText(std::int64_t timeUtcMs);
// "YYYY-MM-DD HH:MM:SS" of `timeUtcMs` in local time.
std::string LocalTimeText(std::int64_t timeUtcMs);
// `timeUtcMs` in local time through a strftime format.
std::string LocalTimeText(std::int64_t timeUtcMs, const char* format);

}  // namespace kesta::history
