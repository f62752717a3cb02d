// A whole run of the program in-process, scripted: the keys the test
// gives, and a main clock that makes the processor loop take 2,500 ms and
// the disk tests 60,000 ms.
#pragma once

#include <vector>

#include "os/os.h"
#include "tests/support/console_words.h"
#include "tests/support/test_backend.h"

namespace vtest {

struct RunScript {
  std::vector<std::uint16_t> keys = {kEnter, kEsc};  // drive C taken, the form left at once
  bool sync = false;                                 // --sync: writes through, cold reads
  const char* record = nullptr;                      // --json FILE
  const char* metrics = nullptr;                     // --metrics FILE
};

// The main clock's readings and the keys, for a test that starts the run
// itself.
void ScriptRun(TestBackend& backend, const std::vector<std::uint16_t>& keys = {kEnter, kEsc});

// Scripts the run, starts it with the script's options (put back
// afterwards) and returns its result code.
int WholeRun(TestBackend& backend, const RunScript& script = {});

}  // namespace vtest
