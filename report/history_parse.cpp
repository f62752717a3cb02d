#include "report/history_parse.h"

#include "report/history_layout.h"
#include "report/texts.h"

namespace report {

namespace {

using console::Text;

constexpr Text kSeparator = LineOf(MSG21A, 0);
constexpr Text kBanner = LineOf(MSG20A, 0);

bool IsText(const char* p, std::size_t n, Text text) {
  return n == text.count && std::memcmp(p, text.bytes, n) == 0;
}

bool IsBlank(const char* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (p[i] != ' ' && p[i] != '\t') return false;
  return true;
}

bool AllPrintable(const char* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    auto b = static_cast<unsigned char>(p[i]);
    if (b < 0x20 || b == 0x7F) return false;
  }
  return true;
}

// Where the cut line's text starts in a line, or n when it is not there.
std::size_t CutLineAt(const char* p, std::size_t n) {
  for (std::size_t i = 0; i + kCutShortText.count <= n; ++i) {
    const void* r = std::memchr(p + i, kCutShortText.bytes[0], n - i);
    if (!r) break;
    i = static_cast<std::size_t>(static_cast<const char*>(r) - p);
    if (i + kCutShortText.count <= n && std::memcmp(p + i, kCutShortText.bytes, kCutShortText.count) == 0)
      return i;
  }
  return n;
}

// The reason of a cut line whose text starts at p.
bool TakeCutReason(HistoryRow& row, const char* p, std::size_t n) {
  const char* why = p + kCutShortText.count;
  std::size_t len = n - kCutShortText.count;
  if (!AllPrintable(why, len)) return false;
  row.cut = true;
  row.why.set(why, len);
  return true;
}

// The open row, if any, ends.
void EndRow(ReportReader& s) {
  if (s.in_report) {
    // A line cut off that no cut line followed: the file was cut there.
    if (s.unended && !s.row.cut && !s.row.damaged) {
      s.row.damaged = true;
      s.row.fault_line = s.unended;
    }
    s.unended = 0;
    s.in_report = false;
    s.sink(s.row, s.context);
  }
  if (s.junk) {
    s.junk = false;
    s.row = HistoryRow{};
    s.row.unread = true;
    s.row.first = s.junk_first;
    s.row.last = s.junk_last;
    s.sink(s.row, s.context);
  }
}

void BeginReport(ReportReader& s) {
  s.row = HistoryRow{};
  s.row.number = ++s.reports;
  s.row.first = s.row.last = s.lines;
  s.in_report = true;
  s.ended = false;
  s.unended = 0;
  s.step = 0;
}

// The open report has a line that is not as its layout has it.
void Damage(ReportReader& s) {
  if (s.row.damaged) return;
  s.row.damaged = true;
  s.row.fault_line = s.lines;
  s.row.fault_at_end = s.at_end;
}

// Where a run pauses with a line open: after the time, while the drive is
// asked for. A file that ends there was left by a run at its prompt.
bool AtPause(const HistoryRow& row, int step) {
  return step == kDateStep && row.time.n > 0 && row.operating_system.n == 0;
}

// Whether the line belongs to the open report: its next line of the
// layout, the cut line, or its last line cut off (perhaps with the cut
// line glued on). A damaged report takes every line up to the next
// separator or banner.
bool InReport(ReportReader& s, const char* p, std::size_t n) {
  HistoryRow& row = s.row;
  if (row.damaged) return true;
  if (row.cut) return false;
  if (!s.ended && MatchLayoutLine(&s.step, p, n, false, row) == LineMatch::kFull) return true;
  if (n >= kCutShortText.count && std::memcmp(p, kCutShortText.bytes, kCutShortText.count) == 0)
    return TakeCutReason(row, p, n);
  if (s.ended) return false;
  std::size_t at = CutLineAt(p, n);
  if (at < n && at > 0 && AllPrintable(p + at, n - at) &&
      MatchLayoutLine(&s.step, p, at, true, row) != LineMatch::kNo) {
    s.ended = true;
    return TakeCutReason(row, p + at, n - at);
  }
  int step = s.step;
  LineMatch m = MatchLayoutLine(&step, p, n, true, row);
  if (m == LineMatch::kPart) {
    // A line cut off where the writer never stops is a file cut there.
    if (!AtPause(row, s.step)) {
      if (s.at_end) Damage(s);
      else s.unended = s.lines;
    }
    s.ended = true;
    return true;
  }
  // After its last row a report may be followed by anything; before it,
  // a line out of the layout damages it.
  if (row.whole) return false;
  Damage(s);
  return true;
}

// One line without its end; longer than kLongestLine: only its length is known.
void TakeOneLine(ReportReader& s, const char* p, std::size_t n) {
  bool seen = n <= kLongestLine;
  if (seen) {
    if (IsText(p, n, kSeparator)) return EndRow(s);
    if (IsText(p, n, kBanner)) {
      EndRow(s);
      return BeginReport(s);
    }
    if (s.in_report && InReport(s, p, n)) {
      s.row.last = s.lines;
      return;
    }
  }
  // Not the report's: the report ends before it.
  if (s.in_report) EndRow(s);
  if (seen && IsBlank(p, n)) return;
  if (!s.junk) {
    s.junk = true;
    s.junk_first = s.lines;
  }
  s.junk_last = s.lines;
}

void TakeLine(ReportReader& s, const char* p, std::size_t n) {
  ++s.lines;
  if (n <= kLongestLine) {
    if (n > 0 && p[n - 1] == '\r') --n;
    // The next run's separator on the last line of a report cut off
    // without its CR LF.
    if (n > kSeparator.count &&
        std::memcmp(p + n - kSeparator.count, kSeparator.bytes, kSeparator.count) == 0) {
      TakeOneLine(s, p, n - kSeparator.count);
      return EndRow(s);
    }
  }
  TakeOneLine(s, p, n);
}

// Part of a line that goes on in the next piece.
void KeepPart(ReportReader& s, const char* p, std::size_t n) {
  std::size_t room = kLongestLine - s.kept_length;
  std::size_t k = n < room ? n : room;
  std::memcpy(s.buffer + s.kept_length, p, k);
  s.kept_length += k;
  s.line_length += n;
}

}  // namespace

RowState StateOf(const HistoryRow& row) {
  if (row.unread) return RowState::kUnread;
  if (row.damaged) return RowState::kDamaged;
  if (row.cut || !row.whole) return RowState::kCutShort;
  if (row.stopped) return RowState::kStopped;
  if (row.not_rated) return RowState::kFailed;
  for (int i = 0; i < kTestCount; ++i) {
    if (row.failures[i].line.n || row.write[i].kind != CellKind::kTime || row.read[i].kind != CellKind::kTime)
      return RowState::kFailed;
  }
  return RowState::kComplete;
}

bool SumTimes(const TimeCell (&cells)[kTestCount], std::uint32_t* ms) {
  std::uint32_t total = 0;
  for (const TimeCell& c : cells) {
    if (c.kind != CellKind::kTime) return false;
    total += c.ms;
  }
  *ms = total;
  return true;
}

void BeginReading(ReportReader& s, RowSink sink, void* context) {
  s.sink = sink;
  s.context = context;
  s.lines = 0;
  s.reports = 0;
  s.in_report = false;
  s.ended = false;
  s.at_end = false;
  s.unended = 0;
  s.step = 0;
  s.junk = false;
  s.junk_first = s.junk_last = 0;
  s.line_length = s.kept_length = 0;
}

void FeedReader(ReportReader& s, const char* bytes, std::size_t count) {
  const char* p = bytes;
  const char* end = bytes + count;
  while (p < end) {
    const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    if (!nl) return KeepPart(s, p, static_cast<std::size_t>(end - p));
    std::size_t len = static_cast<std::size_t>(nl - p);
    if (s.line_length == 0) {
      TakeLine(s, p, len);  // whole in this piece: read where it lies
    } else {
      KeepPart(s, p, len);
      TakeLine(s, s.buffer, s.line_length);
      s.line_length = s.kept_length = 0;
    }
    p = nl + 1;
  }
}

void EndReading(ReportReader& s) {
  if (s.line_length) {
    s.at_end = true;
    TakeLine(s, s.buffer, s.line_length);
    s.at_end = false;
    s.line_length = s.kept_length = 0;
  }
  EndRow(s);
}

}  // namespace report
