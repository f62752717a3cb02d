#include "disktest/worker.h"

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

// Between the stamps of a phase only its measured calls are made. A failed
// step ends the worker at once: the file is neither closed nor deleted.
// The thread ends by returning once its bit is published, not by DosExit:
// from then on the main thread may end the run, and the worker must touch
// nothing of it any more.
void RUNTST(int n) {
  const TEST& t = TESTS[n];
  TDATA& d = TDATAS[n];
  const os::GINFOSEG* g = control::GINFO;
  USHORT rc;

  d.T0 = g->msecs();
  rc = os::DosOpen(d.FNM, &d.HAN, &d.STS, t.INIT, 0, kReplace, kExclusive, 0);
  if (BAD(rc)) return TSTFLD(n, CREATE, rc);
  for (USHORT i = 0; i < t.COUNT; ++i) {
    rc = os::DosWrite(d.HAN, t.REC, t.SIZE, &d.STS);
    if (BAD(rc)) return TSTFLD(n, WRITE, rc);
  }
  rc = os::DosClose(d.HAN);
  if (BAD(rc)) return TSTFLD(n, WCLOSE, rc);
  d.T1 = g->msecs();
  SHOWTM(d.T1 - d.T0, t.WPOS, TBUF[n]);

  d.T2 = g->msecs();
  rc = os::DosOpen(d.FNM, &d.HAN, &d.STS, 0, 0, kExisting, kReadOnly, 0);
  if (BAD(rc)) return TSTFLD(n, OPEN, rc);
  for (USHORT i = 0; i < t.COUNT; ++i) {
    rc = os::DosRead(d.HAN, t.REC, t.SIZE, &d.STS);
    if (BAD(rc)) return TSTFLD(n, READ, rc);
  }
  rc = os::DosClose(d.HAN);
  if (BAD(rc)) return TSTFLD(n, RCLOSE, rc);
  os::DosDelete(d.FNM, 0);
  d.T3 = g->msecs();
  SHOWTM(d.T3 - d.T2, t.RPOS, TBUF[n]);

  FLAGA.fetch_and(static_cast<USHORT>(~t.BIT), std::memory_order_release);
}

template <int N>
void WORKER() {
  RUNTST(N);
}

}  // namespace

void (*const WORKERS[NTESTS])() = {WORKER<0>, WORKER<1>, WORKER<2>, WORKER<3>, WORKER<4>};

}  // namespace disktest
