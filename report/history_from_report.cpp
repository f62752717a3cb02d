/*
 * Turns one parsed report row into a run and appends it to the history. AddReportRow hands each
 * text to runs.Keep and stores the id it gets back, so the run's texts are read through the same
 * HistoryRuns. The start time is parsed from the kept date and time, which therefore have to be
 * stored first. A failure reaches the run twice: as a step and reason on its test, and as part of
 * the joined detail text.
 */
#include "report/history_from_report.h"

#include <ctime>
#include <string>

#include "os/cp437.h"
#include "report/texts.h"

namespace report {

namespace {

// The years a report's two digits stand for: the first runs were in 1980s.
constexpr int kFirstYear = 1980;

// A field without the spaces that fill it to its width, as the record
// keeps it.
std::string_view Trimmed(const char* p, std::size_t n) {
  // The view points into the caller's bytes. A field of nothing but spaces comes back empty.
  std::string_view s(p, n);
  std::size_t end = s.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : s.substr(0, end + 1);
}

template <unsigned K>
TextId KeepText(HistoryRuns& runs, const KeptText<K>& t, bool trim) {
  std::string_view s = trim ? Trimmed(t.b, t.n) : std::string_view(t.b, t.n);
  return runs.Keep(os::Cp437ToUtf8(s));
}

// Accepts exactly three non-empty groups of digits: "3/5/91" gives 3, 5, 91, while "3//91", "3/5"
// and "3/5/91/" return false. On false, out may already be partly written.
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

RunState StateFor(RowState state) {
  switch (state) {
    case RowState::kComplete:
      return RunState::kComplete;
    case RowState::kFailed:
      return RunState::kFailed;
    case RowState::kCutShort:
      return RunState::kCutShort;
    case RowState::kStopped:
      return RunState::kStopped;
    case RowState::kDamaged:
      return RunState::kDamaged;
    case RowState::kUnread:
      break;
  }
  return RunState::kUnreadable;
}

// has_ms tells a measured time of 0 from a blank or failed cell, whose ms is 0 as well.
void SetPhase(PhaseTime& p, const TimeCell& cell) {
  p.has_ms = cell.kind == CellKind::kTime;
  p.ms = cell.ms;
}

// The cut reason, the stop line, then each failure: its line, or what the
// cells say ("VORLA003.TMP: write failed").
std::string Detail(const HistoryRow& r) {
  std::string d;
  auto add = [&d](std::string_view part) {
    if (!d.empty()) d += "; ";
    d += part;
  };
  if (r.cut) add(os::Cp437ToUtf8(std::string_view(r.why.b, r.why.n)));
  if (r.stopped) add(os::Cp437ToUtf8(std::string_view(r.stop.b, r.stop.n)));
  for (int n = 0; n < kTestCount; ++n) {
    const FailureLine& f = r.failures[n];
    // The failure line already names the file and step, so the cells are skipped for this test;
    // otherwise the same failure would be told twice.
    if (f.line.n) {
      add(os::Cp437ToUtf8(std::string_view(f.line.b, f.line.n)));
      continue;
    }
    // When both cells say failed, only the write is named.
    const char* step = r.write[n].kind == CellKind::kFailed  ? "write"
                       : r.read[n].kind == CellKind::kFailed ? "read"
                                                             : nullptr;
    if (!step) continue;
    char name[kTestFileNameLength];
    PutTestFileName(n, name);
    add(std::string(name, sizeof name) + ": " + step + " failed");
  }
  return d;
}

}  // namespace

bool ReportTime(std::string_view date, std::string_view time, std::int64_t* seconds) {
  int d[3], t[3];
  if (!Numbers(date, '/', d) || !Numbers(time, ':', t)) return false;
  if (d[0] < 1 || d[0] > 12 || d[1] < 1 || d[1] > 31 || d[2] > 99 || t[0] > 23 || t[1] > 59 || t[2] > 60)
    return false;
  // 91 becomes 1991 and 80 becomes 1980, but 79 would fall before the first year and so becomes
  // 2079.
  int year = 1900 + d[2];
  if (year < kFirstYear) year += 100;
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = d[0] - 1;
  tm.tm_mday = d[1];
  tm.tm_hour = t[0];
  tm.tm_min = t[1];
  tm.tm_sec = t[2];
  // A negative value lets mktime work out daylight saving for that date; 0 would put summer starts
  // off by an hour.
  tm.tm_isdst = -1;
  std::time_t s = std::mktime(&tm);
  // With years from 1980 on, -1 can't be a real start, so it only means failure. *seconds is left
  // untouched then.
  if (s == static_cast<std::time_t>(-1)) return false;
  *seconds = static_cast<std::int64_t>(s);
  return true;
}

void AddReportRow(HistoryRuns& runs, const HistoryRow& r, std::uint16_t input) {
  HistoryRun row;
  row.origin = RunOrigin::kReport;
  row.state = StateFor(StateOf(r));
  row.input = input;
  row.number = r.number;
  row.first_line = r.first;
  row.last_line = r.last;
  row.fault_line = r.unread ? r.first : r.fault_line;
  // An unread row still gets its place in the history, with its number and lines, but its texts
  // and times keep their defaults.
  if (r.unread) {
    runs.rows.push_back(row);
    return;
  }
  row.date = KeepText(runs, r.date, false);
  row.time = KeepText(runs, r.time, false);
  row.has_start = ReportTime(runs.Text(row.date), runs.Text(row.time), &row.start_seconds);
  row.operating_system = KeepText(runs, r.operating_system, false);
  row.drive = r.drive;
  // The layout captures these fields at full width, padding included, hence the trim.
  for (int i = 0; i < kFieldCount; ++i) row.fields[i] = KeepText(runs, r.fields[i], true);
  row.cpu_shown = KeepText(runs, r.cpu, false);
  row.disk_shown = r.not_rated ? runs.Keep(std::string_view(kNotRatedShort.bytes, kNotRatedShort.count))
                               : KeepText(runs, r.disk, false);
  // The mode line comes after the disk line, which is what sets whole; a report cut off earlier
  // says nothing about its mode.
  row.has_mode = r.whole;
  row.sync = r.sync;
  for (int n = 0; n < kTestCount; ++n) {
    RunTest& t = row.tests[n];
    SetPhase(t.write, r.write[n]);
    SetPhase(t.read, r.read[n]);
    const FailureLine& f = r.failures[n];
    t.failed = f.line.n > 0 || r.write[n].kind == CellKind::kFailed || r.read[n].kind == CellKind::kFailed;
    if (f.line.n) {
      t.step = KeepText(runs, f.step, false);
      std::string_view line(f.line.b, f.line.n);
      std::string_view mark(kStepFailedText.bytes, kStepFailedText.count);
      // The first match ends the step, so a reason that repeats these words is still kept
      // complete.
      std::size_t at = line.find(mark);
      if (at != std::string_view::npos) t.reason = runs.Keep(os::Cp437ToUtf8(line.substr(at + mark.size())));
    } else if (r.write[n].kind == CellKind::kFailed) {
      t.step = runs.Keep("write");
    } else if (r.read[n].kind == CellKind::kFailed) {
      t.step = runs.Keep("read");
    }
  }
  row.detail = runs.Keep(Detail(r));
  runs.rows.push_back(row);
}

}  // namespace report
