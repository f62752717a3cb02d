// The five tests: record buffer and size, record count, initial file size,
// where the two times appear, the completion bit and the report row.
#pragma once

#include "console/messages.h"
#include "os/os.h"
#include "report/rows.h"

namespace disktest {

struct TestSetup {
  unsigned char* buffer;         // record buffer, used by this test alone
  std::uint16_t record_size;     // bytes per record: one DosWrite or DosRead each
  std::uint16_t record_count;    // records per phase
  std::uint32_t initial_size;    // initial file size, the file's final size
  std::uint16_t write_position;  // position word of the write time
  std::uint16_t read_position;   // position word of the read time
  std::uint16_t bit;             // completion bit in FLAGA
  console::Text report_row;      // the report row's fixed text
};

// The report has a row in each table for every test.
inline constexpr int kTestCount = report::kTestCount;
extern const TestSetup kTests[kTestCount];

// The tests measure the device rather than the cache: every write reaches
// it before it returns, and each read phase starts with the file's cached
// pages dropped. Set before the run; off by default.
extern bool device_mode;
// The tested drive keeps its files in memory: in the device mode there is
// no device to measure, and row 25 says so. Set before the tests.
extern bool drive_in_memory;

// Zero-fills the record buffers.
void ClearRecords();

}  // namespace disktest
