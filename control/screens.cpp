// Phases 2 and 5, the screens (declared in control/phases.h): the
// background with the description box, then the results box over it.
#include "console/notice.h"
#include "console/output.h"
#include "console/templates.h"
#include "control/data.h"
#include "control/phases.h"
#include "control/terminal_size.h"
#include "os/terminal.h"

namespace control {

void ShowScreen() {
  console::SENDIT(console::MSG01A());
  os::DosGetInfoSeg(&GDTSEG, &LDTSEG);
  info_segment = os::InfoSegmentOf(GDTSEG);
  console::SENDIT(console::MSG10A());
  ShowGivenFields();
  console::NoticeRowReady();
}

void ShowResultsBox() {
  // The form has ended: no cursor among the figures until the end.
  if (ScreenShown() && ScreenIsTerminal()) os::TerminalHideCursor();
  console::SENDIT(console::MSG11A());
  console::SENDIT(console::MSG05A());
}

}  // namespace control
