#include "history/report_rows.h"

#include "history/start_time.h"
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
  return LocalSeconds(year, d[0], d[1], t[0], t[1], t[2], seconds);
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
  run = Run{};
  unread = not_rated = whole = cut = stopped = damaged = fault_at_end = false;
  why.clear();
  stop.clear();
  for (std::string& f : failures) f.clear();
}

TextId ReportRow::Keep(std::string_view cp437) {
  // Most of a report is ASCII, which is its own UTF-8.
  for (char c : cp437)
    if (static_cast<unsigned char>(c) >= 0x80) return texts->Keep(os::Cp437ToUtf8(cp437));
  return texts->Keep(cp437);
}

TextId ReportRow::KeepField(std::string_view cp437) { return Keep(report::FieldText(cp437)); }

Run RunOf(ReportRow& row) {
  Run run = row.run;
  run.origin = Origin::kReport;
  run.state = StateOf(row);
  if (row.unread) {
    run.fault_line = run.first_line;
    return run;
  }
  run.has_start = ReportTime(row.texts->Text(run.date), row.texts->Text(run.time), &run.start_seconds);
  run.has_mode = row.whole;
  run.detail = row.texts->Keep(Detail(row));
  return run;
}

}  // namespace history
