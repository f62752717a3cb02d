// The five tests: record buffer and size, record count, initial file size,
// where the two times appear, the completion bit and the report row.
#pragma once

#include "console/messages.h"
#include "os/os.h"

namespace disktest {

using os::ULONG;
using os::USHORT;

struct TEST {
  unsigned char* REC;  // record buffer, used by this test alone
  USHORT SIZE;         // bytes per record: one DosWrite or DosRead each
  USHORT COUNT;        // records per phase
  ULONG INIT;          // initial file size, the file's final size
  USHORT WPOS;         // position word of the write time
  USHORT RPOS;         // position word of the read time
  USHORT BIT;          // completion bit in FLAGA
  console::TEXT ROW;   // the report row's fixed text
};

inline constexpr int NTESTS = 5;
extern const TEST TESTS[NTESTS];

// The tests measure the device rather than the cache: every write reaches
// it before it returns, and each read phase starts with the file's cached
// pages dropped. Set before the run; off by default.
extern bool SYNC;

// Zero-fills the record buffers.
void RECINI();

}  // namespace disktest
