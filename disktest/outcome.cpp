#include "disktest/outcome.h"

#include "disktest/status.h"
#include "disktest/tdata.h"
#include "disktest/test_setup.h"

namespace disktest {

TestOutcome Outcome(int n) {
  const TestSetup& t = kTests[n];
  const TDATA& d = test_data[n];
  TestOutcome o;
  // A file left behind is published before the test's end: read after the
  // end, its word is up to date.
  bool finished = (FLAGA.load(std::memory_order_acquire) & t.bit) == 0;
  bool failed = (failed_tests.load(std::memory_order_acquire) & t.bit) != 0;
  bool left = (undeleted_tests.load(std::memory_order_acquire) & t.bit) != 0;
  if (!finished && !failed) return o;
  const TestFailure& f = failures[n];
  o.state = finished ? TestState::kFinished : TestState::kFailed;
  o.write_measured = finished || InfoOf(f.step).read_phase;
  o.read_measured = finished;
  if (o.write_measured) {
    o.write_ms = d.T1 - d.T0;
    o.write_ns = d.t1_ns - d.t0_ns;
  }
  if (o.read_measured) {
    o.read_ms = d.T3 - d.T2;
    o.read_ns = d.t3_ns - d.t2_ns;
  }
  o.file_left = finished && left;
  if (failed || o.file_left) {
    o.step = InfoOf(f.step).name;
    o.errno_name = f.errno_name;
    o.line = f.line;
    o.reason = f.line + f.reason_at;
  }
  return o;
}

}  // namespace disktest
