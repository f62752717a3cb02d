#include "disktest/worker.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "console/fstat.h"
#include "console/output.h"
#include "disktest/latency.h"
#include "disktest/progress.h"
#include "disktest/status.h"
#include "disktest/tdata.h"
#include "os/direct_files.h"
#include "os/scratch.h"
#include "os/thread_io.h"

namespace disktest {

const os::GINFOSEG* info_segment = nullptr;

namespace {

constexpr std::uint16_t kReplace = os::FILE_CREATE | os::FILE_TRUNCATE;                         // 0x12
constexpr std::uint16_t kExclusive = os::OPEN_ACCESS_READWRITE | os::OPEN_SHARE_DENYREADWRITE;  // 0x12
constexpr std::uint16_t kExisting = os::FILE_OPEN;                                              // 0x01
constexpr std::uint16_t kReadOnly = os::OPEN_ACCESS_READONLY | os::OPEN_SHARE_DENYWRITE;        // 0x20

// Each worker converts its times in a buffer of its own.
console::DigitBuffer time_digits[kTestCount];

// The code of a tested step goes to FSTAT; true when it failed. A word
// that already holds the code is left as it is: five workers storing the
// same 0 on every call would pass its cache line to and fro for nothing.
inline bool StepFailed(std::uint16_t rc) {
  if (console::FSTAT.load(std::memory_order_relaxed) != rc) {
    console::FSTAT.store(rc, std::memory_order_relaxed);
  }
  return rc != os::kNoError;
}

// One time in red: colour, cursor and digits in one write, as one unit on
// the screen.
void ShowTime(std::uint32_t time, std::uint16_t position, console::DigitBuffer& dbuf) {
  constexpr std::uint16_t kWidth = 6;
  console::CVTRJ(time, kWidth, dbuf);
  const console::CursorBytes cursor = console::CursorSequence(position);
  char update[console::MSG07A.count + cursor.size() + kWidth];
  std::memcpy(update, console::MSG07A.bytes, console::MSG07A.count);
  std::memcpy(update + console::MSG07A.count, cursor.data(), cursor.size());
  std::memcpy(update + console::MSG07A.count + cursor.size(), dbuf, kWidth);
  std::lock_guard<std::mutex> hold(console::screen_lock);
  console::SENDIT(update, sizeof update);
}

// One record's call: through the backend, or made here when the
// backend's files are the system's own (the same result, without the
// calls in between).
template <bool kRead, bool kDirect>
inline std::uint16_t Transfer(os::FileHandle h, unsigned char* buffer, std::uint16_t size,
                              std::uint16_t* moved) {
  if constexpr (kRead)
    return kDirect ? os::DirectRead(h, buffer, size, moved) : os::DosRead(h, buffer, size, moved);
  else return kDirect ? os::DirectWrite(h, buffer, size, moved) : os::DosWrite(h, buffer, size, moved);
}

// How one phase's records ended: all moved, or the record that failed
// (its code, or a short count with kNoError).
struct RecordsEnd {
  std::uint16_t rc = os::kNoError;
  std::uint16_t at = 0;     // the records done before it
  std::uint16_t moved = 0;  // what the last call moved
};

// The records of a phase, one call each, tested at once; nothing else
// between the calls in the cached mode. Timed (the device mode), one
// reading of the clock ends each record and begins the next: *last is the
// reading that ends the phase's open on the way in, and the one that ends
// its last record on the way out, so that none is inside a call. Each
// time goes to the phase's histogram, the first one also on its own, and
// the records done so far are published for the progress line with one
// relaxed store.
template <bool kRead, bool kDirect, bool kTimed>
RecordsEnd Records(int n, os::FileHandle h, [[maybe_unused]] std::uint64_t* last) {
  const TestSetup& t = kTests[n];
  unsigned char* const buffer = t.buffer;
  const std::uint16_t size = t.record_size, count = t.record_count;
  RecordsEnd end;
  [[maybe_unused]] LatencyHistogram& latency = PhaseLatency(n, kRead);
  [[maybe_unused]] PhaseTimes& times = PhaseTimesOf(n, kRead);
  [[maybe_unused]] std::atomic<std::uint32_t>& done = RecordsDone(n);
  [[maybe_unused]] const std::uint32_t before = kRead ? count : 0;
  [[maybe_unused]] const os::GINFOSEG* g = info_segment;
  for (std::uint16_t i = 0; i < count; ++i) {
    std::uint16_t rc = Transfer<kRead, kDirect>(h, buffer, size, &end.moved);
    if (rc != os::kNoError || end.moved != size) [[unlikely]] {
      end.rc = rc;
      end.at = i;
      return end;
    }
    if constexpr (kTimed) {
      std::uint64_t now;
      g->msecs(&now);
      latency.Add(now - *last);
      if (i == 0) [[unlikely]]
        times.first_ns = now - *last;
      *last = now;
      done.store(before + i + 1u, std::memory_order_relaxed);
    }
  }
  end.at = count;
  return end;
}

// The device mode's reading of the clock that ends a phase's open and
// begins its first record.
std::uint64_t OpenEnded(int n, bool read, std::uint64_t start_ns) {
  std::uint64_t now;
  info_segment->msecs(&now);
  PhaseTimesOf(n, read).open_ns = now - start_ns;
  return now;
}

using RecordsLoop = RecordsEnd (*)(int n, os::FileHandle h, std::uint64_t* last);

// The loop for a phase, chosen before its stamp.
RecordsLoop ChooseLoop(bool read, bool direct, bool timed) {
  static constexpr RecordsLoop kLoops[2][2][2] = {
      {{Records<false, false, false>, Records<false, false, true>},
       {Records<false, true, false>, Records<false, true, true>}},
      {{Records<true, false, false>, Records<true, false, true>},
       {Records<true, true, false>, Records<true, true, true>}},
  };
  return kLoops[read][direct][timed];
}

// A failed step ends the test; the file it made goes (the failure line
// still names it), its handle first when it is open. A file found in its
// place that is not the one it made is left alone.
void EndFailedTest(int n, Step step, std::uint16_t rc, bool open, const char* why = nullptr,
                   bool ours = true) {
  TDATA& d = test_data[n];
  RecordFailure(n, step, rc, why);
  if (open) os::DosClose(d.HAN);
  if (ours) os::DosDelete(d.FNM, 0);
  PublishFailure(n);
}

// A read or a write that moved less than its record (the file ended early,
// or a write said to succeed took less): the test fails rather than rate
// what was not moved.
void ShortTransfer(int n, Step step, const RecordsEnd& end) {
  const TestSetup& t = kTests[n];
  unsigned long done = static_cast<unsigned long>(end.at) * t.record_size + end.moved;
  unsigned long all = static_cast<unsigned long>(t.record_size) * t.record_count;
  char why[80];
  if (step == Step::kRead) std::snprintf(why, sizeof why, "file ended after %lu of %lu bytes", done, all);
  else std::snprintf(why, sizeof why, "only %lu of %lu bytes written", done, all);
  EndFailedTest(n, step, step == Step::kRead ? os::ERROR_READ_FAULT : os::ERROR_WRITE_FAULT, true, why);
}

// The records' end as a step: the code of their last call goes to FSTAT
// (once, not after every call), and a failure or a short count ends the
// test. True when the test goes on.
bool RecordsFinished(int n, Step step, const RecordsEnd& end) {
  if (StepFailed(end.rc)) {
    EndFailedTest(n, step, end.rc, true);
    return false;
  }
  if (end.at != kTests[n].record_count) {
    ShortTransfer(n, step, end);
    return false;
  }
  return true;
}

// In the device mode the read phase starts from the device: the file's
// data written out and its cached pages dropped, outside both phases.
// Its open by name is also checked to lead to the file the write phase
// made (device and inode), so that another file put there is neither
// flushed nor deleted; *foreign says so. The read phase's own open is
// checked again (RunTest): a file may be swapped in between.
std::uint16_t FlushToDevice(TDATA& d, std::uint16_t mode, bool* foreign) {
  *foreign = false;
  std::uint16_t rc = os::DosOpen(d.FNM, &d.HAN, &d.STS, 0, 0, kExisting, mode, 0);
  if (rc != os::kNoError) return rc;
  if ((rc = os::ScratchCheck(d.FNM, d.HAN)) != os::kNoError) {
    *foreign = true;  // still open: the failure is recorded before the close
    return rc;
  }
  rc = os::DosResetBuffer(d.HAN);
  std::uint16_t closed = os::DosClose(d.HAN);
  return rc != os::kNoError ? rc : closed;
}

// Between the stamps of a phase only its measured calls are made, each
// tested at once (and in the device mode a reading of the clock after
// the open and after each record); everything else (the mode, the loop,
// what a failure costs) is decided before or after. The thread ends by
// returning once its bit is published, not by DosExit: from then on the
// main thread may end the run, and the worker must touch nothing of it
// any more.
void RunTest(int n) {
  const TestSetup& t = kTests[n];
  TDATA& d = test_data[n];
  const os::GINFOSEG* g = info_segment;
  const std::uint16_t through = device_mode ? os::OPEN_FLAGS_WRITE_THROUGH : 0;
  const std::uint16_t wmode = kExclusive | through;
  const std::uint16_t rmode = kReadOnly | through;
  const bool direct = os::PlainFiles();
  const RecordsLoop writes = ChooseLoop(false, direct, device_mode);
  const RecordsLoop reads = ChooseLoop(true, direct, device_mode);
  std::uint16_t rc;

  // An earlier file of the name is removed inside the create step (the
  // open removes it, makes the file new and keeps its identity), not
  // before the stamp: the common case, no earlier file, costs the create
  // its one call as before, and a removal before the stamp would still
  // leave the create to find a file planted after it.
  d.T0 = g->msecs(&d.t0_ns);
  rc = os::DosOpen(d.FNM, &d.HAN, &d.STS, t.initial_size, 0, kReplace, wmode, 0);
  if (StepFailed(rc)) return FailTest(n, Step::kCreate, rc);
  std::uint64_t last = device_mode ? OpenEnded(n, false, d.t0_ns) : d.t0_ns;
  if (!RecordsFinished(n, Step::kWrite, writes(n, d.HAN, &last))) return;
  rc = os::DosClose(d.HAN);
  if (StepFailed(rc)) return EndFailedTest(n, Step::kWriteClose, rc, false);
  d.T1 = g->msecs(&d.t1_ns);
  if (device_mode) PhaseTimesOf(n, false).close_ns = d.t1_ns - last;
  ShowTime(d.T1 - d.T0, t.write_position, time_digits[n]);

  // What this thread had the device deliver is counted before the read
  // phase's start stamp and after its end stamp.
  bool foreign = false;
  std::uint64_t fetched = 0;
  bool counted = false;
  if (device_mode) {
    if (StepFailed(rc = FlushToDevice(d, rmode, &foreign)))
      return EndFailedTest(n, Step::kFlush, rc, foreign, nullptr, !foreign);
    counted = os::ThreadDeviceReads(&fetched) == os::kNoError;
  }

  d.T2 = g->msecs(&d.t2_ns);
  rc = os::DosOpen(d.FNM, &d.HAN, &d.STS, 0, 0, kExisting, rmode, 0);
  if (StepFailed(rc)) return EndFailedTest(n, Step::kOpen, rc, false);
  last = d.t2_ns;
  if (device_mode) {
    // The file opened must be the one the write phase wrote, or the reads
    // would time another: checked between the open's end and the first
    // record, and the phase's start moved on by the check's time, so that
    // the phase is its open, its records and its close and delete alone.
    std::uint64_t opened = OpenEnded(n, true, d.t2_ns);
    if (StepFailed(rc = os::ScratchCheck(d.FNM, d.HAN)))
      return EndFailedTest(n, Step::kOpen, rc, true, nullptr, false);
    g->msecs(&last);
    d.t2_ns += last - opened;
    d.T2 = os::MsecsOfNanos(d.t2_ns);
  }
  if (!RecordsFinished(n, Step::kRead, reads(n, d.HAN, &last))) return;
  rc = os::DosClose(d.HAN);
  if (StepFailed(rc)) return EndFailedTest(n, Step::kReadClose, rc, false);
  std::uint16_t deleted = os::DosDelete(d.FNM, 0);
  d.T3 = g->msecs(&d.t3_ns);
  if (device_mode) {
    PhaseTimesOf(n, true).close_ns = d.t3_ns - last;
    std::uint64_t now_fetched = 0;
    if (counted && os::ThreadDeviceReads(&now_fetched) == os::kNoError && now_fetched >= fetched)
      DeviceReadsOf(n) = {true, now_fetched - fetched};
  }
  if (deleted != os::kNoError) TestFileNotDeleted(n, deleted);
  ShowTime(d.T3 - d.T2, t.read_position, time_digits[n]);

  FLAGA.fetch_and(static_cast<std::uint16_t>(~t.bit), std::memory_order_release);
  WorkerEnded();
}

template <int N>
void Worker() {
  RunTest(N);
}

}  // namespace

void (*const kWorkers[kTestCount])() = {Worker<0>, Worker<1>, Worker<2>, Worker<3>, Worker<4>};

}  // namespace disktest
