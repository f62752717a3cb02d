// The worker routines, one per test: each writes its file, reads it back,
// shows both times and clears its completion bit.
#pragma once

#include "disktest/test_setup.h"

namespace disktest {

// The information segment the workers read their clock from: set by
// RunDiskTests before the first of them starts.
extern const os::GINFOSEG* info_segment;

// The routine started for test n (0 to 4); takes no argument, as a thread
// entry point must.
extern void (*const kWorkers[kTestCount])();

}  // namespace disktest
