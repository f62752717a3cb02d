#include "report/line_end.h"

#include <cstring>

namespace report {

namespace {

// The longest line end looked for.
constexpr unsigned kLongestEnd = 2;

// Whether the last line lacks its end. A file the step back fails on is
// shorter than the end: empty, or open when it holds anything.
std::uint16_t LastLineOpen(os::FileHandle file, console::Text end, bool* open) {
  *open = false;
  std::uint64_t at = 0;
  std::uint16_t back = os::DosChgFilePtr(file, -static_cast<std::int32_t>(end.count), os::FILE_END, &at);
  if (back != os::kNoError) {
    std::uint16_t rc = os::DosChgFilePtr(file, 0, os::FILE_END, &at);
    if (rc != os::kNoError) return rc;
    if (at >= end.count) return back;
    *open = at != 0;
    return os::kNoError;
  }
  char last[kLongestEnd];
  std::uint16_t actual = 0;
  std::uint16_t rc = os::DosRead(file, last, end.count, &actual);
  if (rc != os::kNoError) return rc;
  // The step back found that many bytes: fewer read is no answer, and
  // taking it for an ended line would glue the next line to the last.
  if (actual != end.count) return os::ERROR_READ_FAULT;
  *open = std::memcmp(last, end.bytes, end.count) != 0;
  return os::kNoError;
}

}  // namespace

std::uint16_t EndLastLine(os::FileHandle file, console::Text end, std::uint64_t* size) {
  if (end.count == 0 || end.count > kLongestEnd) return os::ERROR_INVALID_PARAMETER;
  bool open = false;
  std::uint16_t looked = LastLineOpen(file, end, &open);
  std::uint16_t rc = os::DosChgFilePtr(file, 0, os::FILE_END, size);
  if (rc != os::kNoError) return rc;
  if (looked != os::kNoError) return looked;
  if (!open) return os::kNoError;
  std::uint16_t actual = 0;
  rc = os::DosWrite(file, end.bytes, end.count, &actual);
  *size += actual;
  if (rc != os::kNoError) return rc;
  return actual == end.count ? os::kNoError : os::ERROR_DISK_FULL;
}

}  // namespace report
