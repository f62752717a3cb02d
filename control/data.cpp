#include "control/data.h"

namespace control {

ULONG TIME0, TIME1, TIME2, TIME3;
os::ULLONG NTIME0, NTIME1, NTIME2, NTIME3;
volatile USHORT CTR1;
volatile USHORT TEMP1;
USHORT TEMP2, TEMP3;
os::SEL GDTSEG, LDTSEG;
const os::GINFOSEG* GINFO;
SHOWN CPUTXT, DSKTXT;

void DATINI() {
  TIME0 = TIME1 = TIME2 = TIME3 = 0;
  NTIME0 = NTIME1 = NTIME2 = NTIME3 = 0;
  CTR1 = 0;
  TEMP1 = 0;
  TEMP2 = TEMP3 = 0;
  GDTSEG = LDTSEG = 0;
  GINFO = nullptr;
  CPUTXT = SHOWN{};
  DSKTXT = SHOWN{};
}

}  // namespace control
