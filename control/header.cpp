#include <cstdio>

#include "console/editor.h"
#include "console/notice.h"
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

// Why a drive letter is refused, for row 25.
void DRVWHY(USHORT drive, USHORT rc) {
  char message[320];
  auto letter = static_cast<unsigned char>(DRIVE);
  if (drive != 0) std::snprintf(message, sizeof message, "drive %c: %s", DRIVE, os::DosErrorReason(rc));
  else if (letter > 0x20 && letter < 0x7F) std::snprintf(message, sizeof message, "\"%c\" is not a drive letter", DRIVE);
  else std::snprintf(message, sizeof message, "type the letter of the drive to test");
  console::NOTICE(message);
}

// Edits the drive letter until Enter accepts a ready drive; a refusal
// rings the bell and says why on row 25 until a drive is accepted.
void GETDRV() {
  bool said = false;
  for (;;) {
    do console::READTX(&DRIVE, 1, kDrivePos);
    while (static_cast<unsigned char>(console::CHAR) != kEnter);
    USHORT drive = DRVNUM(DRIVE);
    USHORT rc = drive != 0 ? os::DosQFSInfo(drive, kLevel1, &FSI, FSISIZ) : os::ERROR_INVALID_DRIVE;
    if (rc == os::NO_ERROR) break;
    console::SENDIT(console::MSG19A);
    DRVWHY(drive, rc);
    said = true;
  }
  if (said) console::NOTCLR();
  for (disktest::TDATA& t : disktest::TDATAS) t.FNM[0] = DRIVE;
}

}  // namespace

void HEADER() {
  console::SENDIT(console::MSG03A);
  // Date and time from one reading, so that a second boundary between two
  // fields cannot tear them (9:04:59 shown for 9:05:00).
  os::DATETIME now{};
  os::DosGetDateTime(&now);

  report::LOGIT(report::MSG22A);
  SHOWLOG(now.month, 2, kDatePos);
  SENDLOG(console::MSG12A);
  SHOWLOG(now.day, 2, HERE);
  SENDLOG(console::MSG12A);
  SHOWLOG(static_cast<ULONG>(now.year - kCentury), 2, HERE);

  report::LOGIT(report::MSG23A);
  SHOWLOG(now.hours, 2, kTimePos);
  SENDLOG(console::MSG13A);
  SHOW2(now.minutes);
  SENDLOG(console::MSG13A);
  SHOW2(now.seconds);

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
