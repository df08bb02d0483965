#pragma once
// The printable report: a plain-text listing of what the shown page displays.

#include <string>
#include <string_view>

#include "keydb/intercom_type.h"
#include "keydb/key_database.h"
#include "layouts/page_model.h"

namespace kesta {

inline constexpr std::string_view kReportFileName = "report.txt";

// The report of the type's page as the controls show it, unfinished entries included
// (UTF-8, "\n" line ends). Type 5 always prints its DS1996 page; while that page has not been
// filled since the start (the data came from a DS1995), it is printed as its show routine would
// fill it from `db`.
std::string ReportText(const FormModel& form, IntercomType type, const KeyDatabase& db);

// The report file's content: Windows-1251 with CR LF line ends.
std::string ReportFileBytes(const FormModel& form, IntercomType type, const KeyDatabase& db);

}  // namespace kesta
