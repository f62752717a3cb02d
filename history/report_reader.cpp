#include "history/report_reader.h"

#include <cstring>

#include "history/report_layout.h"
#include "report/texts.h"

namespace history {

namespace {

using console::Text;

constexpr Text kSeparator = LineOf(report::MSG21A, 0);
constexpr Text kBanner = LineOf(report::MSG20A, 0);
constexpr Text kCutShort = report::kCutShortText;
constexpr std::size_t kLongestWhy = 160;  // of a cut line, kept

bool Is(std::string_view s, Text text) { return s == std::string_view(text.bytes, text.count); }

bool StartsWith(std::string_view s, Text text) {
  return s.substr(0, text.count) == std::string_view(text.bytes, text.count);
}

bool IsBlank(std::string_view s) { return s.find_first_not_of(" \t") == std::string_view::npos; }

bool AllPrintable(std::string_view s) {
  for (char c : s) {
    auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) return false;
  }
  return true;
}

// Where the cut line's text starts in a line, or its size when it is not there.
std::size_t CutLineAt(std::string_view s) {
  std::size_t at = s.find(std::string_view(kCutShort.bytes, kCutShort.count));
  return at == std::string_view::npos ? s.size() : at;
}

// Where a run pauses with a line open: after the time, while the drive is
// asked for. A file that ends there was left by a run at its prompt.
bool AtPause(const ReportRow& row, int step) {
  return step == kDateStep && row.run.time != 0 && row.run.operating_system == 0;
}

}  // namespace

ReportReader::ReportReader(Pool& pool, RunSink& sink, std::uint16_t input, bool held)
    : sink_(sink), input_(input), held_(held), row_(pool) {}

// The reason of a cut line, from its text on.
bool ReportReader::TakeCutReason(std::string_view line_from_cut) {
  std::string_view why = line_from_cut.substr(kCutShort.count);
  if (!AllPrintable(why)) return false;
  row_.cut = true;
  row_.why = why.substr(0, kLongestWhy);
  return true;
}

void ReportReader::Hand(Run run) {
  if (!held_) return sink_.Take(run);
  if (run.state != State::kUnreadable) {
    // A report after it: the one before is done.
    for (const Run& r : held_back_) sink_.Take(r);
    held_back_.clear();
  } else if (held_back_.empty()) {
    return sink_.Take(run);
  }
  held_back_.push_back(run);
}

// The open row, if any, ends.
void ReportReader::EndRow() {
  if (in_report_) {
    // A line cut off that no cut line followed: the file was cut there.
    if (unended_ && !row_.cut && !row_.damaged) {
      row_.damaged = true;
      row_.run.fault_line = unended_;
    }
    unended_ = 0;
    in_report_ = false;
    last_open_ = !row_.cut && (!row_.damaged || row_.fault_at_end);
    Hand(RunOf(row_));
  }
  if (junk_) {
    junk_ = false;
    row_.Reset();
    row_.unread = true;
    row_.run.input = input_;
    row_.run.first_line = junk_first_;
    row_.run.last_line = junk_last_;
    row_.run.place = junk_place_;
    Hand(RunOf(row_));
  }
}

void ReportReader::BeginReport() {
  row_.Reset();
  row_.run.input = input_;
  row_.run.number = ++reports_;
  row_.run.first_line = row_.run.last_line = line_;
  row_.run.place = at_;
  in_report_ = true;
  ended_ = false;
  unended_ = 0;
  step_ = 0;
}

// The open report has a line that is not as its layout has it.
void ReportReader::Damage() {
  if (row_.damaged) return;
  row_.damaged = true;
  row_.run.fault_line = line_;
  row_.fault_at_end = at_end_;
}

// Whether the line belongs to the open report: its next line of the
// layout, the cut line, or its last line cut off (perhaps with the cut
// line glued on). A damaged report takes every line up to the next
// separator or banner.
bool ReportReader::InReport(std::string_view text) {
  if (row_.damaged) return true;
  if (row_.cut) return false;
  if (!ended_ && MatchLayoutLine(&step_, text, false, row_) == LineMatch::kFull) return true;
  if (StartsWith(text, kCutShort)) return TakeCutReason(text);
  if (ended_) return false;
  std::size_t at = CutLineAt(text);
  if (at < text.size() && at > 0 && AllPrintable(text.substr(at)) &&
      MatchLayoutLine(&step_, text.substr(0, at), true, row_) != LineMatch::kNo) {
    ended_ = true;
    return TakeCutReason(text.substr(at));
  }
  int step = step_;
  LineMatch m = MatchLayoutLine(&step, text, true, row_);
  if (m == LineMatch::kPart) {
    // A line cut off where the writer never stops is a file cut there.
    if (!AtPause(row_, step_)) {
      if (at_end_) Damage();
      else unended_ = line_;
    }
    ended_ = true;
    return true;
  }
  // After its last row a report may be followed by anything but a mode
  // line (or a line under it) out of its place or off its form; before
  // it, a line out of the layout damages it.
  if (row_.whole && !StartsLikeModeLine(text)) return false;
  Damage();
  return true;
}

// One line; seen: its bytes are there (it is no longer than the longest).
void ReportReader::TakeOneLine(std::string_view text, bool seen) {
  if (seen) {
    if (Is(text, kSeparator)) return EndRow();
    if (Is(text, kBanner)) {
      EndRow();
      return BeginReport();
    }
    if (in_report_ && InReport(text)) {
      row_.run.last_line = line_;
      return;
    }
  }
  // Not the report's: the report ends before it.
  if (in_report_) EndRow();
  if (seen && IsBlank(text)) return;
  if (!junk_) {
    junk_ = true;
    junk_first_ = line_;
    junk_place_ = at_;
  }
  junk_last_ = line_;
}

void ReportReader::TakeLine(const Line& line) {
  line_ = line.number;
  at_ = line.at;
  at_end_ = line.unended;
  std::string_view text = line.text;
  std::string_view separator(kSeparator.bytes, kSeparator.count);
  // The next run's separator on the last line of a report cut off without
  // its CR LF.
  if (!line.too_long && text.size() > separator.size() &&
      text.substr(text.size() - separator.size()) == separator) {
    TakeOneLine(text.substr(0, text.size() - separator.size()), true);
    return EndRow();
  }
  TakeOneLine(text, !line.too_long);
}

void ReportReader::End() {
  at_end_ = false;
  EndRow();
  if (held_ && last_open_ && !held_back_.empty()) held_back_.front().state = State::kInProgress;
  for (const Run& r : held_back_) sink_.Take(r);
  held_back_.clear();
}

}  // namespace history
