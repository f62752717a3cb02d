#include "report/report.h"

#include <cstdio>

#include "console/fstat.h"
#include "report/texts.h"

namespace report {

HFILE LOGNUM = 0;
ULONG LOGSIZ = 0;

namespace {

constexpr USHORT kOpenOrCreate = os::FILE_CREATE | os::FILE_OPEN;
constexpr USHORT kReadWriteExclusive = os::OPEN_ACCESS_READWRITE | os::OPEN_SHARE_DENYREADWRITE;

// The handle is only valid while the file is open: never write to a handle
// that an open which failed left behind.
bool open_ok = false;
USHORT fail_code = 0;
const char* fail_step = nullptr;

void Failed(const char* step, USHORT code) {
  if (fail_step) return;
  fail_step = step;
  fail_code = code;
}

}  // namespace

void LOGINI() {
  LOGNUM = 0;
  LOGSIZ = 0;
  open_ok = false;
  fail_code = 0;
  fail_step = nullptr;
}

void LOGOPN() {
  USHORT action = 0;
  USHORT rc = os::DosOpen(LOGNAM, &LOGNUM, &action, 0, 0, kOpenOrCreate, kReadWriteExclusive, 0);
  console::FSTAT.store(action, std::memory_order_relaxed);
  if (rc != os::NO_ERROR) {
    Failed("open failed", rc);
    return;
  }
  open_ok = true;
  rc = os::DosChgFilePtr(LOGNUM, 0, os::FILE_END, &LOGSIZ);
  if (rc != os::NO_ERROR) Failed("seek failed", rc);
  if (LOGSIZ != 0) LOGIT(MSG21A);
  LOGIT(MSG20A);
}

void LOGIT(const void* bytes, USHORT count) {
  if (!open_ok || fail_step) return;
  USHORT actual = 0;
  USHORT rc = os::DosWrite(LOGNUM, bytes, count, &actual);
  console::FSTAT.store(actual, std::memory_order_relaxed);
  if (rc != os::NO_ERROR) Failed("write failed", rc);
  else if (actual != count) Failed("write failed", os::ERROR_DISK_FULL);
}

void LOGCLS() {
  if (!open_ok) return;
  open_ok = false;
  USHORT rc = os::DosClose(LOGNUM);
  if (rc != os::NO_ERROR) Failed("close failed", rc);
}

bool LOGBAD() { return fail_step != nullptr; }

void LOGWHY(char* message, unsigned size) {
  std::snprintf(message, size, "%s: %s: %s", LOGNAM, fail_step ? fail_step : "written",
                fail_step ? os::DosErrorText(fail_code) : "no error");
}

}  // namespace report
