#include "console/notice.h"
#include "console/output.h"
#include "console/templates.h"
#include "control/data.h"
#include "control/phases.h"

namespace control {

void ShowScreen() {
  console::SENDIT(console::MSG01A());
  os::DosGetInfoSeg(&GDTSEG, &LDTSEG);
  info_segment = os::InfoSegmentOf(GDTSEG);
  console::SENDIT(console::MSG10A());
  console::NoticeRowReady();
}

void ShowResultsBox() {
  console::SENDIT(console::MSG11A());
  console::SENDIT(console::MSG05A());
}

}  // namespace control
