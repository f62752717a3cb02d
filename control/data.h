// The sequence's own data: the processor loop's time stamps, the timing
// loop's counter and scratch words, and the information segment.
#pragma once

#include "control/showlog.h"
#include "os/os.h"

namespace control {

using os::ULONG;
using os::USHORT;

extern ULONG TIME0, TIME1;  // around the processor loop
extern std::uint64_t time0_ns, time1_ns;  // the same readings in ns
extern volatile USHORT CTR1;
extern volatile USHORT TEMP1;
extern USHORT TEMP2, TEMP3;
extern os::SEL GDTSEG, LDTSEG;
extern const os::GINFOSEG* info_segment;

// The figures as shown.
extern ShownText cpu_shown, disk_shown;

// Initial values for a run.
void ResetData();

}  // namespace control
