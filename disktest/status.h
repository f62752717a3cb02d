// What the workers tell the main thread: the completion word FLAGA, the
// failure word FLAGB, and for each failed test the step and its code.
#pragma once

#include <atomic>

#include "console/messages.h"
#include "disktest/table.h"
#include "os/os.h"

namespace disktest {

using os::USHORT;

// Bits 1 to 5, one per test.
inline constexpr USHORT ALLBIT = 0x3E;

// A worker that finishes both phases clears its bit here (release); a test
// that fails sets its bit in FLAGB instead, after its FAILS entry (release).
// The main thread only reads them (acquire). Each on a line of its own, so
// that the main thread's polling does not slow the workers' other stores.
alignas(64) extern std::atomic<USHORT> FLAGA;
alignas(64) extern std::atomic<USHORT> FLAGB;

// The tested steps, in the order a worker takes them.
enum STEP : USHORT { START, CREATE, WRITE, WCLOSE, OPEN, READ, RCLOSE };

struct STEPTX {
  console::TEXT TEXT;  // for the report's failure line
  bool READ;           // in the read phase: the read time is the one not measured
};
extern const STEPTX STEPS[];

struct TFAIL {
  STEP STP;
  USHORT CODE;
};
extern TFAIL FAILS[NTESTS];

// The six characters shown and reported in place of a time not measured.
inline constexpr console::TEXT MSGFLD = console::MakeText("failed");

// Test n failed at step with code: recorded, marked on the screen in red at
// the time it did not measure, then published in FLAGB. Called by the
// worker, or by the main thread for a worker that never started.
void TSTFLD(int n, STEP step, USHORT code);

}  // namespace disktest
