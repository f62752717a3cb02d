// A report's row (as the report reader gives it) as a run of the history.
#pragma once

#include <cstdint>

#include "report/history_parse.h"
#include "report/history_run.h"

namespace report {

// Appends the run that row is to runs.rows: texts as UTF-8, the start in
// local time (the report has no zone) when its date and time can be read.
void AddReportRow(HistoryRuns& runs, const HistoryRow& row, std::uint16_t input);

// Seconds since 1970 of a report's date ("3/5/91", month first, two-digit
// years from 1980 on) and time ("9:04:07") in local time; false when the
// two are not a time.
bool ReportTime(std::string_view date, std::string_view time, std::int64_t* seconds);

}  // namespace report
