/*
 * Defines the state the phases share; a reset clears it all, leaving info_segment null, so it must
 * be set before the header dereferences it.
 */
#include "control/data.h"

namespace control {

std::uint32_t TIME0, TIME1;
std::uint64_t time0_ns, time1_ns;
volatile std::uint16_t CTR1;
volatile std::uint16_t TEMP1;
std::uint16_t TEMP2, TEMP3;
os::Selector GDTSEG, LDTSEG;
const os::GINFOSEG* info_segment;
ShownText cpu_shown, disk_shown;

void ResetData() {
  TIME0 = TIME1 = 0;
  time0_ns = time1_ns = 0;
  CTR1 = 0;
  TEMP1 = 0;
  TEMP2 = TEMP3 = 0;
  GDTSEG = LDTSEG = 0;
  info_segment = nullptr;
  cpu_shown = ShownText{};
  disk_shown = ShownText{};
}

}  // namespace control
