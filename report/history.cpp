#include "report/history.h"

#include <cstdint>
#include <cstring>

#include "os/drives.h"
#include "os/errors.h"
#include "os/terminal_text.h"
#include "report/history_parse.h"
#include "report/history_print.h"

namespace report {

namespace {

using os::FileHandle;

constexpr std::uint16_t kReadShared = os::OPEN_ACCESS_READONLY | os::OPEN_SHARE_DENYWRITE;
constexpr std::uint16_t kReadUnlocked = os::OPEN_ACCESS_READONLY | os::OPEN_SHARE_DENYNONE;
constexpr std::uint16_t kChunk = 32768;
constexpr char kNoReports[] = "no reports";

void SayError(std::FILE* err, const char* path, const char* why) {
  std::fprintf(err, "vorla: %s: %s\n", os::TerminalSafe(path).c_str(), os::TerminalSafe(why).c_str());
}

// Reads from the current position to the end, or up to limit bytes, into
// the parser; the bytes read into *count.
std::uint16_t FeedFromFile(FileHandle h, ReportReader& parse, std::uint64_t limit, std::uint64_t* count) {
  char chunk[kChunk];
  *count = 0;
  while (*count < limit) {
    std::uint64_t left = limit - *count;
    std::uint16_t want = left < kChunk ? static_cast<std::uint16_t>(left) : kChunk;
    std::uint16_t got = 0;
    if (std::uint16_t rc = os::DosRead(h, chunk, want, &got)) return rc;
    if (got == 0) break;
    *count += got;
    FeedReader(parse, chunk, got);
  }
  EndReading(parse);
  return os::kNoError;
}

// Opens the file to read, or says why not on err.
bool OpenHistory(const char* path, FileHandle* h, std::FILE* err) {
  char name[os::kPathNameSize];
  if (!os::PathName(path, name, sizeof name)) {
    SayError(err, path, os::ErrorText(os::ERROR_FILENAME_EXCED_RANGE));
    return false;
  }
  // A run in progress holds the file exclusively: read it anyway, its
  // report is then the last one and unfinished.
  std::uint16_t action = 0;
  std::uint16_t rc = os::DosOpen(name, h, &action, 0, 0, os::FILE_OPEN, kReadShared, 0);
  if (rc == os::ERROR_SHARING_VIOLATION)
    rc = os::DosOpen(name, h, &action, 0, 0, os::FILE_OPEN, kReadUnlocked, 0);
  if (rc != os::kNoError) {
    SayError(err, path, os::ErrorReason(rc));
    return false;
  }
  return true;
}

}  // namespace

int PrintHistory(const HistoryOptions& options, std::FILE* out, std::FILE* err) {
  FileHandle h = 0;
  if (!OpenHistory(options.path, &h, err)) return 1;
  std::uint16_t rc = os::kNoError;

  ReportReader parse;
  HistoryPrinter print;
  BeginPrinting(print, out, options.csv, options.bars);
  // The bars need the slowest run before the first row: a pass that only
  // looks, then the printing pass over the same bytes, however the file
  // has grown meanwhile.
  std::uint64_t limit = UINT64_MAX;
  if (print.bars) {
    BeginReading(parse, FindSlowest, &print);
    rc = FeedFromFile(h, parse, limit, &limit);
    std::uint64_t at = 0;
    if (rc == os::kNoError) rc = os::DosChgFilePtr(h, 0, os::FILE_BEGIN, &at);
  }
  if (rc == os::kNoError) {
    std::uint64_t count = 0;
    BeginReading(parse, PrintRow, &print);
    rc = FeedFromFile(h, parse, limit, &count);
  }
  const char* why = rc != os::kNoError ? os::ErrorReason(rc) : nullptr;
  os::DosClose(h);
  EndPrinting(print);
  if (why) {
    SayError(err, options.path, why);
    return 1;
  }
  if (print.rows == 0) SayError(err, options.path, kNoReports);
  return 0;
}

int ReadHistory(const char* path, RowSink sink, void* context, std::FILE* err) {
  FileHandle h = 0;
  if (!OpenHistory(path, &h, err)) return 1;
  ReportReader parse;
  BeginReading(parse, sink, context);
  std::uint64_t count = 0;
  std::uint16_t rc = FeedFromFile(h, parse, UINT64_MAX, &count);
  os::DosClose(h);
  if (rc != os::kNoError) {
    SayError(err, path, os::ErrorReason(rc));
    return 1;
  }
  if (parse.reports == 0) SayError(err, path, kNoReports);
  return 0;
}

}  // namespace report
