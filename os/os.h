// The operating-system services the benchmark uses, with the arguments and
// results of the OS/2 1.x Control Program and keyboard subsystem. Every call
// returns 0 or an OS/2 error code; the work is done by the installed backend
// (backend.h), so the rest of the program never sees POSIX.
#pragma once

#include <cstdint>

namespace os {

using UCHAR = std::uint8_t;
using USHORT = std::uint16_t;
using SHORT = std::int16_t;
using ULONG = std::uint32_t;
using LONG = std::int32_t;
using HFILE = USHORT;
using SEL = USHORT;
using TID = USHORT;

// Error codes, as the system numbers them.
inline constexpr USHORT NO_ERROR = 0;
inline constexpr USHORT ERROR_FILE_NOT_FOUND = 2;
inline constexpr USHORT ERROR_PATH_NOT_FOUND = 3;
inline constexpr USHORT ERROR_TOO_MANY_OPEN_FILES = 4;
inline constexpr USHORT ERROR_ACCESS_DENIED = 5;
inline constexpr USHORT ERROR_INVALID_HANDLE = 6;
inline constexpr USHORT ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr USHORT ERROR_INVALID_DRIVE = 15;
inline constexpr USHORT ERROR_WRITE_PROTECT = 19;
inline constexpr USHORT ERROR_NOT_READY = 21;
inline constexpr USHORT ERROR_WRITE_FAULT = 29;
inline constexpr USHORT ERROR_READ_FAULT = 30;
inline constexpr USHORT ERROR_GEN_FAILURE = 31;
inline constexpr USHORT ERROR_SHARING_VIOLATION = 32;
inline constexpr USHORT ERROR_INVALID_PARAMETER = 87;
inline constexpr USHORT ERROR_OPEN_FAILED = 110;
inline constexpr USHORT ERROR_DISK_FULL = 112;
inline constexpr USHORT ERROR_FILENAME_EXCED_RANGE = 206;
inline constexpr USHORT ERROR_MAX_THRDS_REACHED = 164;

// DosOpen open flags (low nibble: file exists, high nibble: file missing).
inline constexpr USHORT FILE_OPEN = 0x01;      // exists: open it
inline constexpr USHORT FILE_TRUNCATE = 0x02;  // exists: replace it
inline constexpr USHORT FILE_CREATE = 0x10;    // missing: create it
// DosOpen open mode: access in bits 0-2, sharing in bits 4-6.
inline constexpr USHORT OPEN_ACCESS_READONLY = 0x00;
inline constexpr USHORT OPEN_ACCESS_WRITEONLY = 0x01;
inline constexpr USHORT OPEN_ACCESS_READWRITE = 0x02;
inline constexpr USHORT OPEN_SHARE_DENYREADWRITE = 0x10;
inline constexpr USHORT OPEN_SHARE_DENYWRITE = 0x20;
inline constexpr USHORT OPEN_SHARE_DENYREAD = 0x30;
inline constexpr USHORT OPEN_SHARE_DENYNONE = 0x40;
inline constexpr USHORT OPEN_FLAGS_WRITE_THROUGH = 0x4000;  // each write reaches the device
// DosOpen action taken.
inline constexpr USHORT FILE_EXISTED = 1;
inline constexpr USHORT FILE_CREATED = 2;
inline constexpr USHORT FILE_TRUNCATED = 3;
// DosChgFilePtr methods.
inline constexpr USHORT FILE_BEGIN = 0;
inline constexpr USHORT FILE_CURRENT = 1;
inline constexpr USHORT FILE_END = 2;
// DosExit actions.
inline constexpr USHORT EXIT_THREAD = 0;
inline constexpr USHORT EXIT_PROCESS = 1;

// Standard handles.
inline constexpr HFILE kStdout = 1;

// Key record filled by KbdCharIn.
struct KBDKEYINFO {
  UCHAR chChar = 0;
  UCHAR chScan = 0;
  UCHAR fbStatus = 0;
  UCHAR bNlsShift = 0;
  USHORT fsState = 0;
  ULONG time = 0;
};

// The global information segment. The system keeps its fields current, so
// they are read through the members below at the moment the program reads
// them; `time` is the one plain word at offset 0.
struct GINFOSEG {
  // Seconds since 1970 when the segment was handed out, low word first.
  volatile USHORT time[2];

  ULONG msecs() const;  // milliseconds since the system started
  // The same from one reading of the clock that also gives its
  // nanoseconds, for the precise record beside the milliseconds.
  ULONG msecs(std::uint64_t* nanos) const;
  UCHAR hour() const;
  UCHAR minutes() const;
  UCHAR seconds() const;
  UCHAR day() const;
  UCHAR month() const;
  USHORT year() const;  // such as 1991
  UCHAR uchMajorVersion() const;
  UCHAR uchMinorVersion() const;
  UCHAR chRevisionLetter() const;
};

// Date and time, all from one reading of the clock.
struct DATETIME {
  UCHAR hours, minutes, seconds, hundredths;
  UCHAR day, month;
  USHORT year;
  SHORT timezone;
  UCHAR weekday;
};

// The pointer to the segment that a selector from DosGetInfoSeg names.
const GINFOSEG* MAKEPGINFOSEG(SEL sel);

USHORT DosOpen(const char* name, HFILE* handle, USHORT* action, ULONG size, USHORT attribute,
               USHORT flags, USHORT mode, ULONG reserved);
USHORT DosRead(HFILE handle, void* buffer, USHORT count, USHORT* actual);
USHORT DosWrite(HFILE handle, const void* buffer, USHORT count, USHORT* actual);
USHORT DosClose(HFILE handle);
USHORT DosDelete(const char* name, ULONG reserved);
// Writes the file's buffers to the device; here it also drops the file's
// cached pages, so that the next read of it comes from the device.
USHORT DosResetBuffer(HFILE handle);
USHORT DosGetDateTime(DATETIME* now);
USHORT DosChDir(const char* name, ULONG reserved);
// Handle types of DosQHandType.
inline constexpr USHORT HANDTYPE_FILE = 0;
inline constexpr USHORT HANDTYPE_DEVICE = 1;
inline constexpr USHORT HANDTYPE_PIPE = 2;
// What a handle leads to; a device whose attribute is DEVATTR_CONSOLE is a
// terminal the screen can be drawn on.
inline constexpr USHORT DEVATTR_CONSOLE = 0x0003;
USHORT DosQHandType(HFILE handle, USHORT* type, USHORT* attribute);
USHORT DosChgFilePtr(HFILE handle, LONG distance, USHORT method, ULONG* position);
USHORT DosQFSInfo(USHORT drive, USHORT level, void* buffer, USHORT size);
USHORT DosGetInfoSeg(SEL* global, SEL* local);
USHORT DosCreateThread(void (*entry)(), TID* tid, void* stacktop);
void DosExit(USHORT action, USHORT code);
USHORT KbdCharIn(KBDKEYINFO* key, USHORT wait, USHORT keyboard);

}  // namespace os
