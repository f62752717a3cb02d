#include "tests/support/whole_run.h"

#include "control/record.h"
#include "control/sequence.h"
#include "disktest/test_setup.h"

namespace vtest {

void ScriptRun(TestBackend& backend, const std::vector<std::uint16_t>& keys) {
  // Before and after the processor loop, before and after the disk tests.
  backend.scriptMainClock({1000, 3500, 10000, 70000});
  backend.scriptKeys(keys);
}

int WholeRun(TestBackend& backend, const RunScript& script) {
  ScriptRun(backend, script.keys);
  disktest::device_mode = script.sync;
  control::record_path = script.record;
  control::metrics_path = script.metrics;
  int code = control::RunBenchmark();
  disktest::device_mode = false;
  control::record_path = nullptr;
  control::metrics_path = nullptr;
  return code;
}

}  // namespace vtest
