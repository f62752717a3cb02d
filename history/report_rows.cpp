#include "history/report_rows.h"

#include <ctime>

#include "os/cp437.h"
#include "report/texts.h"

namespace history {

namespace {

// The years a report's two digits stand for: the first runs were in 1980s.
constexpr int kFirstYear = 1980;

bool Numbers(std::string_view s, char separator, int (&out)[3]) {
  int k = 0, v = 0, digits = 0;
  for (char c : s) {
    if (c == separator && digits > 0 && k < 2) {
      out[k++] = v;
      v = digits = 0;
    } else if (c >= '0' && c <= '9') {
      v = v * 10 + (c - '0');
      ++digits;
    } else {
      return false;
    }
  }
  if (k != 2 || digits == 0) return false;
  out[2] = v;
  return true;
}

// Seconds since 1970 of a report's date ("3/5/91", month first, two-digit
// years from 1980 on) and time ("9:04:07") in local time; false when the
// two are not a time.
bool ReportTime(std::string_view date, std::string_view time, std::int64_t* seconds) {
  int d[3], t[3];
  if (!Numbers(date, '/', d) || !Numbers(time, ':', t)) return false;
  if (d[0] < 1 || d[0] > 12 || d[1] < 1 || d[1] > 31 || d[2] > 99 || t[0] > 23 || t[1] > 59 || t[2] > 60)
    return false;
  int year = 1900 + d[2];
  if (year < kFirstYear) year += 100;
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = d[0] - 1;
  tm.tm_mday = d[1];
  tm.tm_hour = t[0];
  tm.tm_min = t[1];
  tm.tm_sec = t[2];
  tm.tm_isdst = -1;
  std::time_t s = std::mktime(&tm);
  if (s == static_cast<std::time_t>(-1)) return false;
  *seconds = static_cast<std::int64_t>(s);
  return true;
}

State StateOf(const ReportRow& row) {
  if (row.unread) return State::kUnreadable;
  if (row.damaged) return State::kDamaged;
  if (row.cut || !row.whole) return State::kCutShort;
  if (row.stopped) return State::kStopped;
  if (row.not_rated) return State::kFailed;
  for (const RunTest& t : row.run.tests)
    if (t.failed || !t.write.has_ms || !t.read.has_ms) return State::kFailed;
  return State::kComplete;
}

// The cut reason, the stop line, then each failure: its line, or what the
// cells say ("VORLA003.TMP: write failed").
std::string Detail(const ReportRow& r) {
  std::string d;
  auto add = [&d](std::string_view part) {
    if (!d.empty()) d += "; ";
    d += part;
  };
  if (r.cut) add(os::Cp437ToUtf8(r.why));
  if (r.stopped) add(os::Cp437ToUtf8(r.stop));
  for (int n = 0; n < kTestCount; ++n) {
    if (!r.failures[n].empty()) {
      add(os::Cp437ToUtf8(r.failures[n]));
      continue;
    }
    const RunTest& t = r.run.tests[n];
    const char* phase = t.write.failed ? "write" : t.read.failed ? "read" : nullptr;
    if (!phase) continue;
    char name[report::kTestFileNameLength];
    report::PutTestFileName(n, name);
    add(std::string(name, sizeof name) + ": " + phase + " failed");
  }
  return d;
}

}  // namespace

void ReportRow::Reset() {
  texts.Forget();
  run = Run{};
  unread = not_rated = whole = cut = stopped = damaged = fault_at_end = false;
  why.clear();
  stop.clear();
  for (std::string& f : failures) f.clear();
}

TextId ReportRow::Keep(std::string_view cp437) { return texts.Keep(os::Cp437ToUtf8(cp437)); }

TextId ReportRow::KeepField(std::string_view cp437) { return Keep(report::FieldText(cp437)); }

Run RunOf(ReportRow& row, Pool& pool) {
  Run run = row.run;
  run.origin = Origin::kReport;
  run.state = StateOf(row);
  if (row.unread) {
    run.fault_line = run.first_line;
    return run;
  }
  run.has_start = ReportTime(row.texts.Text(run.date), row.texts.Text(run.time), &run.start_seconds);
  run.has_mode = row.whole;
  run.detail = row.texts.Keep(Detail(row));
  pool.Adopt(row.texts, run);
  return run;
}

}  // namespace history
