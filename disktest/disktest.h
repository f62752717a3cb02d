// The five concurrent disk tests.
#pragma once

#include <cstdint>

#include "os/os.h"

namespace disktest {

// The overall time of the tests: TIME2 just before the first worker
// starts, TIME3 just after FLAGA is seen to be 0; beside them the same
// readings in ns.
extern std::uint32_t TIME2, TIME3;
extern std::uint64_t time2_ns, time3_ns;

// Initial values for a run.
void ResetTests();
// Phase 8: launch, wait and tabulation. The stamps, the main thread's and
// the workers', are read from the information segment given.
void RunDiskTests(const os::GINFOSEG* segment);
// Whether any test failed or could not start: the disk is not rated.
bool AnyTestFailed();
// Whether anything in the tests failed, a file that could not be deleted
// included.
bool AnyTestError();

}  // namespace disktest
