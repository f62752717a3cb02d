#include "disktest/status.h"

#include <cstdio>
#include <mutex>

#include "console/notice.h"
#include "console/output.h"
#include "disktest/table.h"
#include "disktest/tdata.h"
#include "os/console.h"

namespace disktest {

alignas(64) std::atomic<USHORT> FLAGA{0};
alignas(64) std::atomic<USHORT> FLAGB{0};
alignas(64) std::atomic<USHORT> FLAGD{0};
alignas(64) std::atomic<unsigned> FLAGW{0};

TFAIL FAILS[NTESTS];

const STEPTX STEPS[] = {
    {"start", false}, {"create", false}, {"write", false}, {"close", false}, {"flush", true},
    {"open", true},   {"read", true},    {"close", true},  {"delete", true},
};

namespace {

// The failures said so far: row 25 shows the first, and how many more.
std::mutex SAYLCK;
int SAYCNT = 0;
char FIRST[sizeof FAILS[0].WHY];

void WHYSET(int n, STEP step, USHORT code, const char* why) {
  TFAIL& f = FAILS[n];
  f.STP = step;
  f.CODE = code;
  f.ERRN = why ? nullptr : os::DosErrorName(code);
  int at = std::snprintf(f.WHY, sizeof f.WHY, "%s: %s%.*s", TDATAS[n].FNM + 2, STEPS[step].NAME,
                         static_cast<int>(report::MSGFLX.count), report::MSGFLX.bytes);
  f.RSN = static_cast<USHORT>(at < 0 ? 0 : at < static_cast<int>(sizeof f.WHY) ? at : sizeof f.WHY - 1);
  std::snprintf(f.WHY + f.RSN, sizeof f.WHY - f.RSN, "%s", why ? why : os::DosErrorReason(code));
}

void SAYIT(const char* why) {
  console::NOTKEP(why);
  char row[sizeof FIRST + 40];
  {
    std::lock_guard<std::mutex> hold(SAYLCK);
    if (SAYCNT++ == 0) std::snprintf(FIRST, sizeof FIRST, "%s", why);
    if (SAYCNT == 1) std::snprintf(row, sizeof row, "%s", FIRST);
    else std::snprintf(row, sizeof row, "%s (and %d more, see VORLA.LOG)", FIRST, SAYCNT - 1);
  }
  console::NOTROW(row);
}

}  // namespace

// A step that fails once the run is being cut short (its file removed by
// the cut) is no result of the test: the test stays unfinished.
void TSTWHY(int n, STEP step, USHORT code, const char* why) {
  if (os::ConsoleSealedForOthers()) return;
  const TEST& t = TESTS[n];
  WHYSET(n, step, code, why);
  {
    std::lock_guard<std::mutex> hold(console::SCRLCK);
    console::SENDIT(console::MSG07A);
    console::SETCRS(STEPS[step].READ ? t.RPOS : t.WPOS);
    console::SENDIT(MSGFLD);
  }
  SAYIT(FAILS[n].WHY);
}

void TSTPUB(int n) {
  if (os::ConsoleSealedForOthers()) return;
  FLAGB.fetch_or(TESTS[n].BIT, std::memory_order_release);
  TSTEND();
}

void TSTFLD(int n, STEP step, USHORT code, const char* why) {
  TSTWHY(n, step, code, why);
  TSTPUB(n);
}

void TSTDEL(int n, USHORT code) {
  WHYSET(n, DELETE, code, nullptr);
  SAYIT(FAILS[n].WHY);
  FLAGD.fetch_or(TESTS[n].BIT, std::memory_order_release);
}

void TSTEND() {
  FLAGW.fetch_add(1, std::memory_order_release);
  FLAGW.notify_one();
}

void STSINI() {
  for (TFAIL& f : FAILS) f = TFAIL{};
  FLAGA.store(0, std::memory_order_relaxed);
  FLAGB.store(0, std::memory_order_relaxed);
  FLAGD.store(0, std::memory_order_relaxed);
  FLAGW.store(0, std::memory_order_relaxed);
  std::lock_guard<std::mutex> hold(SAYLCK);
  SAYCNT = 0;
}

}  // namespace disktest
