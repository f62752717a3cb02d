// Phase 3, the run header (declared in control/phases.h): date and time,
// the drive asked for until one is ready, the operating system.
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

#include "console/editor.h"
#include "console/notice.h"
#include "console/output.h"
#include "control/data.h"
#include "control/fields.h"
#include "control/phases.h"
#include "control/showlog.h"
#include "disktest/tdata.h"
#include "os/absolute_path.h"
#include "os/cp437.h"
#include "os/drives.h"
#include "os/errors.h"
#include "os/terminal_text.h"
#include "report/report.h"
#include "report/texts.h"

namespace control {

namespace {

using console::kAtCursor;

constexpr std::uint16_t kDatePos = 0x0A14;    // row 11, column 21
constexpr std::uint16_t kTimePos = 0x0A25;    // row 11, column 38
constexpr std::uint16_t kDrivePos = 0x0A37;   // row 11, column 56
constexpr std::uint16_t kSystemPos = 0x0B20;  // row 12, column 33
constexpr std::uint16_t kCentury = 1900;
constexpr std::uint16_t C10 = 10;
constexpr unsigned char kEnter = 13;
constexpr std::uint16_t kLevel1 = 1;
// The keys of the drive field, on row 25 while it is open and no message
// stands there: the screen names no key of its own.
constexpr const char* kDriveKeys =
    "Enter: test this drive   Backspace, a letter: another drive   Ctrl+C: quit";

// Minutes and seconds always show two digits.
void ShowTwoDigits(unsigned char value) {
  if (value < C10) SendAndLog(console::MSG08A);
  ShowAndLog(value, 2, kAtCursor);
}

// The drive number of a letter in either case, 0 for any other byte.
std::uint16_t DriveNumber(char letter) {
  if (letter >= 'A' && letter <= 'Z') return static_cast<std::uint16_t>(letter - 'A' + 1);
  if (letter >= 'a' && letter <= 'z') return static_cast<std::uint16_t>(letter - 'a' + 1);
  return 0;
}

// Why a drive letter is refused, for row 25 or standard error.
void DriveRefusal(char letter, std::uint16_t rc, char* message, std::size_t size) {
  std::uint16_t drive = DriveNumber(letter);
  auto byte = static_cast<unsigned char>(letter);
  if (drive != 0) std::snprintf(message, size, "drive %c: %s", letter, os::ErrorReason(rc));
  else if (byte > 0x20 && byte < 0x7F) std::snprintf(message, size, "\"%c\" is not a drive letter", letter);
  else std::snprintf(message, size, "type the letter of the drive to test");
}

std::uint16_t CheckDrive(char letter) {
  std::uint16_t drive = DriveNumber(letter);
  return drive != 0 ? os::DosQFSInfo(drive, kLevel1, &file_system_info, kFileSystemInfoSize)
                    : os::ERROR_INVALID_DRIVE;
}

// Row 25 once the drive is accepted, until the form's keys take it: the
// directory the test files go to, its start cut off when it is too long.
void ShowDriveDirectory() {
  char dir[4096];
  if (!os::DriveDirectory(DRIVE, dir, sizeof dir)) return;
  char prefix[] = "drive ?: ";
  prefix[6] = DRIVE;
  // Cut as row 25 shows it: in the screen's code page, one column a byte.
  std::string path = os::Utf8ToCp437(os::TerminalSafe(os::AbsolutePath(dir)));
  std::size_t room = console::kLineColumns - (sizeof prefix - 1);
  if (path.size() > room)
    path = std::string(console::kScreenCut) + path.substr(path.size() - (room - console::kScreenCut.size()));
  console::ShowHint((prefix + os::Cp437ToUtf8(path)).c_str());
}

// Edits the drive letter until Enter accepts a ready drive; a refusal
// rings the bell and says why on row 25 until a drive is accepted, and
// is not said again at the end. A letter typed after a refusal takes the
// refused one's place.
void AskDrive() {
  bool said = false, refused = false;
  for (;;) {
    console::ShowHint(kDriveKeys);
    do console::READTX(&DRIVE, 1, kDrivePos, std::exchange(refused, false));
    while (static_cast<unsigned char>(console::CHAR) != kEnter);
    std::uint16_t rc = CheckDrive(DRIVE);
    if (rc == os::kNoError) break;
    console::SENDIT(console::MSG19A);
    char message[320];
    DriveRefusal(DRIVE, rc, message, sizeof message);
    console::PassingNotice(message);
    said = refused = true;
  }
  if (said) {
    console::ClearNotice();
    console::ResolveNotices();  // the drive is ready after all
  }
  ShowDriveDirectory();
}

// The drive as given, shown where it would have been typed and checked
// once: nobody is there to choose another. One that is not ready is said;
// its tests then fail and say why.
void TakeDrive() {
  console::SETCRS(kDrivePos);
  console::SENDIT(&DRIVE, 1);
  if (std::uint16_t rc = CheckDrive(DRIVE)) {
    char message[320];
    DriveRefusal(DRIVE, rc, message, sizeof message);
    console::Notice(message);
  }
}

void GetDrive() {
  if (run_inputs.ask) AskDrive();
  else TakeDrive();
  for (disktest::TDATA& t : disktest::test_data) t.FNM[0] = DRIVE;
}

}  // namespace

bool DriveReady(char letter, char* why, std::size_t size) {
  std::uint16_t rc = CheckDrive(letter);
  if (rc != os::kNoError) DriveRefusal(letter, rc, why, size);
  return rc == os::kNoError;
}

void RunHeader() {
  console::SENDIT(console::MSG03A);
  // Date and time from one reading, so that a second boundary between two
  // fields cannot tear them (9:04:59 shown for 9:05:00).
  os::DateTime now{};
  os::DosGetDateTime(&now);

  report::LOGIT(report::MSG22A);
  ShowAndLog(now.month, 2, kDatePos);
  SendAndLog(console::MSG12A);
  ShowAndLog(now.day, 2, kAtCursor);
  SendAndLog(console::MSG12A);
  ShowAndLog(static_cast<std::uint32_t>(now.year - kCentury), 2, kAtCursor);

  report::LOGIT(report::MSG23A);
  ShowAndLog(now.hours, 2, kTimePos);
  SendAndLog(console::MSG13A);
  ShowTwoDigits(now.minutes);
  SendAndLog(console::MSG13A);
  ShowTwoDigits(now.seconds);

  GetDrive();

  report::LOGIT(report::MSG24A);
  console::SETCRS(kSystemPos);
  SendAndLog(console::MSG14A);
  ShowAndLog(info_segment->uchMajorVersion() / C10, 3, kAtCursor);
  SendAndLog(console::MSG06A);
  ShowAndLog(info_segment->uchMinorVersion(), 3, kAtCursor);
  char revision = static_cast<char>(info_segment->chRevisionLetter());
  if (revision != 0) SendAndLog(console::Text{&revision, 1});
  report::LOGIT(report::MSG02A);
}

}  // namespace control
