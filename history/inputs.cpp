#include "history/inputs.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "history/lines.h"
#include "history/record_reader.h"
#include "history/report_reader.h"
#include "os/drives.h"
#include "os/errors.h"
#include "os/handles.h"
#include "os/terminal_text.h"

namespace history {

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

// Threads that parse a record's lines at once.
unsigned Workers() {
  unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : n < kMostWorkers ? n : kMostWorkers;
}

// One input being read: its kind, decided by its first bytes, then its
// lines and the reader of that kind.
class Input {
 public:
  Input(Pool& pool, RunSink& sink, std::uint16_t index, bool held)
      : pool_(pool), sink_(sink), index_(index), held_(held) {}

  void Feed(const char* bytes, std::size_t count) {
    if (!source_) {
      InputKind kind = KindOf(bytes, count);
      if (kind == InputKind::kUnknown && lead_.size() + count <= kLongestLead) {
        lead_.append(bytes, count);
        return;
      }
      Begin(kind == InputKind::kUnknown ? InputKind::kReport : kind);
      lines_->Feed(lead_.data(), lead_.size(), *source_);
      lead_.clear();
    }
    lines_->Feed(bytes, count, *source_);
  }

  void End() {
    if (!source_) return;  // nothing but white space: no runs
    lines_->End(*source_);
    source_->End();
  }

  bool Holding() const { return source_ && source_->Holding(); }

 private:
  void Begin(InputKind kind) {
    if (kind == InputKind::kRecord) {
      lines_.emplace(kLongestRecord);
      source_ = std::make_unique<RecordReader>(pool_, sink_, index_, Workers());
    } else {
      lines_.emplace(kLongestReportLine);
      source_ = std::make_unique<ReportReader>(pool_, sink_, index_, held_);
    }
  }

  Pool& pool_;
  RunSink& sink_;
  std::uint16_t index_;
  bool held_;
  std::string lead_;
  std::optional<LineReader> lines_;
  std::unique_ptr<RowSource> source_;
};

// Counts the runs on their way.
class Counted : public RunSink {
 public:
  explicit Counted(RunSink& sink) : sink_(sink) {}
  void Take(const Run& run) override {
    ++count;
    sink_.Take(run);
  }
  bool Keeps() const override { return sink_.Keeps(); }
  std::size_t count = 0;

 private:
  RunSink& sink_;
};

// Reads the input to its end (or to a failed read); the texts no run
// holds any longer are forgotten as it goes, unless sink keeps them.
std::uint16_t ReadAll(FileHandle h, Input& in, Pool& pool, const RunSink& sink) {
  std::unique_ptr<char[]> chunk(new char[kChunk]);
  for (;;) {
    std::uint16_t got = 0;
    if (std::uint16_t rc = os::DosRead(h, chunk.get(), kChunk, &got)) {
      in.End();  // the runs read so far
      return rc;
    }
    if (got == 0) break;
    in.Feed(chunk.get(), got);
    if (!sink.Keeps() && !in.Holding()) pool.Forget();
  }
  in.End();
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

// The inputs' runs into sink by start time, each input in its own order:
// a run without a start (lines that are no run, a report whose date is
// damaged) goes with the run before it.
void MergeByStart(std::vector<KeptRuns>& inputs, RunSink& sink) {
  struct Head {
    const std::deque<Run>* runs;
    std::size_t at;
    std::int64_t last;  // the start of the input's last run taken that had one
    std::int64_t Key() const {
      const Run& r = (*runs)[at];
      return r.has_start ? r.start_seconds : last;
    }
  };
  std::vector<Head> heads;
  for (const KeptRuns& in : inputs) heads.push_back({&in.runs, 0, INT64_MIN});
  for (;;) {
    Head* next = nullptr;
    for (Head& h : heads)
      if (h.at < h.runs->size() && (!next || h.Key() < next->Key())) next = &h;
    if (!next) break;
    next->last = next->Key();
    sink.Take((*next->runs)[next->at++]);
  }
}

}  // namespace

void SayError(std::FILE* err, const char* what, const char* why) {
  std::fprintf(err, "vorla: %s: %s\n", os::TerminalSafe(what).c_str(), os::TerminalSafe(why).c_str());
}

InputKind KindOf(const char* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    char c = bytes[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    return c == '{' ? InputKind::kRecord : InputKind::kReport;
  }
  return InputKind::kUnknown;
}

int ReadInputs(const Inputs& inputs, Pool& pool, RunSink& sink, std::FILE* err, std::size_t* runs) {
  std::vector<const char*> paths = inputs.paths;
  if (paths.empty()) paths.push_back(nullptr);
  bool failed = false;
  Counted counted(sink);
  // Several inputs are kept each in its own list until the merge.
  std::vector<KeptRuns> lists(paths.size() > 1 ? paths.size() : 0);
  for (std::size_t i = 0; i < paths.size(); ++i) {
    bool named = paths[i] != nullptr;
    const char* path = named ? paths[i] : inputs.report_file;
    auto index = static_cast<std::uint16_t>(pool.inputs.size());
    pool.inputs.emplace_back(path);
    FileHandle h = 0;
    bool held = false;
    if (!Open(path, named, &h, &held, err)) {
      failed = true;
      continue;
    }
    RunSink& to = lists.empty() ? static_cast<RunSink&>(counted) : lists[i];
    std::uint16_t rc = os::kNoError;
    {
      Input in(pool, to, index, held);
      rc = ReadAll(h, in, pool, to);
    }
    if (h != kStandardInputHandle) os::DosClose(h);
    if (rc != os::kNoError) {
      SayError(err, path, os::ErrorReason(rc));
      failed = true;
    }
  }
  if (!lists.empty()) MergeByStart(lists, counted);
  if (runs) *runs = counted.count;
  return failed && counted.count == 0 ? 1 : 0;
}

}  // namespace history
