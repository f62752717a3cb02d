#include "disktest/report_tables.h"

#include <cstring>
#include <optional>
#include <string>

#include "console/output.h"
#include "disktest/latency_record.h"
#include "disktest/outcome.h"
#include "disktest/status.h"
#include "report/latency_line.h"
#include "report/report.h"
#include "report/texts.h"

namespace disktest {

namespace {

using console::MakeText;
using console::Text;

constexpr Text kNotRun = MakeText("      ");  // a phase that never ran

// One row's six characters: the time, or the mark of a phase that failed
// or never ran. A failed test's first phase not measured is the one that
// failed.
void LogTime(const TestOutcome& o, bool read) {
  if (!(read ? o.read_measured : o.write_measured)) {
    bool failed_here = o.state == TestState::kFailed && (!read || o.write_measured);
    return report::LOGIT(failed_here ? kFailedText : kNotRun);
  }
  console::CVTRJ(read ? o.read_ms : o.write_ms, 6);
  report::LOGIT(console::DBUF, 6);
}

void LogTable(Text head, const TestOutcome (&outcomes)[kTestCount], bool read) {
  report::LOGIT(head);
  for (int n = 0; n < kTestCount; ++n) {
    report::LOGIT(kTests[n].report_row);
    LogTime(outcomes[n], read);
    report::LOGIT(report::MSG02A);
  }
}

}  // namespace

void LogTables() {
  TestOutcome outcomes[kTestCount];
  for (int n = 0; n < kTestCount; ++n) outcomes[n] = Outcome(n);
  LogTable(report::MSG33A, outcomes, false);
  LogTable(report::MSG39A, outcomes, true);
  // "VORLA003.TMP: write failed: No space left on device"
  for (const TestOutcome& o : outcomes) {
    if (!o.line) continue;
    report::LOGIT(o.line, static_cast<std::uint16_t>(std::strlen(o.line)));
    report::LOGIT(report::MSG02A);
  }
}

void LogLatencies() {
  if (!device_mode) return;
  for (bool read : {false, true}) {
    for (int n = 0; n < kTestCount; ++n) {
      TestOutcome o = Outcome(n);
      std::optional<report::LatencyRecord> l =
          PhaseLatencyRecord(n, read, read ? o.read_measured : o.write_measured);
      if (!l) continue;
      std::string line = report::LatencyLine(read, kTests[n].record_size, *l);
      report::LOGIT(line.data(), static_cast<std::uint16_t>(line.size()));
    }
  }
}

}  // namespace disktest
