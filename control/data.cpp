#include "control/data.h"

namespace control {

ULONG TIME0, TIME1;
std::uint64_t time0_ns, time1_ns;
volatile USHORT CTR1;
volatile USHORT TEMP1;
USHORT TEMP2, TEMP3;
os::SEL GDTSEG, LDTSEG;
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
