// Reading a report file back: the reports in it, line by line as the
// report's layout has them, and the parts of the file that are not
// reports, each a run handed on as soon as it ends, so that memory stays
// one report whatever the file's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "history/lines.h"
#include "history/report_rows.h"
#include "history/run.h"

namespace history {

// Longest line looked at; a longer one is never part of a report.
inline constexpr std::size_t kLongestReportLine = 512;

class ReportReader : public RowSource {
 public:
  // Its runs' texts go into pool. input: the input's index for its runs. held: a run holds the file
  // (still writing it): its last report, unless it says how it ended, is
  // in progress, and is held back until the end to say so.
  ReportReader(Pool& pool, RunSink& sink, std::uint16_t input, bool held);
  void TakeLine(const Line& line) override;
  void End() override;
  bool Holding() const override { return !held_back_.empty(); }
  // The input goes on after the lines taken (a piece of it ends here): a
  // run that holds it is not writing these reports.
  void Release() { held_ = false; }
  // The reports numbered so far.
  std::uint32_t reports() const { return reports_; }

 private:
  void TakeOneLine(std::string_view text, bool seen);
  bool InReport(std::string_view text);
  bool TakeCutReason(std::string_view line_from_cut);
  void BeginReport();
  void EndRow();
  void Damage();
  void Hand(Run run);

  RunSink& sink_;
  std::uint16_t input_;
  bool held_;
  std::uint32_t line_ = 0;  // the line being read
  std::uint64_t at_ = 0;    // where it starts
  bool at_end_ = false;     // it is the file's last, without its line end
  std::uint32_t reports_ = 0;
  bool in_report_ = false;     // a report is open
  bool ended_ = false;         // its last line came cut off: only the cut line may follow
  std::uint32_t unended_ = 0;  // a line cut off, then ended: only the cut line makes it whole
  int step_ = 0;               // the next line of the layout
  bool junk_ = false;          // a part that is not a report is open
  std::uint32_t junk_first_ = 0, junk_last_ = 0;
  std::uint64_t junk_place_ = 0;
  ReportRow row_;
  // From the last report on, while the file is held.
  std::deque<Run> held_back_;
  bool last_open_ = false;  // that report may still be written to
};

}  // namespace history
