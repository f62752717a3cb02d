// Appending the record: the report's way of opening (created if missing,
// locked against every other writer, never truncated), one line per run.
#include <algorithm>
#include <cstdio>
#include <string>

#include "os/drives.h"
#include "os/errors.h"
#include "report/line_end.h"
#include "report/record.h"
#include "report/report.h"

namespace report {

namespace {

using os::HFILE;
using os::ULONG;
using os::USHORT;

constexpr console::Text kLineEnd = console::MakeText("\n");

// A write's count is 16 bits.
constexpr std::size_t kPiece = 0x8000;

// Gives rc back unchanged, so that a caller can report and return in one statement. The path is
// shown as the caller gave it, not as PathName made it, and snprintf cuts the message to size.
USHORT Failed(USHORT rc, const char* path, char* why, std::size_t size) {
  std::snprintf(why, size, "%s: %s", path, os::ErrorReason(rc));
  return rc;
}

// DosWrite takes a 16-bit count, so a longer text goes in pieces of at most 0x8000 bytes: 70000
// bytes as 32768, 32768 and 4464. An empty text succeeds without a write.
USHORT WriteAll(HFILE h, const std::string& bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    USHORT count = static_cast<USHORT>(std::min(kPiece, bytes.size() - done));
    USHORT actual = 0;
    USHORT rc = os::DosWrite(h, bytes.data() + done, count, &actual);
    if (rc != os::NO_ERROR) return rc;
    // A short write may come with no error code; it is taken as a full disk, so that the caller
    // never counts it as success.
    if (actual != count) return os::ERROR_DISK_FULL;
    done += count;
  }
  return os::NO_ERROR;
}

}  // namespace

USHORT AppendRecord(const char* path, const RunRecord& run, char* why, std::size_t size) {
  char name[os::kPathNameSize];
  if (!os::PathName(path, name, sizeof name)) return Failed(os::ERROR_FILENAME_EXCED_RANGE, path, why, size);
  std::string line = RecordJson(run) + std::string(kLineEnd.bytes, kLineEnd.count);

  HFILE h = 0;
  USHORT action = 0;
  USHORT rc = os::DosOpen(name, &h, &action, 0, 0, kAppendFlags, kAppendMode, 0);
  if (rc != os::NO_ERROR) return Failed(rc, path, why, size);
  ULONG end = 0;
  // Must come before the record is written, or the record could be glued to a last line without
  // its end. When it fails, nothing of the record is written.
  rc = EndLastLine(h, kLineEnd, &end);
  if (rc == os::NO_ERROR) rc = WriteAll(h, line);
  if (rc != os::NO_ERROR) {
    // The message is made from the first failure; the result of the close that follows is dropped,
    // so it cannot replace that cause.
    Failed(rc, path, why, size);
    os::DosClose(h);
    return rc;
  }
  rc = os::DosClose(h);
  if (rc != os::NO_ERROR) return Failed(rc, path, why, size);
  return os::NO_ERROR;
}

}  // namespace report
