// A piece shown on the screen and then written to the report as shown.
#pragma once

#include "console/messages.h"
#include "os/os.h"

namespace control {

// What the pieces showed, in order, since SHWINI: the figures' text as the
// screen has it, for the run's record.
struct SHOWN {
  char TEXT[24];
  unsigned short COUNT;
};
void SHWINI(SHOWN* into);

// SHOWLJ, then the digits it showed to the report.
void SHOWLOG(os::ULONG value, os::USHORT width, os::USHORT position);
// SENDIT, then the same bytes to the report.
void SENDLOG(console::TEXT text);

}  // namespace control
