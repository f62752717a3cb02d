// What the workers tell the main thread: the completion word FLAGA, the
// failure words FLAGB and FLAGD, the wake word FLAGW, and for each failed
// test the step, its code and why.
#pragma once

#include <atomic>

#include "console/messages.h"
#include "disktest/table.h"
#include "os/os.h"
#include "report/texts.h"

namespace disktest {

using os::USHORT;

// Bits 1 to 5, one per test.
inline constexpr USHORT ALLBIT = 0x3E;

// A worker that finishes both phases clears its bit in FLAGA (release); a
// test that fails sets its bit in FLAGB instead, after its FAILS entry
// (release). A test measured whose file could not be deleted also sets its
// bit in FLAGD. Every worker that ends adds one to FLAGW and wakes the
// main thread, which sleeps on it. The main thread only reads them
// (acquire). Each on a line of its own, so that the waiting does not slow
// the workers' other stores.
alignas(64) extern std::atomic<USHORT> FLAGA;
alignas(64) extern std::atomic<USHORT> FLAGB;
alignas(64) extern std::atomic<USHORT> FLAGD;
alignas(64) extern std::atomic<unsigned> FLAGW;

// The tested steps, in the order a worker takes them.
enum STEP : USHORT { START, CREATE, WRITE, WCLOSE, FLUSH, OPEN, READ, RCLOSE, DELETE };

struct STEPTX {
  const char* NAME;  // "write": the report says "write failed"
  bool READ;         // in the read phase: the read time is the one not measured
};
extern const STEPTX STEPS[];

struct TFAIL {
  STEP STP;
  USHORT CODE;
  const char* ERRN;  // the cause's name ("EIO"), or null when not known
  char WHY[200];     // "VORLA003.TMP: write failed: No space left on device"
  USHORT RSN;        // where in WHY the reason begins
};
extern TFAIL FAILS[NTESTS];

// The six characters shown and reported in place of a time not measured.
using report::MSGFLD;

// Test n failed at step with code: recorded with the system's reason (or
// the given one), marked on the screen in red at the time it did not
// measure, said on row 25, then published in FLAGB. Called by the worker,
// or by the main thread for a worker that never started.
void TSTFLD(int n, STEP step, USHORT code, const char* why = nullptr);
// The same in two steps, for a worker that tidies up in between: the
// record, the screen and row 25 first (the reason must be taken before any
// other call), the publication last.
void TSTWHY(int n, STEP step, USHORT code, const char* why = nullptr);
void TSTPUB(int n);

// Test n was measured but its file could not be deleted: said like a
// failure, published in FLAGD; its times stand.
void TSTDEL(int n, USHORT code);

// The worker of test n has ended: the main thread wakes.
void TSTEND();

// Initial values for a run.
void STSINI();

}  // namespace disktest
