#include "report/report.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "console/fstat.h"
#include "console/notice.h"
#include "os/errors.h"
#include "report/line_end.h"
#include "report/texts.h"

namespace report {

FileHandle LOGNUM = 0;
std::uint64_t LOGSIZ = 0;

namespace {

// The handle is only valid while the file is open: never write to a handle
// that an open which failed left behind. The lock keeps the end of a run
// cut short, which comes on another thread, from writing into a line.
std::mutex report_mutex;
bool open_ok = false;
bool failed = false;
bool busy = false;
bool line_open = false;  // the last byte written is not the end of a line
long long start = -1;

void SayFailure(const char* what, std::uint16_t code) {
  failed = true;
  char message[256];
  std::snprintf(message, sizeof message, "%s: %s: %s", LOGNAM, what, os::ErrorReason(code));
  console::Notice(message);
}

void WriteBytes(const void* bytes, std::uint16_t count) {
  if (!open_ok || failed || count == 0) return;
  std::uint16_t actual = 0;
  std::uint16_t rc = os::DosWrite(LOGNUM, bytes, count, &actual);
  console::FSTAT.store(actual, std::memory_order_relaxed);
  if (rc != os::kNoError) return SayFailure("write failed", rc);
  if (actual != count) return SayFailure("write failed", os::ERROR_DISK_FULL);
  line_open = static_cast<const char*>(bytes)[count - 1] != '\n';
}

}  // namespace

void ResetReport() {
  std::lock_guard<std::mutex> hold(report_mutex);
  LOGNUM = 0;
  LOGSIZ = 0;
  open_ok = false;
  failed = false;
  busy = false;
  line_open = false;
  start = -1;
}

void OpenReport() {
  std::lock_guard<std::mutex> hold(report_mutex);
  std::uint16_t action = 0;
  std::uint16_t rc = os::DosOpen(LOGNAM, &LOGNUM, &action, 0, 0, kAppendFlags, kAppendMode, 0);
  console::FSTAT.store(action, std::memory_order_relaxed);
  if (rc == os::ERROR_SHARING_VIOLATION) {
    busy = true;
    return;
  }
  if (rc != os::kNoError) {
    failed = true;
    char message[256];
    std::snprintf(message, sizeof message, "%s: %s: this run will not be recorded", LOGNAM,
                  os::ErrorReason(rc));
    console::Notice(message);
    return;
  }
  open_ok = true;
  rc = os::DosChgFilePtr(LOGNUM, 0, os::FILE_END, &LOGSIZ);
  if (rc != os::kNoError) return SayFailure("seek failed", rc);
  if (LOGSIZ != 0) {
    // The separator on a line of its own; a report that cannot be sure of
    // that is not written at all, rather than glued to the last line.
    rc = EndLastLine(LOGNUM, MSG02A, &LOGSIZ);
    if (rc != os::kNoError) return SayFailure("its last line cannot be ended", rc);
    WriteBytes(MSG21A.bytes, MSG21A.count);
  }
  if (!failed) start = static_cast<long long>(LOGSIZ) + (LOGSIZ != 0 ? MSG21A.count : 0);
  WriteBytes(MSG20A.bytes, MSG20A.count);
}

bool ReportBusy() { return busy; }

void LOGIT(const void* bytes, std::uint16_t count) {
  std::lock_guard<std::mutex> hold(report_mutex);
  WriteBytes(bytes, count);
}

void CloseReport() {
  std::lock_guard<std::mutex> hold(report_mutex);
  if (!open_ok) return;
  open_ok = false;
  std::uint16_t rc = os::DosClose(LOGNUM);
  if (rc != os::kNoError && !failed) SayFailure("close failed", rc);
}

void CutReportShort(const char* why) {
  // A write hung on its file system holds the lock for good; the cut must
  // still end the run. Tried in turn rather than timed, which the thread
  // checker cannot follow.
  std::unique_lock<std::mutex> hold(report_mutex, std::try_to_lock);
  for (int tries = 0; !hold.owns_lock() && tries < 200; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    hold.try_lock();
  }
  if (!hold.owns_lock()) return;
  if (!open_ok) return;
  if (line_open) WriteBytes(MSG02A.bytes, MSG02A.count);
  WriteBytes(kCutShortText.bytes, kCutShortText.count);
  WriteBytes(why, static_cast<std::uint16_t>(std::strlen(why)));
  WriteBytes(MSG02A.bytes, MSG02A.count);
  open_ok = false;
  os::DosClose(LOGNUM);
}

bool ReportFailed() { return failed; }

long long ReportOffset() { return start; }

}  // namespace report
