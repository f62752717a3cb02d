// The operating-system services the benchmark uses, with the arguments and
// results of the OS/2 1.x Control Program and keyboard subsystem. Every call
// returns 0 or an OS/2 error code; the work is done by the installed backend
// (backend.h), so the rest of the program never sees POSIX.
#pragma once

#include <cstdint>

namespace os {

using FileHandle = std::uint16_t;
using Selector = std::uint16_t;
using ThreadId = std::uint16_t;

// Error codes, as the system numbers them.
inline constexpr std::uint16_t kNoError = 0;
inline constexpr std::uint16_t ERROR_FILE_NOT_FOUND = 2;
inline constexpr std::uint16_t ERROR_PATH_NOT_FOUND = 3;
inline constexpr std::uint16_t ERROR_TOO_MANY_OPEN_FILES = 4;
inline constexpr std::uint16_t ERROR_ACCESS_DENIED = 5;
inline constexpr std::uint16_t ERROR_INVALID_HANDLE = 6;
inline constexpr std::uint16_t ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr std::uint16_t ERROR_INVALID_DRIVE = 15;
inline constexpr std::uint16_t ERROR_WRITE_PROTECT = 19;
inline constexpr std::uint16_t ERROR_NOT_READY = 21;
inline constexpr std::uint16_t ERROR_WRITE_FAULT = 29;
inline constexpr std::uint16_t ERROR_READ_FAULT = 30;
inline constexpr std::uint16_t ERROR_GEN_FAILURE = 31;
inline constexpr std::uint16_t ERROR_SHARING_VIOLATION = 32;
inline constexpr std::uint16_t ERROR_INVALID_PARAMETER = 87;
inline constexpr std::uint16_t ERROR_OPEN_FAILED = 110;
inline constexpr std::uint16_t ERROR_DISK_FULL = 112;
inline constexpr std::uint16_t ERROR_FILENAME_EXCED_RANGE = 206;
inline constexpr std::uint16_t ERROR_MAX_THRDS_REACHED = 164;

// DosOpen open flags (low nibble: file exists, high nibble: file missing).
inline constexpr std::uint16_t FILE_OPEN = 0x01;      // exists: open it
inline constexpr std::uint16_t FILE_TRUNCATE = 0x02;  // exists: replace it
inline constexpr std::uint16_t FILE_CREATE = 0x10;    // missing: create it
// DosOpen open mode: access in bits 0-2, sharing in bits 4-6.
inline constexpr std::uint16_t OPEN_ACCESS_READONLY = 0x00;
inline constexpr std::uint16_t OPEN_ACCESS_WRITEONLY = 0x01;
inline constexpr std::uint16_t OPEN_ACCESS_READWRITE = 0x02;
inline constexpr std::uint16_t OPEN_SHARE_DENYREADWRITE = 0x10;
inline constexpr std::uint16_t OPEN_SHARE_DENYWRITE = 0x20;
inline constexpr std::uint16_t OPEN_SHARE_DENYREAD = 0x30;
inline constexpr std::uint16_t OPEN_SHARE_DENYNONE = 0x40;
inline constexpr std::uint16_t OPEN_FLAGS_WRITE_THROUGH = 0x4000;  // each write reaches the device
// DosOpen action taken.
inline constexpr std::uint16_t FILE_EXISTED = 1;
inline constexpr std::uint16_t FILE_CREATED = 2;
inline constexpr std::uint16_t FILE_TRUNCATED = 3;
// DosChgFilePtr methods; its positions are 64-bit, for files of 4 GiB and more.
inline constexpr std::uint16_t FILE_BEGIN = 0;
inline constexpr std::uint16_t FILE_CURRENT = 1;
inline constexpr std::uint16_t FILE_END = 2;
// DosExit actions.
inline constexpr std::uint16_t EXIT_THREAD = 0;
inline constexpr std::uint16_t EXIT_PROCESS = 1;

// Standard handles.
inline constexpr FileHandle kStdout = 1;
inline constexpr FileHandle kStderr = 2;

// Key record filled by KbdCharIn.
struct KBDKEYINFO {
  std::uint8_t chChar = 0;
  std::uint8_t chScan = 0;
  std::uint8_t fbStatus = 0;
  std::uint8_t bNlsShift = 0;
  std::uint16_t fsState = 0;
  std::uint32_t time = 0;
};

// The global information segment. The system keeps its fields current, so
// they are read through the members below at the moment the program reads
// them; `time` is the one plain word at offset 0.
struct GINFOSEG {
  // Seconds since 1970 when the segment was handed out, low word first.
  volatile std::uint16_t time[2];

  std::uint32_t msecs() const;  // milliseconds since the system started
  // The same from one reading of the clock that also gives its
  // nanoseconds, for the precise record beside the milliseconds.
  std::uint32_t msecs(std::uint64_t* nanos) const;
  std::uint8_t hour() const;
  std::uint8_t minutes() const;
  std::uint8_t seconds() const;
  std::uint8_t day() const;
  std::uint8_t month() const;
  std::uint16_t year() const;  // such as 1991
  std::uint8_t uchMajorVersion() const;
  std::uint8_t uchMinorVersion() const;
  std::uint8_t chRevisionLetter() const;
};

// The millisecond stamp of a clock reading of `nanos` ns: its whole
// milliseconds, truncated to 32 bits, as GINFOSEG::msecs gives them.
constexpr std::uint32_t MsecsOfNanos(std::uint64_t nanos) {
  return static_cast<std::uint32_t>(nanos / 1000000u);
}

// Date and time, all from one reading of the clock.
struct DateTime {
  std::uint8_t hours, minutes, seconds, hundredths;
  std::uint8_t day, month;
  std::uint16_t year;
  std::int16_t timezone;
  std::uint8_t weekday;
};

// The pointer to the segment that a selector from DosGetInfoSeg names.
const GINFOSEG* InfoSegmentOf(Selector sel);

std::uint16_t DosOpen(const char* name, FileHandle* handle, std::uint16_t* action, std::uint32_t size,
                      std::uint16_t attribute, std::uint16_t flags, std::uint16_t mode,
                      std::uint32_t reserved);
std::uint16_t DosRead(FileHandle handle, void* buffer, std::uint16_t count, std::uint16_t* actual);
std::uint16_t DosWrite(FileHandle handle, const void* buffer, std::uint16_t count, std::uint16_t* actual);
std::uint16_t DosClose(FileHandle handle);
std::uint16_t DosDelete(const char* name, std::uint32_t reserved);
// Writes the file's buffers to the device; here it also drops the file's
// cached pages, so that the next read of it comes from the device.
std::uint16_t DosResetBuffer(FileHandle handle);
std::uint16_t DosGetDateTime(DateTime* now);
std::uint16_t DosChDir(const char* name, std::uint32_t reserved);
// Handle types of DosQHandType.
inline constexpr std::uint16_t HANDTYPE_FILE = 0;
inline constexpr std::uint16_t HANDTYPE_DEVICE = 1;
inline constexpr std::uint16_t HANDTYPE_PIPE = 2;
// What a handle leads to; a device whose attribute is DEVATTR_CONSOLE is a
// terminal the screen can be drawn on.
inline constexpr std::uint16_t DEVATTR_CONSOLE = 0x0003;
std::uint16_t DosQHandType(FileHandle handle, std::uint16_t* type, std::uint16_t* attribute);
std::uint16_t DosChgFilePtr(FileHandle handle, std::int32_t distance, std::uint16_t method,
                            std::uint64_t* position);
// Cuts the file to (or extends it with zeros to) size bytes.
std::uint16_t DosNewSize(FileHandle handle, std::uint64_t size);
std::uint16_t DosQFSInfo(std::uint16_t drive, std::uint16_t level, void* buffer, std::uint16_t size);
std::uint16_t DosGetInfoSeg(Selector* global, Selector* local);
std::uint16_t DosCreateThread(void (*entry)(), ThreadId* tid, void* stacktop);
void DosExit(std::uint16_t action, std::uint16_t code);
std::uint16_t KbdCharIn(KBDKEYINFO* key, std::uint16_t wait, std::uint16_t keyboard);

}  // namespace os
