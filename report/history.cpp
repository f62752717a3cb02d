#include "report/history.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <thread>

#include "os/drives.h"
#include "os/errors.h"
#include "os/handles.h"
#include "os/terminal_text.h"
#include "report/history_from_report.h"
#include "report/history_parse.h"
#include "report/history_print.h"
#include "report/history_record.h"

namespace report {

namespace {

using os::FileHandle;

constexpr std::uint16_t kReadShared = os::OPEN_ACCESS_READONLY | os::OPEN_SHARE_DENYWRITE;
constexpr std::uint16_t kReadUnlocked = os::OPEN_ACCESS_READONLY | os::OPEN_SHARE_DENYNONE;
constexpr std::uint16_t kChunk = 32768;
constexpr FileHandle kStandardInputHandle = 0;
// White space before an input's first other byte, kept until its kind is
// known; beyond this much it is a report's (blank lines between reports).
constexpr std::size_t kLongestLead = 65536;
constexpr unsigned kMostWorkers = 12;

void SayError(std::FILE* err, const char* path, const char* why) {
  std::fprintf(err, "vorla: %s: %s\n", os::TerminalSafe(path).c_str(), os::TerminalSafe(why).c_str());
}

// One input being read: its kind, decided by its first bytes, and the
// reader of that kind.
struct Input {
  HistoryRuns* runs;
  std::uint16_t index;
  InputKind kind = InputKind::kUnknown;
  std::string lead;
  ReportReader report;
  RecordReader record;
  std::size_t last_report = SIZE_MAX;  // the row of the input's last report
  bool last_open = false;              // that report may still be written to
  const RowStream* stream = nullptr;   // rows handed on as they are read
  std::size_t handed = 0;              // rows handed on so far
};

// The rows read so far handed on, but for the last report and what
// follows it, which may yet turn out to be in progress; all of them at the
// end.
void HandOn(Input& in, bool all) {
  if (!in.stream) return;
  std::deque<HistoryRun>& rows = in.runs->rows;
  std::size_t upto = all || in.last_report == SIZE_MAX ? rows.size() : in.last_report;
  if (upto == 0) return;
  for (std::size_t i = 0; i < upto; ++i) in.stream->take(*in.runs, rows[i], in.stream->context);
  rows.erase(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(upto));
  if (in.last_report != SIZE_MAX) in.last_report = all ? SIZE_MAX : in.last_report - upto;
  in.handed += upto;
  in.runs->ForgetTexts();
}

// Threads that parse a record's lines at once.
unsigned Workers() {
  unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : n < kMostWorkers ? n : kMostWorkers;
}

void TakeReport(const HistoryRow& row, void* context) {
  auto& in = *static_cast<Input*>(context);
  AddReportRow(*in.runs, row, in.index);
  if (row.unread) return;
  in.last_report = in.runs->rows.size() - 1;
  in.last_open = !row.cut && (!row.damaged || row.fault_at_end);
}

void Begin(Input& in, InputKind kind) {
  in.kind = kind;
  if (kind == InputKind::kRecord) BeginRecords(in.record, *in.runs, in.index, Workers());
  else BeginReading(in.report, TakeReport, &in);
}

void Pass(Input& in, const char* bytes, std::size_t count) {
  if (in.kind == InputKind::kRecord) FeedRecords(in.record, bytes, count);
  else FeedReader(in.report, bytes, count);
}

void Feed(Input& in, const char* bytes, std::size_t count) {
  if (in.kind == InputKind::kUnknown) {
    InputKind kind = KindOf(bytes, count);
    if (kind == InputKind::kUnknown && in.lead.size() + count <= kLongestLead) {
      in.lead.append(bytes, count);
      return;
    }
    Begin(in, kind == InputKind::kUnknown ? InputKind::kReport : kind);
    Pass(in, in.lead.data(), in.lead.size());
    in.lead.clear();
  }
  Pass(in, bytes, count);
}

void End(Input& in) {
  if (in.kind == InputKind::kUnknown) return;  // nothing but white space: no rows
  if (in.kind == InputKind::kRecord) EndRecords(in.record);
  else EndReading(in.report);
}

std::uint16_t ReadAll(FileHandle h, Input& in) {
  std::unique_ptr<char[]> chunk(new char[kChunk]);
  for (;;) {
    std::uint16_t got = 0;
    if (std::uint16_t rc = os::DosRead(h, chunk.get(), kChunk, &got)) return rc;
    if (got == 0) break;
    Feed(in, chunk.get(), got);
    HandOn(in, false);
  }
  End(in);
  return os::kNoError;
}

// Opens an input: the report file held by a run is read anyway (the
// run's report is then its last one, still being written). False, said
// on err, when it cannot be read.
bool Open(const char* path, bool named, FileHandle* h, bool* held, std::FILE* err) {
  *held = false;
  if (std::strcmp(path, kStandardInput) == 0) {
    *h = kStandardInputHandle;
    return true;
  }
  char name[os::kPathNameSize];
  if (!os::PathName(path, name, sizeof name)) {
    SayError(err, path, os::ErrorText(os::ERROR_FILENAME_EXCED_RANGE));
    return false;
  }
  std::uint16_t action = 0;
  std::uint16_t rc = os::DosOpen(name, h, &action, 0, 0, os::FILE_OPEN, kReadShared, 0);
  if (rc == os::ERROR_SHARING_VIOLATION) {
    *held = true;
    rc = os::DosOpen(name, h, &action, 0, 0, os::FILE_OPEN, kReadUnlocked, 0);
  }
  if (rc != os::kNoError) {
    SayError(err, path, os::ErrorReason(rc));
    return false;
  }
  // Opened without waiting; a FIFO or a device in the report file's place
  // is not read unless named.
  std::uint16_t type = 0, attribute = 0;
  rc = os::DosQHandType(*h, &type, &attribute);
  const char* why = rc != os::kNoError ? os::ErrorReason(rc) : nullptr;
  if (!why && type != os::HANDTYPE_FILE) {
    if (!named) why = "not a regular file (name it to read it as a stream)";
    else if (!os::ReadWaiting(*h)) why = os::ErrorReason(os::ErrorFromErrno(errno));
  }
  if (why) {
    os::DosClose(*h);
    SayError(err, path, why);
    return false;
  }
  return true;
}

// The order of the listing: the inputs merged by start time, each in its
// own order (the order its runs were written in, whatever their clocks
// said). A row without a start (lines that are no run, a report whose
// date is damaged) goes with the row before it.
void Order(HistoryRuns& runs) {
  struct Head {
    std::size_t at, end;  // the input's rows not yet taken
  };
  std::vector<std::int64_t> keys(runs.rows.size());
  std::vector<Head> heads;
  std::int64_t last = INT64_MIN;
  for (std::size_t i = 0; i < runs.rows.size(); ++i) {
    const HistoryRun& r = runs.rows[i];
    if (i == 0 || r.input != runs.rows[i - 1].input) {
      last = INT64_MIN;
      heads.push_back({i, i});
    }
    if (r.has_start) last = r.start_seconds;
    keys[i] = last;
    heads.back().end = i + 1;
  }
  if (heads.size() < 2) return;
  std::deque<HistoryRun> merged;
  for (;;) {
    Head* next = nullptr;
    for (Head& h : heads)
      if (h.at < h.end && (!next || keys[h.at] < keys[next->at])) next = &h;
    if (!next) break;
    merged.push_back(runs.rows[next->at++]);
  }
  runs.rows.swap(merged);
}

}  // namespace

int ReadHistory(const HistoryInputs& inputs, HistoryRuns& runs, std::FILE* err, const RowStream* stream) {
  std::vector<const char*> paths = inputs.paths;
  if (paths.empty()) paths.push_back(nullptr);
  bool failed = false;
  std::size_t read = 0;  // rows, those handed on included
  for (const char* given : paths) {
    bool named = given != nullptr;
    const char* path = named ? given : inputs.report_file;
    auto index = static_cast<std::uint16_t>(runs.inputs.size());
    runs.inputs.emplace_back(path);
    FileHandle h = 0;
    bool held = false;
    if (!Open(path, named, &h, &held, err)) {
      failed = true;
      continue;
    }
    auto in = std::make_unique<Input>();
    in->runs = &runs;
    in->index = index;
    in->stream = paths.size() == 1 ? stream : nullptr;
    std::size_t before = runs.rows.size();
    std::uint16_t rc = ReadAll(h, *in);
    if (h != kStandardInputHandle) os::DosClose(h);
    if (rc != os::kNoError) {
      SayError(err, path, os::ErrorReason(rc));
      failed = true;
    }
    if (held && in->last_open && in->last_report != SIZE_MAX)
      runs.rows[in->last_report].state = RunState::kInProgress;
    HandOn(*in, true);
    read += in->handed + runs.rows.size() - before;
  }
  Order(runs);
  if (stream) {
    for (const HistoryRun& row : runs.rows) stream->take(runs, row, stream->context);
    runs.rows.clear();
    runs.ForgetTexts();
  }
  return failed && read == 0 ? 1 : 0;
}

namespace {

// The CSV goes out row by row as the rows are read; its header with the
// first, or at the end when there is none but the inputs could be read.
struct CsvStream {
  std::FILE* out;
  bool header = false;
  std::uint32_t number = 0;  // of the runs
  std::size_t rows = 0;
};

void TakeCsvRow(const HistoryRuns& runs, const HistoryRun& row, void* context) {
  auto& csv = *static_cast<CsvStream*>(context);
  if (!csv.header) PrintHistoryCsvHeader(csv.out);
  csv.header = true;
  ++csv.rows;
  if (IsRun(row.state)) ++csv.number;
  PrintHistoryCsvRow(runs, row, csv.number, csv.out);
}

}  // namespace

int PrintHistory(const HistoryOptions& options, std::FILE* out, std::FILE* err) {
  HistoryRuns runs;
  int code = 0;
  std::size_t rows = 0;
  if (options.csv) {
    CsvStream csv{out};
    RowStream stream{TakeCsvRow, &csv};
    code = ReadHistory(options.inputs, runs, err, &stream);
    if (code == 0 && !csv.header) PrintHistoryCsvHeader(out);
    rows = csv.rows;
  } else {
    code = ReadHistory(options.inputs, runs, err);
    if (!runs.rows.empty()) PrintHistoryTable(runs, {options.width, options.bars, options.per_test}, out);
    rows = runs.rows.size();
  }
  std::fflush(out);
  if (rows == 0 && code == 0) {
    const std::vector<const char*>& paths = options.inputs.paths;
    const char* path = paths.size() > 1             ? "--history"
                       : !paths.empty() && paths[0] ? paths[0]
                                                    : options.inputs.report_file;
    SayError(err, path, "no runs");
  }
  return code;
}

}  // namespace report
