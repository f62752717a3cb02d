#include "report/line_end.h"

#include <cstring>

namespace report {

using os::ULONG;
using os::USHORT;

namespace {

// The longest line end looked for.
constexpr unsigned kLongestEnd = 2;

// Whether the last line lacks its end. A file the step back fails on is
// shorter than the end: empty, or open when it holds anything.
USHORT LastLineOpen(os::HFILE file, console::Text end, bool* open) {
  *open = false;
  ULONG at = 0;
  USHORT back = os::DosChgFilePtr(file, -static_cast<os::LONG>(end.count), os::FILE_END, &at);
  if (back != os::NO_ERROR) {
    USHORT rc = os::DosChgFilePtr(file, 0, os::FILE_END, &at);
    if (rc != os::NO_ERROR) return rc;
    if (at >= end.count) return back;
    *open = at != 0;
    return os::NO_ERROR;
  }
  char last[kLongestEnd];
  USHORT actual = 0;
  USHORT rc = os::DosRead(file, last, end.count, &actual);
  if (rc != os::NO_ERROR) return rc;
  // The step back found that many bytes: fewer read is no answer, and
  // taking it for an ended line would glue the next line to the last.
  if (actual != end.count) return os::ERROR_READ_FAULT;
  *open = std::memcmp(last, end.bytes, end.count) != 0;
  return os::NO_ERROR;
}

}  // namespace

USHORT EndLastLine(os::HFILE file, console::Text end, ULONG* size) {
  if (end.count == 0 || end.count > kLongestEnd) return os::ERROR_INVALID_PARAMETER;
  bool open = false;
  USHORT looked = LastLineOpen(file, end, &open);
  USHORT rc = os::DosChgFilePtr(file, 0, os::FILE_END, size);
  if (rc != os::NO_ERROR) return rc;
  if (looked != os::NO_ERROR) return looked;
  if (!open) return os::NO_ERROR;
  USHORT actual = 0;
  rc = os::DosWrite(file, end.bytes, end.count, &actual);
  *size += actual;
  if (rc != os::NO_ERROR) return rc;
  return actual == end.count ? os::NO_ERROR : os::ERROR_DISK_FULL;
}

}  // namespace report
