#include "history/inputs.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string_view>

#include "history/lines.h"
#include "history/record_reader.h"
#include "history/report_layout.h"
#include "history/report_reader.h"
#include "history/start_time.h"
#include "os/drives.h"
#include "os/errors.h"
#include "os/handles.h"
#include "os/terminal_text.h"
#include "report/record_keys.h"
#include "report/texts.h"

namespace history {

namespace {

using os::FileHandle;

constexpr std::uint16_t kReadShared = os::OPEN_ACCESS_READONLY | os::OPEN_SHARE_DENYWRITE;
constexpr std::uint16_t kReadUnlocked = os::OPEN_ACCESS_READONLY | os::OPEN_SHARE_DENYNONE;
constexpr std::uint16_t kChunk = 32768;  // a stream's reads
constexpr FileHandle kStandardInputHandle = 0;
// White space before an input's first other byte, looked at for its kind;
// beyond this much it is a report's (blank lines between reports).
constexpr std::size_t kLongestLead = 65536;
// An input is read in pieces of about this many bytes, each from the
// first place a piece may start at (a record's line, a report's
// separator) on or after its own start, to the first such place on or
// after the next piece's.
constexpr std::uint64_t kPiece = 256 * 1024;
constexpr std::size_t kReadBlock = 65536;  // a worker's reads
constexpr std::size_t kBatchRuns = 1024;   // runs of several inputs to a batch
constexpr std::size_t kIndexedRuns = 512;  // runs read by their place to a piece
// A run of a record out of start order is found again by its place and
// its line, counted in the piece its place is in: 40 bits and 24.
constexpr int kLineBits = 24;
constexpr std::uint64_t kFarthest = std::uint64_t{1} << (64 - kLineBits);

constexpr std::string_view kSeparator(report::MSG21A.bytes, report::MSG21A.count - 2);

}  // namespace

struct OpenInput {
  std::uint16_t index = 0;
  std::string name;
  FileHandle handle = 0;
  bool owned = false;  // closed at the end
  bool held = false;   // a run holds it
  InputKind kind = InputKind::kUnknown;
  unsigned long long size = 0;
  bool said = false;                                // a read failed, and was said
  const std::vector<std::string>* names = nullptr;  // every input's, for the pieces' pools

  // A record whose runs are not in start order: those before `prefix_end`
  // are; the rest by start (and by place, within a second).
  bool sorted = true;
  std::uint64_t prefix_end = 0;
  std::vector<std::uint32_t> bases;  // the lines before each piece
  struct Entry {
    std::int64_t key;
    std::uint64_t where;  // place << kLineBits | its line within its piece
  };
  std::vector<Entry> order;
};

namespace {

// Runs as they are read, into a piece.
class Collect : public RunSink {
 public:
  explicit Collect(std::vector<Run>& runs) : runs_(runs) {}
  void Take(const Run& run) override { runs_.push_back(run); }

 private:
  std::vector<Run>& runs_;
};

// The start of a record's line, found without reading the rest: a line
// that is no record may have one, and is then placed by it.
bool StartOf(std::string_view s, std::int64_t* seconds) {
  std::size_t i = 0, n = s.size();
  auto space = [&] {
    while (i < n && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n')) ++i;
  };
  // Past a string whose opening quote is at i.
  auto string = [&]() -> bool {
    for (++i; i < n; ++i) {
      if (s[i] == '\\') ++i;
      else if (s[i] == '"') return ++i, true;
    }
    return false;
  };
  space();
  if (i >= n || s[i] != '{') return false;
  ++i;
  for (;;) {
    space();
    if (i >= n || s[i] != '"') return false;
    std::size_t key = i + 1;
    if (!string()) return false;
    std::string_view name = s.substr(key, i - 1 - key);
    space();
    if (i >= n || s[i] != ':') return false;
    ++i;
    space();
    if (name == report::record_key::kStart) {
      if (i >= n || s[i] != '"') return false;
      std::size_t from = i + 1;
      if (!string()) return false;
      std::string_view text = s.substr(from, i - 1 - from);
      int offset = 0;
      bool utc = false;
      TimeRoom room;
      return text.find('\\') == std::string_view::npos && ParseIsoTime(text, seconds, &offset, &utc) &&
             IsoTime(*seconds, offset, utc, room) == text;
    }
    // Past the value: strings and containers by their ends.
    int depth = 0;
    for (; i < n; ++i) {
      char c = s[i];
      if (c == '"') {
        if (!string()) return false;
        --i;
      } else if (c == '{' || c == '[') {
        ++depth;
      } else if (c == '}' || c == ']') {
        if (depth == 0) return false;
        --depth;
      } else if (c == ',' && depth == 0) {
        break;
      }
    }
    if (i >= n) return false;
    ++i;
  }
}

// The starts of a record's lines, for their order: one for each line that
// is not blank, with its place and (when it has one) its start.
class StartReader : public RowSource {
 public:
  explicit StartReader(std::vector<Start>& starts) : starts_(starts) {}
  void TakeLine(const Line& line) override {
    if (!line.too_long && line.text.find_first_not_of(" \t\r") == std::string_view::npos) return;
    Start& start = starts_.emplace_back();
    start.line = line.number;
    start.place = line.at;
    start.has = !line.too_long && StartOf(line.text, &start.seconds);
  }
  void End() override {}
  bool Holding() const override { return false; }

 private:
  std::vector<Start>& starts_;
};

bool IsBoundary(InputKind kind, const Line& line) {
  return kind == InputKind::kRecord || (!line.too_long && line.text == kSeparator);
}

// The lines of one piece to its reader, numbered from 1 in the piece and
// placed in the input.
class Bounded : public RowSource {
 public:
  Bounded(RowSource& inner, InputKind kind, std::uint64_t base, std::uint64_t begin, std::uint64_t end,
          bool first)
      : inner_(inner), kind_(kind), base_(base), begin_(begin), end_(end), started_(first) {}
  void TakeLine(const Line& line) override {
    if (done_) return;
    std::uint64_t at = base_ + line.at;
    if (!started_) {
      if (at < begin_ || !IsBoundary(kind_, line)) return;
      started_ = true;
    }
    if (at >= end_ && IsBoundary(kind_, line)) {
      done_ = true;
      return;
    }
    Line l = line;
    l.number = ++count_;
    l.at = at;
    inner_.TakeLine(l);
  }
  void End() override {}
  bool Holding() const override { return false; }
  bool done() const { return done_; }
  std::uint32_t count() const { return count_; }

 private:
  RowSource& inner_;
  InputKind kind_;
  std::uint64_t base_, begin_, end_;
  bool started_;
  bool done_ = false;
  std::uint32_t count_ = 0;
};

// What a piece is read for.
enum class Reader : unsigned char {
  kRuns,    // every run, whole
  kStarts,  // a record's starts only, for its order
};

// The piece that starts at begin (its first boundary on or after it) and
// ends at the first boundary on or after end.
Piece ReadPiece(const OpenInput& in, Reader what, std::uint64_t begin, std::uint64_t end) {
  Piece p;
  const bool report = in.kind == InputKind::kReport;
  if (report || what == Reader::kRuns) p.pool.inputs = *in.names;
  Collect collect(p.runs);
  std::optional<ReportReader> reports;
  std::optional<RecordReader> records;
  std::optional<StartReader> starts;
  RowSource* reader;
  // Every piece of a file a run holds reads it as held: the one that ends
  // at its end, whichever that is, says the run's report is in progress.
  if (report) reader = &reports.emplace(p.pool, collect, in.index, in.held);
  else if (what == Reader::kRuns) reader = &records.emplace(p.pool, collect, in.index);
  else reader = &starts.emplace(p.starts);
  const bool first = begin == 0;
  const std::uint64_t from = first ? 0 : begin - 1;
  Bounded bounded(*reader, in.kind, from, begin, end, first);
  LineReader lines(report ? kLongestReportLine : kLongestRecord);
  // Each worker reads into a block of its own, kept from piece to piece.
  thread_local std::unique_ptr<char[]> block(new char[kReadBlock]);
  bool ended = false;
  for (std::uint64_t at = from; !bounded.done();) {
    long n = os::ReadAt(in.handle, block.get(), kReadBlock, at);
    if (n < 0) {
      p.error = os::ErrorFromErrno(errno);
      break;
    }
    if (n == 0) {
      ended = true;
      break;
    }
    lines.Feed(block.get(), static_cast<std::size_t>(n), bounded);
    at += static_cast<std::uint64_t>(n);
  }
  if (ended) lines.End(bounded);
  else if (reports) reports->Release();
  reader->End();
  p.lines = bounded.count();
  p.reports = reports ? reports->reports() : 0;
  return p;
}

// The runs of records given by their places, in that order.
Piece ReadPlaces(const OpenInput& in, std::size_t from, std::size_t to) {
  Piece p;
  p.pool.inputs = *in.names;
  Collect collect(p.runs);
  RecordReader reader(p.pool, collect, in.index);
  std::string text;
  char block[4096];
  for (std::size_t k = from; k < to; ++k) {
    std::uint64_t place = in.order[k].where >> kLineBits;
    auto line = static_cast<std::uint32_t>(in.bases[place / kPiece] +
                                           (in.order[k].where & ((std::uint64_t{1} << kLineBits) - 1)));
    text.clear();
    bool ended = false;
    for (std::uint64_t at = place;;) {
      long n = os::ReadAt(in.handle, block, sizeof block, at);
      if (n < 0) {
        p.error = os::ErrorFromErrno(errno);
        return p;
      }
      if (n == 0) break;
      const char* nl = static_cast<const char*>(std::memchr(block, '\n', static_cast<std::size_t>(n)));
      text.append(block, nl ? static_cast<std::size_t>(nl - block) : static_cast<std::size_t>(n));
      if (nl || text.size() > kLongestRecord) {
        ended = nl != nullptr;
        break;
      }
      at += static_cast<std::uint64_t>(n);
    }
    Line l{{}, line, text.size() > kLongestRecord, !ended, place};
    if (!l.too_long) {
      if (!text.empty() && text.back() == '\r') text.pop_back();
      l.text = text;
    }
    reader.TakeLine(l);
  }
  return p;
}

// One input's pieces in their order, a few read ahead on the workers.
class Stream {
 public:
  // read(k): piece k, on a worker.
  Stream(OpenInput& in, Workers& workers, std::FILE* err, std::size_t count,
         std::function<Piece(std::size_t)> read)
      : in_(in), workers_(workers), err_(err), count_(count), read_(std::move(read)) {}
  virtual ~Stream() {
    for (auto& f : pending_) f.wait();
  }
  // The next piece, its runs numbered in the input; null after the last.
  PieceRef Next() {
    TopUp();
    if (pending_.empty()) return nullptr;
    auto piece = std::make_shared<Piece>(pending_.front().get());
    pending_.pop_front();
    Shift(*piece);
    if (piece->error) {
      for (auto& f : pending_) f.wait();
      pending_.clear();
      stopped_ = true;
      if (!in_.said) SayError(err_, in_.name.c_str(), os::ErrorReason(piece->error));
      in_.said = true;
    }
    return piece;
  }
  // The lines before each piece so far.
  std::vector<std::uint32_t>& bases() { return bases_; }

 protected:
  virtual void Shift(Piece&) {}

  OpenInput& in_;
  std::vector<std::uint32_t> bases_;

 private:
  void TopUp() {
    // Enough ahead to keep the workers busy beside the batches being made
    // of pieces read before, few enough that memory stays small.
    const std::size_t window = workers_.count() + 2;
    while (!stopped_ && next_ < count_ && pending_.size() < window) {
      std::size_t k = next_++;
      pending_.push_back(workers_.Run([read = read_, k] { return read(k); }));
    }
  }
  Workers& workers_;
  std::FILE* err_;
  std::size_t count_, next_ = 0;
  std::function<Piece(std::size_t)> read_;
  bool stopped_ = false;
  std::deque<std::future<Piece>> pending_;
};

std::size_t PieceCount(unsigned long long size, std::uint64_t limit) {
  std::uint64_t bytes = std::min<std::uint64_t>(size, limit);
  return bytes == 0 ? 1 : static_cast<std::size_t>((bytes + kPiece - 1) / kPiece);
}

// An input's runs in the order they were written, up to a place.
class FilePieces : public Stream {
 public:
  FilePieces(OpenInput& in, Workers& workers, std::FILE* err, Reader what, std::uint64_t limit = UINT64_MAX)
      : Stream(in, workers, err, PieceCount(in.size, limit), [&in, what, limit](std::size_t k) {
          bool last = k + 1 == PieceCount(in.size, limit);
          return ReadPiece(in, what, k * kPiece, last ? limit : (k + 1) * kPiece);
        }) {}

 private:
  void Shift(Piece& p) override {
    bases_.push_back(lines_);
    for (Run& r : p.runs) {
      r.first_line += lines_;
      r.last_line += lines_;
      if (r.fault_line) r.fault_line += lines_;
      if (r.number) r.number += r.origin == Origin::kRecord ? lines_ : reports_;
    }
    for (Start& s : p.starts) s.line += lines_;
    lines_ += p.lines;
    reports_ += p.reports;
  }
  std::uint32_t lines_ = 0, reports_ = 0;
};

// A record's runs from its first out of start order on, by start.
class PlacedPieces : public Stream {
 public:
  PlacedPieces(OpenInput& in, Workers& workers, std::FILE* err)
      : Stream(in, workers, err, (in.order.size() + kIndexedRuns - 1) / kIndexedRuns, [&in](std::size_t k) {
          return ReadPlaces(in, k * kIndexedRuns, std::min(in.order.size(), (k + 1) * kIndexedRuns));
        }) {}
};

BatchRef WholePiece(const PieceRef& piece, std::uint32_t& number) {
  auto batch = std::make_shared<Batch>();
  batch->pieces.push_back(piece);
  batch->runs.reserve(piece->runs.size());
  for (const Run& r : piece->runs) batch->runs.push_back({&piece->pool, &r, IsRun(r.state) ? ++number : 0});
  return batch;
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
  // is not read unless named, and a device (whose bytes may never end) not
  // even then.
  std::uint16_t type = 0, attribute = 0;
  rc = os::DosQHandType(*h, &type, &attribute);
  const char* why = rc != os::kNoError ? os::ErrorReason(rc) : nullptr;
  if (!why && type != os::HANDTYPE_FILE) {
    if (!named) why = "not a regular file (name it to read it as a stream)";
    else if (os::IsDevice(*h)) why = "a device, not a file of runs";
    else if (!os::ReadWaiting(*h)) why = os::ErrorReason(os::ErrorFromErrno(errno));
  }
  if (why) {
    os::DosClose(*h);
    SayError(err, path, why);
    return false;
  }
  return true;
}

// A stream's bytes, to its end, into a file of no name that can be read
// in pieces. A read that fails keeps what came before it, and is said.
bool KeepStream(OpenInput& in, std::FILE* err) {
  FileHandle kept = os::NamelessFile();
  if (kept == os::kNoHandle) {
    std::string why = std::string("cannot keep it to read: ") + os::ErrorReason(os::ErrorFromErrno(errno));
    SayError(err, in.name.c_str(), why.c_str());
    return false;
  }
  std::unique_ptr<char[]> chunk(new char[kChunk]);
  unsigned long long size = 0;
  for (;;) {
    std::uint16_t got = 0;
    if (std::uint16_t rc = os::DosRead(in.handle, chunk.get(), kChunk, &got)) {
      SayError(err, in.name.c_str(), os::ErrorReason(rc));
      in.said = true;
      break;
    }
    if (got == 0) break;
    if (!os::WriteAll(kept, chunk.get(), got)) {
      std::string why = std::string("cannot keep it to read: ") + os::ErrorReason(os::ErrorFromErrno(errno));
      SayError(err, in.name.c_str(), why.c_str());
      os::DosClose(kept);
      return false;
    }
    size += got;
  }
  if (in.owned) os::DosClose(in.handle);
  in.handle = kept;
  in.owned = true;
  in.size = size;
  return true;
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

Reading::Reading(const Inputs& inputs, Workers& workers, std::FILE* err) : workers_(workers), err_(err) {
  std::vector<const char*> paths = inputs.paths;
  if (paths.empty()) paths.push_back(nullptr);
  for (const char* given : paths) {
    bool named = given != nullptr;
    const char* path = named ? given : inputs.report_file;
    auto index = static_cast<std::uint16_t>(names_.size());
    names_.emplace_back(path);
    auto in = std::make_unique<OpenInput>();
    in->index = index;
    in->name = path;
    if (!Open(path, named, &in->handle, &in->held, err)) {
      failed_ = true;
      continue;
    }
    in->owned = in->handle != kStandardInputHandle;
    if (!os::RegularFileSize(in->handle, &in->size)) {
      bool kept = KeepStream(*in, err);
      failed_ = failed_ || in->said || !kept;
      if (!kept) {
        if (in->owned) os::DosClose(in->handle);
        continue;
      }
    }
    std::unique_ptr<char[]> lead(new char[kLongestLead]);
    long n = os::ReadAt(in->handle, lead.get(), kLongestLead, 0);
    if (n < 0) {
      SayError(err, path, os::ErrorReason(os::ErrorFromErrno(errno)));
      failed_ = true;
      if (in->owned) os::DosClose(in->handle);
      continue;
    }
    in->kind = KindOf(lead.get(), static_cast<std::size_t>(n));
    // Nothing but white space: no runs; more of it than is looked at: a report's.
    if (in->kind == InputKind::kUnknown && in->size > kLongestLead) in->kind = InputKind::kReport;
    inputs_.push_back(std::move(in));
  }
  for (auto& in : inputs_) in->names = &names_;
}

Reading::~Reading() {
  for (auto& in : inputs_)
    if (in->owned) os::DosClose(in->handle);
}

bool Reading::ListedAsScanned() const {
  std::size_t read = 0;
  for (const auto& in : inputs_) {
    if (in->kind == InputKind::kUnknown) continue;
    if (++read > 1 || !in->sorted) return false;
  }
  return true;
}

std::size_t Reading::Scan(Listing* listing) {
  std::uint32_t number = 0;
  std::size_t count = 0;
  for (auto& owned : inputs_) {
    OpenInput& in = *owned;
    const bool record = in.kind == InputKind::kRecord;
    if (in.kind == InputKind::kUnknown || (!listing && !record)) continue;
    FilePieces pieces(in, workers_, err_, listing ? Reader::kRuns : Reader::kStarts);
    std::int64_t last = INT64_MIN;
    bool sorted = true, placed = true;
    while (PieceRef piece = pieces.Next()) {
      failed_ = failed_ || piece->error;
      count += piece->runs.size();
      auto order = [&](bool has_start, std::int64_t seconds, std::uint64_t place, std::uint32_t first_line) {
        std::int64_t key = has_start ? seconds : last;
        if (sorted && key < last) {
          sorted = false;
          in.prefix_end = place;
        }
        last = key;
        if (sorted || !placed) return;
        std::uint64_t line = first_line - pieces.bases()[place / kPiece];
        if (place >= kFarthest || line >> kLineBits) {
          placed = false;  // too far in, or too many lines to a piece: left in its order
          in.order.clear();
          return;
        }
        in.order.push_back({key, place << kLineBits | line});
      };
      if (record) {
        for (const Run& r : piece->runs) order(r.has_start, r.start_seconds, r.place, r.first_line);
        for (const Start& st : piece->starts) order(st.has, st.seconds, st.place, st.line);
      }
      if (listing) listing->Take(WholePiece(piece, number));
    }
    in.sorted = sorted || !placed;
    if (in.sorted) {
      in.order = {};
      continue;
    }
    in.bases = std::move(pieces.bases());
    std::sort(in.order.begin(), in.order.end(), [](const OpenInput::Entry& a, const OpenInput::Entry& b) {
      return a.key != b.key ? a.key < b.key : a.where < b.where;
    });
  }
  if (listing) listing->End();
  return count;
}

std::size_t Reading::List(Listing& listing, bool once) {
  std::vector<std::unique_ptr<Stream>> streams;
  for (auto& owned : inputs_) {
    OpenInput& in = *owned;
    if (in.kind == InputKind::kUnknown) continue;
    if (in.sorted) {
      streams.push_back(std::make_unique<FilePieces>(in, workers_, err_, Reader::kRuns));
      continue;
    }
    if (in.prefix_end > 0)
      streams.push_back(std::make_unique<FilePieces>(in, workers_, err_, Reader::kRuns, in.prefix_end));
    streams.push_back(std::make_unique<PlacedPieces>(in, workers_, err_));
  }
  std::uint32_t number = 0;
  std::size_t count = 0;
  if (streams.size() == 1) {
    while (PieceRef piece = streams[0]->Next()) {
      failed_ = failed_ || piece->error;
      count += piece->runs.size();
      if (!piece->runs.empty()) listing.Take(WholePiece(piece, number));
    }
    listing.End();
    return count;
  }

  // Each stream's next run; the earliest start goes first, a record before
  // a report of the same second, then the streams in the order given.
  struct Head {
    Stream* stream;
    PieceRef piece;
    std::size_t at = 0;
    std::int64_t last = INT64_MIN;  // the start of the stream's last run taken that had one
    const Run& run() const { return piece->runs[at]; }
    std::int64_t Key() const { return run().has_start ? run().start_seconds : last; }
    void Advance() {
      ++at;
      while (piece && at >= piece->runs.size()) {
        piece = stream->Next();
        at = 0;
      }
    }
  };
  std::vector<Head> heads;
  for (auto& s : streams) {
    Head h{s.get(), nullptr};
    h.piece = s->Next();
    while (h.piece && h.piece->runs.empty()) h.piece = s->Next();
    heads.push_back(std::move(h));
  }
  auto before = [](const Head& a, const Head& b) {
    std::int64_t ka = a.Key(), kb = b.Key();
    if (ka != kb) return ka < kb;
    return a.run().origin == Origin::kRecord && b.run().origin != Origin::kRecord;
  };
  // The drives of the records listed at the latest start, for the reports
  // of the same runs.
  std::int64_t recorded_at = INT64_MIN;
  std::string recorded_drives;
  auto batch = std::make_shared<Batch>();
  for (;;) {
    Head* next = nullptr;
    for (Head& h : heads)
      if (h.piece && (!next || before(h, *next))) next = &h;
    if (!next) break;
    const Run& r = next->run();
    next->last = next->Key();
    bool listed = true;
    if (r.origin == Origin::kRecord && r.has_start) {
      if (r.start_seconds != recorded_at) recorded_drives.clear();
      recorded_at = r.start_seconds;
      recorded_drives += r.drive;
    } else if (once && r.origin == Origin::kReport && IsRun(r.state) && r.state != State::kDamaged &&
               r.has_start && r.start_seconds == recorded_at &&
               recorded_drives.find(r.drive) != std::string::npos) {
      listed = false;  // its record is listed
    }
    if (listed) {
      ++count;
      if (batch->pieces.empty() || batch->pieces.back() != next->piece) batch->pieces.push_back(next->piece);
      batch->runs.push_back({&next->piece->pool, &r, IsRun(r.state) ? ++number : 0});
    }
    next->Advance();
    if (batch->runs.size() >= kBatchRuns) {
      listing.Take(std::move(batch));
      batch = std::make_shared<Batch>();
    }
  }
  if (!batch->runs.empty()) listing.Take(std::move(batch));
  listing.End();
  return count;
}

int ReadInputs(const Inputs& inputs, Pool& pool, RunSink& sink, std::FILE* err, std::size_t* runs) {
  class Kept : public Listing {
   public:
    Kept(Pool& pool, RunSink& sink, std::uint16_t first) : pool_(pool), sink_(sink), first_(first) {}
    void Take(BatchRef batch) override {
      for (const Listed& l : batch->runs) {
        Run run = *l.run;
        pool_.Adopt(*l.pool, run);
        run.input = static_cast<std::uint16_t>(run.input + first_);
        sink_.Take(run);
      }
    }

   private:
    Pool& pool_;
    RunSink& sink_;
    std::uint16_t first_;
  };
  Workers workers;
  Reading reading(inputs, workers, err);
  reading.Scan(nullptr);
  auto first = static_cast<std::uint16_t>(pool.inputs.size());
  pool.inputs.insert(pool.inputs.end(), reading.names().begin(), reading.names().end());
  Kept kept(pool, sink, first);
  std::size_t count = reading.List(kept);
  if (runs) *runs = count;
  return reading.Code(count);
}

}  // namespace history
