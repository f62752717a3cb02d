// Reading a record (--json, JSON Lines) back into history rows: one line,
// one run. A line that is not JSON, or not a record this program can read
// (no schema, a newer schema, the wrong types), is an unreadable row that
// names the line; the lines after it are read on. Bytes come in pieces of
// any size; only the line being read is held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "report/history_run.h"

namespace report {

// A line longer than this is not a record of this program.
inline constexpr std::size_t kLongestRecord = 1 << 20;

// The row a record line gives, appended to runs.rows. line: its number
// in the input, from 1.
void TakeRecordLine(HistoryRuns& runs, std::uint16_t input, std::uint32_t line, std::string_view text);

struct Batch;
struct Parsed;

struct RecordReader {
  RecordReader();
  ~RecordReader();
  HistoryRuns* runs = nullptr;
  std::uint16_t input = 0;
  std::uint32_t lines = 0;
  bool too_long = false;  // the line being read has passed kLongestRecord
  std::string line;
  // Parsing is the work: lines go in batches to as many threads, and come
  // back as rows in their order.
  unsigned workers = 0;
  std::unique_ptr<Batch> batch;
  std::deque<std::future<std::vector<Parsed>>> pending;
};

// Lines to a batch, about.
inline constexpr std::size_t kBatchBytes = 128 * 1024;

// workers: threads that parse at once, 0 to parse each line as it comes.
void BeginRecords(RecordReader& reader, HistoryRuns& runs, std::uint16_t input, unsigned workers = 0);
void FeedRecords(RecordReader& reader, const char* bytes, std::size_t count);
// The end of the input: the last line, even without its line end.
void EndRecords(RecordReader& reader);

// The date ("2026-12-22", a report's "3/5/91") and the time ("18:05:31")
// the table shows for a row.
std::string DateOf(const HistoryRuns& runs, const HistoryRun& row);
std::string TimeOf(const HistoryRuns& runs, const HistoryRun& row);
// A record row's start as the record wrote it ("2026-12-22T18:05:31+01:00").
std::string StartText(const HistoryRuns& runs, const HistoryRun& row);

// Whether bytes at the start of an input are a record's: its first byte
// that is not white space opens a JSON object. A report never starts so.
// Unknown (null) while only white space has come.
enum class InputKind : unsigned char { kUnknown, kReport, kRecord };
InputKind KindOf(const char* bytes, std::size_t count);

// Seconds since 1970 (UTC) of an ISO 8601 time with its offset
// ("2026-12-22T18:05:31+01:00", or "Z"); false when it is not one.
// The offset in minutes, and whether it was "Z", into the last two.
bool ParseIsoTime(std::string_view text, std::int64_t* seconds, int* offset_minutes = nullptr,
                  bool* utc = nullptr);

}  // namespace report
