// How far the tests have come in the device mode, for row 25: each worker
// publishes its records done (both phases) with one relaxed store per
// record; the main thread adds them up and draws the line.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace disktest {

// Test n's records done so far, writes and reads together.
std::atomic<std::uint32_t>& RecordsDone(int n);
// Their sum over the tests, and what it comes to when all are done.
std::uint32_t AllRecordsDone();
std::uint32_t AllRecords();
// Every count back to 0, for a new run.
void ClearProgress();

// What row 25 says of the device mode before any progress: also the start
// of the progress line. On a drive in memory it says that instead
// (report::kInMemoryText).
inline constexpr char kDeviceModeHint[] = "synchronous writes, cold reads";
const char* ModeHint();
// "synchronous writes, cold reads: 4,210 of 12,800 records, 6.2 s" into
// out (always ended).
void ProgressText(std::uint32_t done, std::uint32_t all, std::uint64_t elapsed_ns, char* out,
                  std::size_t size);

}  // namespace disktest
