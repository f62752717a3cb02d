#include "console/editor.h"
#include "console/output.h"
#include "control/data.h"
#include "control/fields.h"
#include "control/phases.h"
#include "control/showlog.h"
#include "disktest/tdata.h"
#include "report/report.h"
#include "report/texts.h"

namespace control {

namespace {

using console::HERE;

constexpr USHORT kDatePos = 0x0A14;   // row 11, column 21
constexpr USHORT kTimePos = 0x0A25;   // row 11, column 38
constexpr USHORT kDrivePos = 0x0A37;  // row 11, column 56
constexpr USHORT kSystemPos = 0x0B20;  // row 12, column 33
constexpr USHORT kCentury = 1900;
constexpr USHORT C10 = 10;
constexpr unsigned char kEnter = 13;
constexpr USHORT kLevel1 = 1;

// Minutes and seconds always show two digits.
void SHOW2(unsigned char value) {
  if (value < C10) SENDLOG(console::MSG08A);
  SHOWLOG(value, 2, HERE);
}

// The drive number of a letter in either case, 0 for any other byte.
USHORT DRVNUM(char letter) {
  if (letter >= 'A' && letter <= 'Z') return static_cast<USHORT>(letter - 'A' + 1);
  if (letter >= 'a' && letter <= 'z') return static_cast<USHORT>(letter - 'a' + 1);
  return 0;
}

// Edits the drive letter until Enter accepts a ready drive; a refusal
// rings the bell.
void GETDRV() {
  for (;;) {
    do console::READTX(&DRIVE, 1, kDrivePos);
    while (static_cast<unsigned char>(console::CHAR) != kEnter);
    USHORT drive = DRVNUM(DRIVE);
    if (drive != 0 && os::DosQFSInfo(drive, kLevel1, &FSI, FSISIZ) == os::NO_ERROR) break;
    console::SENDIT(console::MSG19A);
  }
  for (disktest::TDATA& t : disktest::TDATAS) t.FNM[0] = DRIVE;
}

}  // namespace

void HEADER() {
  console::SENDIT(console::MSG03A);

  report::LOGIT(report::MSG22A);
  SHOWLOG(GINFO->month(), 2, kDatePos);
  SENDLOG(console::MSG12A);
  SHOWLOG(GINFO->day(), 2, HERE);
  SENDLOG(console::MSG12A);
  SHOWLOG(static_cast<ULONG>(GINFO->year() - kCentury), 2, HERE);

  report::LOGIT(report::MSG23A);
  SHOWLOG(GINFO->hour(), 2, kTimePos);
  SENDLOG(console::MSG13A);
  SHOW2(GINFO->minutes());
  SENDLOG(console::MSG13A);
  SHOW2(GINFO->seconds());

  GETDRV();

  report::LOGIT(report::MSG24A);
  console::SETCRS(kSystemPos);
  SENDLOG(console::MSG14A);
  SHOWLOG(GINFO->uchMajorVersion() / C10, 3, HERE);
  SENDLOG(console::MSG06A);
  SHOWLOG(GINFO->uchMinorVersion(), 3, HERE);
  char revision = static_cast<char>(GINFO->chRevisionLetter());
  if (revision != 0) SENDLOG(console::TEXT{&revision, 1});
  report::LOGIT(report::MSG02A);
}

}  // namespace control
