// The sequence's own data: the processor loop's time stamps, the timing
// loop's counter and scratch words, and the information segment.
#pragma once

#include "control/showlog.h"
#include "os/os.h"

namespace control {

extern std::uint32_t TIME0, TIME1;        // around the processor loop
extern std::uint64_t time0_ns, time1_ns;  // the same readings in ns
extern volatile std::uint16_t CTR1;
extern volatile std::uint16_t TEMP1;
extern std::uint16_t TEMP2, TEMP3;
extern os::Selector GDTSEG, LDTSEG;
extern const os::GINFOSEG* info_segment;

// The figures as shown.
extern ShownText cpu_shown, disk_shown;

// Initial values for a run.
void ResetData();

}  // namespace control
