// The one run the tests build their records from: a complete run of
// distinct values, filled in by hand, each test changing what it is about.
#pragma once

#include "report/record.h"

namespace vtest {

report::RunRecord SampleRun();

}  // namespace vtest
