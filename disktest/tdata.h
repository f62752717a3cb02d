// The per-test record and the five instances T1 to T5.
#pragma once

#include "disktest/test_setup.h"
#include "os/os.h"

namespace disktest {

struct TDATA {
  void (*EPT)();                 // the worker routine started for this test
  os::ThreadId TID;              // thread identifier
  char FNM[15];                  // "C:VORLA00n.TMP", zero-terminated; first byte is the drive as typed
  os::FileHandle HAN;            // handle of the open test file
  std::uint16_t STS;             // open action and byte counts, never examined
  std::uint16_t CTR;             // not used
  std::uint32_t T0, T1, T2, T3;  // write start, write end, read start, read end
  std::uint64_t t0_ns, t1_ns, t2_ns, t3_ns;  // the same four readings of the clock in ns
  alignas(16) unsigned char STK[1024];       // offered as the stack; threads use the platform's own
};

// The five records, one after another.
extern TDATA test_data[kTestCount];
inline TDATA& T1 = test_data[0];
inline TDATA& T2 = test_data[1];
inline TDATA& T3 = test_data[2];
inline TDATA& T4 = test_data[3];
inline TDATA& T5 = test_data[4];

}  // namespace disktest
