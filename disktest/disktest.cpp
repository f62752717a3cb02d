#include "disktest/disktest.h"

#include <cstring>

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
    FAILS[i] = TFAIL{};
  }
  RECINI();
  FLAGA.store(0, std::memory_order_relaxed);
  FLAGB.store(0, std::memory_order_relaxed);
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
  control::TIME2 = control::GINFO->msecs();
  FLAGA.store(ALLBIT, std::memory_order_relaxed);  // published by the thread starts
  for (int i = 0; i < NTESTS; ++i) {
    TDATA& t = TDATAS[i];
    USHORT rc = os::DosCreateThread(t.EPT, &t.TID, t.STK + sizeof t.STK);
    if (rc != os::NO_ERROR) TSTFLD(i, START, rc);
  }
  // A continuous poll: the figures include what it costs the workers.
  while (PENDNG() != 0) {
  }
  control::TIME3 = control::GINFO->msecs();
  LOGTBL();
}

bool TSTBAD() { return FLAGB.load(std::memory_order_relaxed) != 0; }

}  // namespace disktest
