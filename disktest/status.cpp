#include "disktest/status.h"

#include <mutex>

#include "console/output.h"
#include "disktest/table.h"

namespace disktest {

alignas(64) std::atomic<USHORT> FLAGA{0};
alignas(64) std::atomic<USHORT> FLAGB{0};

TFAIL FAILS[NTESTS];

const STEPTX STEPS[] = {
    {console::MakeText("start failed"), false},
    {console::MakeText("create failed"), false},
    {console::MakeText("write failed"), false},
    {console::MakeText("close failed"), false},
    {console::MakeText("open failed"), true},
    {console::MakeText("read failed"), true},
    {console::MakeText("close failed"), true},
};

void TSTFLD(int n, STEP step, USHORT code) {
  const TEST& t = TESTS[n];
  FAILS[n] = TFAIL{step, code};
  {
    std::lock_guard<std::mutex> hold(console::SCRLCK);
    console::SENDIT(console::MSG07A);
    console::SETCRS(STEPS[step].READ ? t.RPOS : t.WPOS);
    console::SENDIT(MSGFLD);
  }
  FLAGB.fetch_or(t.BIT, std::memory_order_release);
}

}  // namespace disktest
