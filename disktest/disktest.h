// The five concurrent disk tests.
#pragma once

namespace disktest {

// Initial values for a run.
void ResetTests();
// Phase 8: launch, wait and tabulation.
void RunDiskTests();
// Whether any test failed or could not start: the disk is not rated.
bool AnyTestFailed();
// Whether anything in the tests failed, a file that could not be deleted
// included.
bool AnyTestError();

}  // namespace disktest
