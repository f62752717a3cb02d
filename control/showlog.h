// A piece shown on the screen and then written to the report as shown.
#pragma once

#include "console/messages.h"
#include "os/os.h"

namespace control {

// What the pieces showed, in order, since CaptureInto: the figures' text as the
// screen has it, for the run's record.
struct ShownText {
  char text[24];
  unsigned short count;
};
void CaptureInto(ShownText* into);

// SHOWLJ, then the digits it showed to the report.
void ShowAndLog(std::uint32_t value, std::uint16_t width, std::uint16_t position);
// SENDIT, then the same bytes to the report.
void SendAndLog(console::Text text);

}  // namespace control
