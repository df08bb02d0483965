#pragma once
// The printable report: a plain-text listing of what the shown page displays.

#include <string>
#include <string_view>

#include "keydb/intercom_type.h"
#include "layouts/page_model.h"

namespace kesta {

inline constexpr std::string_view kReportFileName = "report.txt";

// The report of the type's page as the controls show it, unfinished entries included
// (UTF-8, "\n" line ends).
std::string ReportText(const FormModel& form, IntercomType type);

// The report file's content: Windows-1251 with CR LF line ends.
std::string ReportFileBytes(const FormModel& form, IntercomType type);

}  // namespace kesta
