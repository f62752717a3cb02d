#include "disktest/disktest.h"

#include <cstring>

#include "console/notice.h"
#include "control/data.h"
#include "disktest/status.h"
#include "disktest/tables.h"
#include "disktest/tdata.h"
#include "disktest/worker.h"

namespace disktest {

TDATA TDATAS[NTESTS];

void TSTINI() {
  for (int i = 0; i < NTESTS; ++i) {
    TDATAS[i] = TDATA{};
    TDATAS[i].EPT = WORKERS[i];
    std::memcpy(TDATAS[i].FNM, "C:VORLA001.TMP", 15);
    TDATAS[i].FNM[9] = static_cast<char>('1' + i);
  }
  STSINI();
  RECINI();
}

namespace {

// The tests still running: neither finished nor failed. Both words only
// ever move towards done, so reading them one after the other is enough.
USHORT PENDNG() {
  USHORT running = FLAGA.load(std::memory_order_acquire);
  USHORT failed = FLAGB.load(std::memory_order_acquire);
  return static_cast<USHORT>(running & ~failed);
}

}  // namespace

void DSKTST() {
  if (SYNC) console::NOTROW("synchronous writes, cold reads");
  control::TIME2 = control::GINFO->msecs(&control::NTIME2);
  FLAGA.store(ALLBIT, std::memory_order_relaxed);  // published by the thread starts
  for (int i = 0; i < NTESTS; ++i) {
    TDATA& t = TDATAS[i];
    USHORT rc = os::DosCreateThread(t.EPT, &t.TID, t.STK + sizeof t.STK);
    if (rc != os::NO_ERROR) TSTFLD(i, START, rc);
  }
  // Asleep until a worker ends, so that the wait takes no processor from
  // the workers. A worker that ends after the look at the words has moved
  // FLAGW on, and the wait returns at once.
  for (;;) {
    unsigned woken = FLAGW.load(std::memory_order_acquire);
    if (PENDNG() == 0) break;
    FLAGW.wait(woken, std::memory_order_acquire);
  }
  control::TIME3 = control::GINFO->msecs(&control::NTIME3);
  LOGTBL();
}

bool TSTBAD() { return FLAGB.load(std::memory_order_relaxed) != 0; }

bool TSTERR() {
  return (FLAGB.load(std::memory_order_relaxed) | FLAGD.load(std::memory_order_relaxed)) != 0;
}

}  // namespace disktest
