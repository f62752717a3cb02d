// Appending the record: the report's way of opening (created if missing,
// locked against every other writer), one whole line per run; or the
// line written through to a stream.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "os/errors.h"
#include "report/file_write.h"
#include "report/line_end.h"
#include "report/record.h"
#include "report/report.h"

namespace report {

namespace {

using os::FileHandle;

constexpr console::Text kLineEnd = console::MakeText("\n");

constexpr auto kLockWait = std::chrono::seconds(10);
constexpr auto kLockRetry = std::chrono::milliseconds(20);

}  // namespace

std::uint16_t AppendRecord(const char* path, const RunRecord& run, char* why, std::size_t size) {
  os::OutputPlan plan;
  std::uint16_t rc = JudgeOutput(path, os::OutputUse::kAppend, &plan, why, size);
  return rc == os::kNoError ? AppendRecord(path, plan, run, why, size) : rc;
}

std::uint16_t AppendRecord(const char* path, const os::OutputPlan& plan, const RunRecord& run, char* why,
                           std::size_t size) {
  std::string line = RecordJson(run) + std::string(kLineEnd.bytes, kLineEnd.count);
  // A stream has no end to look at and no lock: the line goes through.
  if (plan.way != os::OutputWay::kAppend) return WriteByPlan(path, plan, line, why, size);

  // A record takes moments to write: another run holding the file is
  // waited for, a while, before the record is given up.
  const char* name = plan.path.c_str();
  FileHandle h = 0;
  std::uint16_t action = 0;
  std::uint16_t rc = os::DosOpen(name, &h, &action, 0, 0, kAppendFlags, kAppendMode, 0);
  for (auto waited = std::chrono::milliseconds(0); rc == os::ERROR_SHARING_VIOLATION && waited < kLockWait;
       waited += kLockRetry) {
    std::this_thread::sleep_for(kLockRetry);
    rc = os::DosOpen(name, &h, &action, 0, 0, kAppendFlags, kAppendMode, 0);
  }
  if (rc != os::kNoError) return FileFailed(rc, path, why, size);
  std::uint64_t end = 0;
  rc = EndLastLine(h, kLineEnd, &end);
  // All or nothing: what a failed write left of the line is cut off again,
  // still under the lock, so that no reader meets half a record. (Where
  // the line began is known only once the look at the end succeeded.)
  bool begun = rc == os::kNoError;
  if (begun) rc = WriteAll(h, line);
  if (rc != os::kNoError) {
    FileFailed(rc, path, why, size);
    if (begun) os::DosNewSize(h, end);
    os::DosClose(h);
    return rc;
  }
  rc = os::DosClose(h);
  if (rc != os::kNoError) return FileFailed(rc, path, why, size);
  return os::kNoError;
}

}  // namespace report
