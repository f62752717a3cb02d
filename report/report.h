// The report file: one report appended per run to VORLA.LOG in the current
// directory.
#pragma once

#include "console/messages.h"
#include "os/os.h"

namespace report {

using os::FileHandle;

inline constexpr char LOGNAM[] = "VORLA.LOG";

// How a file that runs append to is opened: an existing one opened, a
// missing one created, for reading and writing, locked against every
// other reader and writer (without waiting).
inline constexpr std::uint16_t kAppendFlags = os::FILE_CREATE | os::FILE_OPEN;  // 0x11
inline constexpr std::uint16_t kAppendMode =
    os::OPEN_ACCESS_READWRITE | os::OPEN_SHARE_DENYREADWRITE;  // 0x12

extern FileHandle LOGNUM;
// The report file's size when it was opened: 64-bit, since a report kept
// for years passes 4 GiB.
extern std::uint64_t LOGSIZ;

// Initial values for a run.
void ResetReport();

// Opens (or creates) the file locked for this run, moves to its end, ends
// a last line left without CR LF, and writes the separator when the file
// is not empty, then the banner. A file that cannot be opened is said on
// screen row 25; the run goes on unrecorded.
void OpenReport();

// Whether another run holds the file: then this run must not start.
bool ReportBusy();

// Appends count bytes. After the first failure nothing more is written, so
// that a report is never left with a hole in it; the failure is said at
// once.
void LOGIT(const void* bytes, std::uint16_t count);
inline void LOGIT(console::Text text) { LOGIT(text.bytes, text.count); }

void CloseReport();

// The end of a run cut short: one line that says so and why, on a line of
// its own, then the file is closed and nothing more is written. Any thread.
// A write in progress is waited for up to 2 s; past that the line is left
// out, so that a hung file system does not hang the cut.
void CutReportShort(const char* why);

// Whether the report failed (could not be opened, or a write failed or was
// short).
bool ReportFailed();

// Where this run's report starts in the file, or -1 when none was written.
long long ReportOffset();

}  // namespace report
