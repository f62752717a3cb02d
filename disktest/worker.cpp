#include "disktest/worker.h"

#include <cstdio>
#include <mutex>

#include "console/fstat.h"
#include "console/output.h"
#include "control/data.h"
#include "disktest/status.h"
#include "disktest/tdata.h"

namespace disktest {

namespace {

constexpr USHORT kReplace = os::FILE_CREATE | os::FILE_TRUNCATE;                     // 0x12
constexpr USHORT kExclusive = os::OPEN_ACCESS_READWRITE | os::OPEN_SHARE_DENYREADWRITE;  // 0x12
constexpr USHORT kExisting = os::FILE_OPEN;                                          // 0x01
constexpr USHORT kReadOnly = os::OPEN_ACCESS_READONLY | os::OPEN_SHARE_DENYWRITE;     // 0x20

// Each worker converts its times in a buffer of its own.
console::DIGITBUF TBUF[NTESTS];

// The code of a tested step goes to FSTAT; true when it failed. A word
// that already holds the code is left as it is: five workers storing the
// same 0 on every call would pass its cache line to and fro for nothing.
inline bool BAD(USHORT rc) {
  if (console::FSTAT.load(std::memory_order_relaxed) != rc) {
    console::FSTAT.store(rc, std::memory_order_relaxed);
  }
  return rc != os::NO_ERROR;
}

// One time in red, colour, cursor and digits as one unit on the screen.
void SHOWTM(ULONG time, USHORT position, console::DIGITBUF& dbuf) {
  std::lock_guard<std::mutex> hold(console::SCRLCK);
  console::SENDIT(console::MSG07A);
  console::SHOWRJ(time, 6, position, dbuf);
}

// A failed step ends the test; the file it made goes (the failure line
// still names it), its handle first when it is open.
void FAILED(int n, STEP step, USHORT rc, bool open, const char* why = nullptr) {
  TDATA& d = TDATAS[n];
  TSTWHY(n, step, rc, why);
  if (open) os::DosClose(d.HAN);
  os::DosDelete(d.FNM, 0);
  TSTPUB(n);
}

// A read that returned less than its record: the file ended early.
void SHORT(int n, USHORT i) {
  const TEST& t = TESTS[n];
  char why[80];
  std::snprintf(why, sizeof why, "file ended after %lu of %lu bytes",
                static_cast<unsigned long>(i) * t.SIZE + TDATAS[n].STS,
                static_cast<unsigned long>(t.SIZE) * t.COUNT);
  FAILED(n, READ, os::ERROR_READ_FAULT, true, why);
}

// In the device mode the read phase starts from the device: the file's
// data written out and its cached pages dropped, outside both phases.
USHORT COLD(TDATA& d, USHORT mode) {
  USHORT rc = os::DosOpen(d.FNM, &d.HAN, &d.STS, 0, 0, kExisting, mode, 0);
  if (rc != os::NO_ERROR) return rc;
  rc = os::DosResetBuffer(d.HAN);
  USHORT closed = os::DosClose(d.HAN);
  return rc != os::NO_ERROR ? rc : closed;
}

// Between the stamps of a phase only its measured calls are made, each
// tested at once; everything else (the mode, what a failure costs) is
// decided before or after. The thread ends by returning once its bit is
// published, not by DosExit: from then on the main thread may end the run,
// and the worker must touch nothing of it any more.
void RUNTST(int n) {
  const TEST& t = TESTS[n];
  TDATA& d = TDATAS[n];
  const os::GINFOSEG* g = control::GINFO;
  const USHORT through = SYNC ? os::OPEN_FLAGS_WRITE_THROUGH : 0;
  const USHORT wmode = kExclusive | through;
  const USHORT rmode = kReadOnly | through;
  USHORT rc;
  USHORT i;

  d.T0 = g->msecs(&d.N0);
  rc = os::DosOpen(d.FNM, &d.HAN, &d.STS, t.INIT, 0, kReplace, wmode, 0);
  if (BAD(rc)) return TSTFLD(n, CREATE, rc);
  for (i = 0; i < t.COUNT; ++i) {
    rc = os::DosWrite(d.HAN, t.REC, t.SIZE, &d.STS);
    if (BAD(rc)) return FAILED(n, WRITE, rc, true);
  }
  rc = os::DosClose(d.HAN);
  if (BAD(rc)) return FAILED(n, WCLOSE, rc, false);
  d.T1 = g->msecs(&d.N1);
  SHOWTM(d.T1 - d.T0, t.WPOS, TBUF[n]);

  if (SYNC && BAD(rc = COLD(d, rmode))) return FAILED(n, FLUSH, rc, false);

  d.T2 = g->msecs(&d.N2);
  rc = os::DosOpen(d.FNM, &d.HAN, &d.STS, 0, 0, kExisting, rmode, 0);
  if (BAD(rc)) return FAILED(n, OPEN, rc, false);
  for (i = 0; i < t.COUNT; ++i) {
    rc = os::DosRead(d.HAN, t.REC, t.SIZE, &d.STS);
    if (BAD(rc)) return FAILED(n, READ, rc, true);
    if (d.STS != t.SIZE) return SHORT(n, i);
  }
  rc = os::DosClose(d.HAN);
  if (BAD(rc)) return FAILED(n, RCLOSE, rc, false);
  USHORT deleted = os::DosDelete(d.FNM, 0);
  d.T3 = g->msecs(&d.N3);
  if (deleted != os::NO_ERROR) TSTDEL(n, deleted);
  SHOWTM(d.T3 - d.T2, t.RPOS, TBUF[n]);

  FLAGA.fetch_and(static_cast<USHORT>(~t.BIT), std::memory_order_release);
  TSTEND();
}

template <int N>
void WORKER() {
  RUNTST(N);
}

}  // namespace

void (*const WORKERS[NTESTS])() = {WORKER<0>, WORKER<1>, WORKER<2>, WORKER<3>, WORKER<4>};

}  // namespace disktest
