#include "control/diskfig.h"

#include "console/arith.h"
#include "console/output.h"
#include "control/data.h"
#include "control/phases.h"
#include "control/run_state.h"
#include "control/showlog.h"
#include "disktest/disktest.h"
#include "report/report.h"
#include "report/texts.h"

namespace control {

namespace {

using console::DIVLW;
using console::RoundedTenth;

constexpr std::uint32_t ALPHA = 246406;     // ms of disk test per ms of CPU loop, in 1/100,000
constexpr std::uint32_t BETA = 1189777000;  // figure 1.000 at 118,977.7 ms, counted in 100 ns
constexpr std::uint16_t K10 = 10;
constexpr std::uint16_t K104 = 10000;
constexpr std::uint16_t kHundred = 100;
constexpr std::uint32_t kWhole = 1000;        // thousandths that make one
constexpr std::uint16_t kFigurePos = 0x123B;  // row 19, column 60

// ALPHA and BETA as the exact figure takes them: the processor's share per
// unit of loop time (2.46406), the reference's adjusted time in ns.
constexpr double kShare = ALPHA / 100000.0;
constexpr double kReferenceNs = BETA * 100.0;

}  // namespace

void DiskFigure() {
  report::LOGIT(report::MSG40A);
  console::SENDIT(console::MSG03A);
  // A failed test leaves no overall disk time to rate, nor does a stop in
  // the tests' times.
  if (disktest::AnyTestFailed() || disk_stopped.load()) {
    console::SETCRS(kFigurePos);
    console::SENDIT(report::kNotRatedShort);
    report::LOGIT(disktest::AnyTestFailed() ? report::kNotRatedText : report::kNotRatedStoppedText);
    report::LOGIT(report::MSG02A);
    report::LOGIT(stop_lines.data(), static_cast<std::uint16_t>(stop_lines.size()));
    return;
  }
  std::uint32_t d = disktest::TIME3 - disktest::TIME2;
  TEMP3 = static_cast<std::uint16_t>(TIME1 - TIME0);
  std::uint32_t p = RoundedTenth(DIVLW(console::MULLW(ALPHA, TEMP3), K104).quotient);
  d -= p;
  TEMP1 = static_cast<std::uint16_t>(d);
  TEMP2 = static_cast<std::uint16_t>(d >> 16);
  std::uint16_t u = static_cast<std::uint16_t>(RoundedTenth(static_cast<std::uint32_t>(TEMP2) << 16 | TEMP1));
  std::uint32_t q = RoundedTenth(DIVLW(BETA, u).quotient);
  console::QuotientRemainder ir = DIVLW(q, K104);
  std::uint32_t i = ir.quotient;
  std::uint32_t f = RoundedTenth(ir.remainder);
  if (f == kWhole) {
    f = 0;
    ++i;
  }
  CaptureInto(&disk_shown);
  ShowAndLog(i, 2, kFigurePos);
  SendAndLog(console::MSG06A);
  if (f < kHundred) SendAndLog(console::MSG08A);
  if (f < K10) SendAndLog(console::MSG08A);
  ShowAndLog(f, 3, console::kAtCursor);
  CaptureInto(nullptr);
  report::LOGIT(report::MSG02A);
  report::LOGIT(stop_lines.data(), static_cast<std::uint16_t>(stop_lines.size()));
}

// A file left behind counts as a failed test in the record, though the
// screen still rates the disk then.
std::optional<double> ExactDiskFigure(const char** why) {
  const char* none = nullptr;
  if (!why) why = &none;
  *why = disk_stopped.load()        ? "stopped during the tests"
         : disktest::AnyTestError() ? "a disk test failed"
                                    : nullptr;
  if (*why) return std::nullopt;
  double disk = static_cast<double>(disktest::time3_ns - disktest::time2_ns);
  double adjusted = disk - kShare * static_cast<double>(time1_ns - time0_ns);
  if (adjusted <= 0) {
    *why = "the tests took less than the processor's share";
    return std::nullopt;
  }
  return kReferenceNs / adjusted;
}

}  // namespace control
