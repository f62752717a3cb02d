#include "history/record_reader.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "disktest/status.h"
#include "disktest/test_setup.h"
#include "history/json_lines.h"
#include "history/start_time.h"
#include "os/cut.h"
#include "report/record_keys.h"
#include "report/texts.h"

namespace history {

namespace {

namespace key = report::record_key;

// Where in the record a value lies: the containers it is in.
enum class Place : unsigned char {
  kTop,
  kHost,
  kKernel,
  kDrive,
  kDisks,      // drive.disks
  kFirstDisk,  // drive.disks[0]
  kFields,
  kCpu,
  kTests,
  kTest,          // tests[i]
  kWriteLatency,  // tests[i].write_latency
  kReadLatency,   // tests[i].read_latency
  kDisk,
  kOther,  // anything this program does not read
};

// The containers this program reads, by the key that opens each.
struct Container {
  Place outer;
  std::string_view key;
  Place place;
};
constexpr Container kContainers[] = {
    {Place::kTop, key::kHost, Place::kHost},
    {Place::kTop, key::kDrive, Place::kDrive},
    {Place::kTop, key::kFields, Place::kFields},
    {Place::kTop, key::kCpu, Place::kCpu},
    {Place::kTop, key::kTests, Place::kTests},
    {Place::kTop, key::kDisk, Place::kDisk},
    {Place::kHost, key::kKernel, Place::kKernel},
    {Place::kDrive, key::kDisks, Place::kDisks},
    {Place::kTest, key::kWriteLatency, Place::kWriteLatency},
    {Place::kTest, key::kReadLatency, Place::kReadLatency},
};

// The values this program reads, and where each goes.
enum class Value : unsigned char {
  kSchema,
  kExit,
  kStart,
  kStatus,
  kMode,
  kStoppedNs,
  kHostName,
  kSysname,
  kRelease,
  kMachine,
  kLetter,
  kPath,
  kFs,
  kInMemory,
  kDevice,
  kModel,
  kCpuFigure,
  kCpuShown,
  kDiskFigure,
  kDiskShown,
  kSize,
  kRecords,
  kWriteNs,
  kReadNs,
  kWriteMs,
  kReadMs,
  kTestStatus,
  kStep,
  kReason,
  kP50,
  kP99,
  kMax,
  kOpen,
};
struct ValueKey {
  Place place;
  std::string_view key;
  Value value;
};
// clang-format off
constexpr ValueKey kKeys[] = {
    {Place::kTop, key::kSchema, Value::kSchema},       {Place::kTop, key::kStart, Value::kStart},
    {Place::kTop, key::kExit, Value::kExit},
    {Place::kTop, key::kStatus, Value::kStatus},       {Place::kTop, key::kMode, Value::kMode},
    {Place::kTop, key::kStoppedNs, Value::kStoppedNs},
    {Place::kHost, key::kName, Value::kHostName},
    {Place::kKernel, key::kSysname, Value::kSysname},  {Place::kKernel, key::kRelease, Value::kRelease},
    {Place::kKernel, key::kMachine, Value::kMachine},
    {Place::kDrive, key::kLetter, Value::kLetter},     {Place::kDrive, key::kPath, Value::kPath},
    {Place::kDrive, key::kFs, Value::kFs},             {Place::kDrive, key::kDevice, Value::kDevice},
    {Place::kDrive, key::kInMemory, Value::kInMemory},
    {Place::kFirstDisk, key::kModel, Value::kModel},
    {Place::kCpu, key::kFigure, Value::kCpuFigure},    {Place::kCpu, key::kShown, Value::kCpuShown},
    {Place::kDisk, key::kFigure, Value::kDiskFigure},  {Place::kDisk, key::kShown, Value::kDiskShown},
    {Place::kTest, key::kSize, Value::kSize},          {Place::kTest, key::kRecords, Value::kRecords},
    {Place::kTest, key::kWriteNs, Value::kWriteNs},   {Place::kTest, key::kReadNs, Value::kReadNs},
    {Place::kTest, key::kWriteMs, Value::kWriteMs},   {Place::kTest, key::kReadMs, Value::kReadMs},
    {Place::kTest, key::kTestStatus, Value::kTestStatus},  {Place::kTest, key::kStep, Value::kStep},
    {Place::kTest, key::kReason, Value::kReason},
    {Place::kWriteLatency, key::kP50Ns, Value::kP50}, {Place::kWriteLatency, key::kP99Ns, Value::kP99},
    {Place::kWriteLatency, key::kMaxNs, Value::kMax}, {Place::kWriteLatency, key::kOpenNs, Value::kOpen},
    {Place::kReadLatency, key::kP50Ns, Value::kP50},  {Place::kReadLatency, key::kP99Ns, Value::kP99},
    {Place::kReadLatency, key::kMaxNs, Value::kMax},  {Place::kReadLatency, key::kOpenNs, Value::kOpen},
};
// clang-format on

// What a key names where it stands: a value this program reads, or a
// container it reads into. Looked up by a perfect hash of the place, the
// key's length and five of its bytes: one slot, one compare.
struct Named {
  Place where = Place::kOther;
  std::string_view key;
  const ValueKey* value = nullptr;
  Place opens = Place::kOther;
  std::uint64_t signature = 0;  // Signature(where, key)
};
constexpr std::size_t kNamedCount = std::size(kKeys) + std::size(kContainers);
constexpr int kSlotBits = 9;
constexpr std::size_t kSlots = std::size_t{1} << kSlotBits;
constexpr std::uint64_t Signature(Place where, std::string_view key) {
  const std::size_t n = key.size();
  auto byte = [&](std::size_t i) -> std::uint64_t { return i < n ? static_cast<unsigned char>(key[i]) : 0; };
  return static_cast<std::uint64_t>(where) << 56 | std::uint64_t{n & 0xFF} << 48 | byte(0) << 40 |
         byte(1) << 32 | byte(n / 2) << 24 | byte(n >= 2 ? n - 2 : 0) << 16 | byte(n ? n - 1 : 0) << 8;
}
constexpr std::size_t SlotOf(std::uint64_t signature, std::uint64_t seed) {
  return static_cast<std::size_t>((signature * seed) >> (64 - kSlotBits));
}
struct NamedTable {
  std::uint64_t seed = 0;        // 0: none found
  Named named[kNamedCount + 1];  // the first, in every slot no key has, names nothing
  unsigned char slots[kSlots] = {};
};
constexpr NamedTable MakeNamed() {
  NamedTable t{};
  std::size_t count = 1;
  for (const ValueKey& k : kKeys)
    t.named[count++] = {k.place, k.key, &k, Place::kOther, Signature(k.place, k.key)};
  for (const Container& c : kContainers)
    t.named[count++] = {c.outer, c.key, nullptr, c.place, Signature(c.outer, c.key)};
  // The first seed that gives each its own slot.
  for (std::uint64_t seed = 0x9E3779B97F4A7C15; seed < 0x9E3779B97F4A7C15 + 2000; seed += 2) {
    bool used[kSlots] = {};
    bool fits = true;
    for (std::size_t i = 1; i <= kNamedCount; ++i) {
      const Named& n = t.named[i];
      std::size_t slot = SlotOf(Signature(n.where, n.key), seed);
      fits = fits && !used[slot];
      used[slot] = true;
    }
    if (!fits) continue;
    t.seed = seed;
    for (std::size_t i = 1; i <= kNamedCount; ++i)
      t.slots[SlotOf(t.named[i].signature, seed)] = static_cast<unsigned char>(i);
    return t;
  }
  return t;
}
constexpr NamedTable kNamed = MakeNamed();
static_assert(kNamed.seed != 0, "a seed gives each key a slot of its own (and no place names a key twice)");

// Whether two texts of n bytes are the same: a key in a word or two, the
// words overlapping where they must.
bool SameBytes(const char* a, const char* b, std::size_t n) {
  auto same = [&](auto word, std::size_t at) {
    decltype(word) x, y;
    std::memcpy(&x, a + at, sizeof x);
    std::memcpy(&y, b + at, sizeof y);
    return x == y;
  };
  if (n > 16) return std::memcmp(a, b, n) == 0;
  if (n >= 8) return same(std::uint64_t{}, 0) && same(std::uint64_t{}, n - 8);
  if (n >= 4) return same(std::uint32_t{}, 0) && same(std::uint32_t{}, n - 4);
  for (std::size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// What the key names in that place, or null. The signature holds the
// whole of a key of up to five bytes.
const Named* Find(Place where, std::string_view key) {
  const std::uint64_t signature = Signature(where, key);
  const unsigned char slot = kNamed.slots[SlotOf(signature, kNamed.seed)];
  const Named& n = kNamed.named[slot];
  if (n.signature != signature || n.key.size() != key.size()) return nullptr;
  return key.size() <= 5 || SameBytes(n.key.data(), key.data(), key.size()) ? &n : nullptr;
}

struct Frame {
  Place place;
  bool array;
  int index;           // the array's next element
  int test;            // kTest and its latencies: which test
  const Named* named;  // what its latest key names here, or null
};

// The keys every record of schema 1 has, whatever its run did: without
// one, a line is a damaged run. Bits of Said::has and Said::test_has.
enum : unsigned {
  kHasExit = 1,
  kHasCpuFigure = 2,
  kHasDiskFigure = 4,
};
enum : unsigned char {
  kHasSize = 1,
  kHasRecords = 2,
  kHasWriteNs = 4,
  kHasReadNs = 8,
  kHasStatus = 16,
};
struct TestKey {
  unsigned char bit;
  const char* key;
};
constexpr TestKey kTestKeys[] = {{kHasSize, key::kSize},
                                 {kHasRecords, key::kRecords},
                                 {kHasWriteNs, key::kWriteNs},
                                 {kHasReadNs, key::kReadNs},
                                 {kHasStatus, key::kTestStatus}};

// What a line says beyond the values that go straight into its run; its
// texts are the parser's views, valid until the next line is parsed.
struct Said {
  std::optional<std::int64_t> schema;
  bool bad_type = false;  // a value this program reads has the wrong type
  std::int64_t exit = 0;
  unsigned has = 0;                         // kHasExit ...
  unsigned char test_has[kTestCount] = {};  // kHasSize ...
  bool test_ok[kTestCount] = {};
  int tests = -1;  // how many the tests array holds, when there is one
  std::string_view start, status, mode, letter;
  std::string_view kernel[3];  // sysname, release, machine
  bool test_failed[kTestCount] = {};
  TestLatency latency[kTestCount];
  bool has_latency = false;
  bool open_apart = false;  // a phase's open timed apart from its records
};

// A JSON value as the handler sees it.
struct Scalar {
  enum Kind : unsigned char { kNull, kBool, kInteger, kNegative, kFloat, kString } kind;
  std::uint64_t u = 0;
  double d = 0;
  std::string_view s = {};
  bool flag = false;
};

// The record's line into its run: texts into the pool as they come.
class Reader final : public JsonHandler {
 public:
  Reader(Pool& pool, Run& run, Said& said) : pool_(pool), run_(run), said_(said) {}

  bool Null() override { return Take({Scalar::kNull}); }
  bool Bool(bool b) override {
    Scalar value{Scalar::kBool};
    value.flag = b;
    return Take(value);
  }
  bool Integer(std::uint64_t magnitude, bool negative) override {
    Scalar value{negative && magnitude > 0 ? Scalar::kNegative : Scalar::kInteger};
    value.u = negative ? 0 - magnitude : magnitude;
    value.d = negative ? -static_cast<double>(magnitude) : static_cast<double>(magnitude);
    return Take(value);
  }
  bool Float(double d) override {
    Scalar value{Scalar::kFloat};
    value.d = d;
    return Take(value);
  }
  bool String(std::string_view s) override {
    Scalar value{Scalar::kString};
    value.s = s;
    return Take(value);
  }
  bool StartObject() override { return Open(false); }
  bool StartArray() override { return Open(true); }
  bool EndObject() override { return Close(); }
  bool EndArray() override { return Close(); }
  bool Key(std::string_view k) override {
    Frame& f = frames_[depth_ - 1];
    f.named = f.place == Place::kOther ? nullptr : Find(f.place, k);
    return true;
  }

  bool object_at_top() const { return top_object_; }

 private:
  static constexpr int kDeepest = 16;

  // The place a new container takes, from where it is opened.
  static Place Inner(const Frame& outer, int* test) {
    switch (outer.place) {
      case Place::kDisks:
        return outer.index == 0 ? Place::kFirstDisk : Place::kOther;
      case Place::kTests:
        *test = outer.index;
        return outer.index < kTestCount ? Place::kTest : Place::kOther;
      default:
        break;
    }
    *test = outer.test;
    return outer.named ? outer.named->opens : Place::kOther;
  }

  bool Open(bool array) {
    if (depth_ == 0) {
      top_object_ = !array;
      frames_[depth_++] = Frame{array ? Place::kOther : Place::kTop, array, 0, 0, nullptr};
      return true;
    }
    if (depth_ == kDeepest) return false;  // no record is so deep
    Frame& outer = frames_[depth_ - 1];
    int test = 0;
    Place place = outer.array && outer.place != Place::kDisks && outer.place != Place::kTests
                      ? Place::kOther
                      : Inner(outer, &test);
    if (place == Place::kWriteLatency || place == Place::kReadLatency) said_.has_latency = true;
    if (place == Place::kTests && array) said_.tests = 0;
    frames_[depth_++] = Frame{place, array, 0, test, nullptr};
    return true;
  }

  bool Close() {
    --depth_;
    const Frame& closed = frames_[depth_];
    if (closed.place == Place::kTests && closed.array) said_.tests = closed.index;
    if (depth_ > 0 && frames_[depth_ - 1].array) ++frames_[depth_ - 1].index;
    return true;
  }

  void Text(std::string_view& into, const Scalar& value) {
    if (value.kind == Scalar::kString) into = value.s;
    else if (value.kind != Scalar::kNull) said_.bad_type = true;
  }
  void Text(TextId& into, const Scalar& value) {
    if (value.kind == Scalar::kString) into = pool_.Keep(value.s);
    else if (value.kind != Scalar::kNull) said_.bad_type = true;
  }
  template <typename T>
  void Count(T& into, bool& has, const Scalar& value) {
    if (value.kind == Scalar::kInteger) {
      into = static_cast<T>(value.u);
      has = true;
    } else if (value.kind != Scalar::kNull) {
      said_.bad_type = true;
    }
  }
  template <typename T>
  void Count(T& into, const Scalar& value) {
    bool has = false;
    Count(into, has, value);
  }
  void Number(double& into, bool& has, const Scalar& value) {
    if (value.kind == Scalar::kInteger || value.kind == Scalar::kFloat || value.kind == Scalar::kNegative) {
      into = value.d;
      has = true;
    } else if (value.kind != Scalar::kNull) {
      said_.bad_type = true;
    }
  }
  void Latency(std::uint64_t& into, PhaseLatency& phase, unsigned char bit, const Scalar& value) {
    bool has = false;
    Count(into, has, value);
    if (has) phase.has |= bit;
  }

  void Put(Value v, const Frame& f, const Scalar& value) {
    RunTest& t = run_.tests[f.test];
    unsigned char& test_has = said_.test_has[f.test];
    PhaseLatency& latency = said_.latency[f.test].phase[f.place == Place::kReadLatency ? 1 : 0];
    switch (v) {
      case Value::kSchema:
        if (value.kind == Scalar::kInteger || value.kind == Scalar::kNegative)
          said_.schema = static_cast<std::int64_t>(value.u);
        else said_.bad_type = true;
        break;
      case Value::kExit:
        if (value.kind == Scalar::kInteger || value.kind == Scalar::kNegative) {
          said_.exit = static_cast<std::int64_t>(value.u);
          said_.has |= kHasExit;
        } else {
          said_.bad_type = true;
        }
        break;
      case Value::kStart:
        return Text(said_.start, value);
      case Value::kStatus:
        return Text(said_.status, value);
      case Value::kMode:
        return Text(said_.mode, value);
      case Value::kStoppedNs:
        return Count(run_.stopped_ns, run_.has_stopped, value);
      case Value::kHostName:
        return Text(run_.host, value);
      case Value::kSysname:
        return Text(said_.kernel[0], value);
      case Value::kRelease:
        return Text(said_.kernel[1], value);
      case Value::kMachine:
        return Text(said_.kernel[2], value);
      case Value::kLetter:
        return Text(said_.letter, value);
      case Value::kPath:
        return Text(run_.drive_path, value);
      case Value::kFs:
        return Text(run_.fs, value);
      case Value::kInMemory:
        run_.in_memory = value.kind == Scalar::kBool && value.flag;
        break;
      case Value::kDevice:
        return Text(run_.device, value);
      case Value::kModel:
        return Text(run_.disk_model, value);
      case Value::kCpuFigure:
        said_.has |= kHasCpuFigure;
        return Number(run_.cpu, run_.has_cpu, value);
      case Value::kCpuShown:
        return Text(run_.cpu_shown, value);
      case Value::kDiskFigure:
        said_.has |= kHasDiskFigure;
        return Number(run_.disk, run_.has_disk, value);
      case Value::kDiskShown:
        return Text(run_.disk_shown, value);
      case Value::kSize:
        Count(t.size, value);
        if (t.size > 0) test_has |= kHasSize;
        return;
      case Value::kRecords:
        Count(t.records, value);
        if (t.records > 0) test_has |= kHasRecords;
        return;
      case Value::kWriteNs:
        test_has |= kHasWriteNs;
        return Count(t.write.ns, t.write.has_ns, value);
      case Value::kReadNs:
        test_has |= kHasReadNs;
        return Count(t.read.ns, t.read.has_ns, value);
      case Value::kWriteMs:
        return Count(t.write.ms, t.write.has_ms, value);
      case Value::kReadMs:
        return Count(t.read.ms, t.read.has_ms, value);
      case Value::kTestStatus: {
        std::string_view status;
        Text(status, value);
        said_.test_failed[f.test] = status == key::kTestFailed;
        said_.test_ok[f.test] = status == key::kTestOk;
        if (value.kind == Scalar::kNull || said_.test_failed[f.test] || said_.test_ok[f.test])
          test_has |= kHasStatus;
        break;
      }
      case Value::kStep:
        return Text(t.step, value);
      case Value::kReason:
        return Text(t.reason, value);
      case Value::kP50:
        return Latency(latency.p50_ns, latency, PhaseLatency::kP50, value);
      case Value::kP99:
        return Latency(latency.p99_ns, latency, PhaseLatency::kP99, value);
      case Value::kMax:
        return Latency(latency.max_ns, latency, PhaseLatency::kMax, value);
      case Value::kOpen:
        said_.open_apart = true;
        break;
    }
  }

  bool Take(const Scalar& value) {
    if (depth_ == 0) return true;  // a bare value: not an object, said after the parse
    Frame& f = frames_[depth_ - 1];
    if (f.place == Place::kFields) {
      if (f.index < kFieldCount) Text(run_.fields[f.index], value);
    } else if (f.place == Place::kTests) {
      if (value.kind != Scalar::kNull) said_.bad_type = true;  // a test is an object
    } else if (!f.array && f.named && f.named->value) {
      Put(f.named->value->value, f, value);
    }
    if (f.array) ++f.index;
    return true;
  }

  Pool& pool_;
  Run& run_;
  Said& said_;
  Frame frames_[kDeepest];
  int depth_ = 0;
  bool top_object_ = false;
};

// The first key of the record that every record has that this line lacks
// (or holds as no record of this program does), or null.
std::string Missing(const Said& said) {
  if (!(said.has & kHasExit)) return key::kExit;
  if (!(said.has & kHasCpuFigure)) return std::string(key::kCpu) + "." + key::kFigure;
  if (!(said.has & kHasDiskFigure)) return std::string(key::kDisk) + "." + key::kFigure;
  if (said.tests != kTestCount) return key::kTests;
  for (int n = 0; n < kTestCount; ++n)
    for (const TestKey& k : kTestKeys)
      if (!(said.test_has[n] & k.bit))
        return std::string(key::kTests) + "[" + std::to_string(n) + "]." + k.key;
  return {};
}

// What a record that says its run is complete contradicts that with, or
// nothing: a complete run ended with 0, every test ok with both times.
std::string NotComplete(const Run& run, const Said& said) {
  if (said.exit != 0) return key::kExit;
  for (int n = 0; n < kTestCount; ++n) {
    const RunTest& t = run.tests[n];
    const char* lacks = !said.test_ok[n]  ? key::kTestStatus
                        : !t.write.has_ns ? key::kWriteNs
                        : !t.read.has_ns  ? key::kReadNs
                                          : nullptr;
    if (lacks) return std::string(key::kTests) + "[" + std::to_string(n) + "]." + lacks;
  }
  return {};
}

Run Unreadable(std::uint16_t input, std::uint32_t line, std::uint64_t place) {
  Run run;
  run.place = place;
  run.origin = Origin::kRecord;
  run.state = State::kUnreadable;
  run.input = input;
  run.first_line = run.last_line = run.fault_line = line;
  return run;
}

// The phase a failed test's step was in, as the disk tests' table of
// steps has it; a name two steps share (each phase's close) by whether
// the write phase was measured, as the report's cells tell it.
bool InReadPhase(std::string_view step, bool write_measured) {
  bool write = false, read = false;
  for (const disktest::StepInfo& s : disktest::kSteps)
    if (step == s.name) (s.read_phase ? read : write) = true;
  return write == read ? write_measured : read;
}

// The failures of the tests as the report's failure lines say them.
std::string Failures(const Pool& pool, const Run& run) {
  std::string out;
  for (int n = 0; n < kTestCount; ++n) {
    const RunTest& t = run.tests[n];
    if (!t.failed) continue;
    if (!out.empty()) out += "; ";
    char name[report::kTestFileNameLength];
    report::PutTestFileName(n, name);
    out.append(name, sizeof name);
    out += ": ";
    out += t.step ? pool.Text(t.step) : "a step";
    std::string_view failed(report::kStepFailedText.bytes, report::kStepFailedText.count);  // " failed: "
    if (t.reason) out.append(failed).append(pool.Text(t.reason));
    else out.append(failed.substr(0, failed.find(':')));
  }
  return out;
}

// What the report says of a stop, without the phase the record does not name.
std::string Stop(const Run& run) {
  std::string stop(report::kStoppedText.bytes, report::kStoppedText.count);
  if (run.has_stopped && run.stopped_ns > 0) {
    char length[32];
    std::snprintf(length, sizeof length, " for %.1f s", static_cast<double>(run.stopped_ns) / 1e9);
    stop += length;
  }
  return stop.append(report::kStopIncludedText.bytes, report::kStopIncludedText.count);
}

// The run line `line` of the input is, its texts kept in pool.
Run Parse(std::string_view text, Pool& pool, std::uint16_t input, std::uint32_t line, std::uint64_t place) {
  Run run;
  Said said;
  Reader reader(pool, run, said);
  thread_local JsonParser parser;
  bool parsed = parser.Parse(text, reader);
  std::optional<State> state = StateOfStatus(said.status);
  if (!parsed || !reader.object_at_top() || !said.schema || *said.schema < 1 ||
      *said.schema > report::kRecordSchema || said.bad_type || !state) {
    run = Unreadable(input, line, place);
    return run;  // the one run every way out: made in its caller's place
  }
  run.origin = Origin::kRecord;
  run.place = place;
  run.state = *state;
  run.input = input;
  run.number = line;
  run.first_line = run.last_line = line;
  run.has_mode = said.mode == report::ModeWord(true) || said.mode == report::ModeWord(false);
  run.sync = said.mode == report::ModeWord(true);
  int offset = 0;
  run.has_start = ParseIsoTime(said.start, &run.start_seconds, &offset, &run.start_utc);
  run.start_offset = static_cast<std::int16_t>(offset);
  // A time that would not come back the same from its seconds (a leap
  // second, a 24:00) is kept as its text.
  TimeRoom room;
  if (run.has_start && StartTextsOf(pool, run, room).start != said.start) run.has_start = false;
  if (!run.has_start) run.start = pool.Keep(said.start);
  thread_local std::string kernel;  // its room kept from line to line
  kernel.clear();
  for (std::string_view part : said.kernel) {
    if (part.empty()) continue;
    if (!kernel.empty()) kernel += ' ';
    kernel += part;
  }
  run.kernel = pool.Keep(kernel);
  run.drive = said.letter.size() == 1 ? said.letter[0] : 0;
  for (int n = 0; n < kTestCount; ++n) {
    RunTest& t = run.tests[n];
    t.failed = said.test_failed[n];
    if (t.failed) (InReadPhase(pool.Text(t.step), t.write.has_ms) ? t.read : t.write).failed = true;
  }
  if (said.has_latency) {
    run.has_latency = true;
    run.record_times_with_open = !said.open_apart;
    run.latency = static_cast<std::uint32_t>(pool.latencies.size());
    for (const TestLatency& l : said.latency) pool.latencies.push_back(l);
  }
  // A line without a key every record has, or a complete run that says
  // otherwise, is a damaged run: what it lacks is said, where it is.
  std::string damage = Missing(said);
  if (damage.empty() && run.state == State::kComplete) damage = NotComplete(run, said);
  if (!damage.empty()) {
    run.state = State::kDamaged;
    run.fault_line = line;
    run.detail = pool.Keep(damage);
    return run;
  }
  std::string detail = Failures(pool, run);
  if (run.state == State::kStopped) detail = detail.empty() ? Stop(run) : Stop(run) + "; " + detail;
  // Why it was cut short, as its report's cut line says: the record has
  // the code the run ended with, which says it.
  const bool exit = (said.has & kHasExit) && said.exit >= 0 && said.exit <= 255;
  const char* why =
      run.state == State::kCutShort && exit ? os::CutReason(static_cast<int>(said.exit)) : nullptr;
  if (why) detail = detail.empty() ? why : why + ("; " + detail);
  run.detail = pool.Keep(detail);
  return run;
}

}  // namespace

// Lines gathered to be parsed together.
struct Batch {
  std::string bytes;
  std::vector<std::pair<std::size_t, std::size_t>> spans;  // of each line in bytes
  std::vector<std::uint32_t> lines;
  std::vector<std::uint64_t> places;
};

// A batch parsed away from the runs (on a worker), its texts in a pool of
// its own.
struct Parsed {
  Pool pool = Pool::Scratch();
  std::vector<Run> runs;
};

namespace {

Parsed ParseBatch(Batch batch, std::uint16_t input) {
  Parsed out;
  out.runs.reserve(batch.spans.size());
  for (std::size_t i = 0; i < batch.spans.size(); ++i) {
    auto [at, n] = batch.spans[i];
    out.runs.push_back(
        Parse(std::string_view(batch.bytes).substr(at, n), out.pool, input, batch.lines[i], batch.places[i]));
  }
  return out;
}

}  // namespace

RecordReader::RecordReader(Pool& pool, RunSink& sink, std::uint16_t input, unsigned workers)
    : pool_(pool), sink_(sink), input_(input), workers_(workers), batch_(std::make_unique<Batch>()) {}

RecordReader::~RecordReader() {
  for (auto& f : pending_) f.wait();
}

// The oldest batch in flight, waited for, goes on.
void RecordReader::TakeOldest() {
  Parsed parsed = pending_.front().get();
  pending_.pop_front();
  for (Run& run : parsed.runs) {
    pool_.Adopt(parsed.pool, run);
    sink_.Take(run);
  }
}

void RecordReader::Submit() {
  if (batch_->spans.empty()) return;
  if (pending_.size() >= workers_) TakeOldest();
  pending_.push_back(std::async(std::launch::async, ParseBatch, std::move(*batch_), input_));
  *batch_ = Batch{};
}

void RecordReader::Drain() {
  Submit();
  while (!pending_.empty()) TakeOldest();
}

void RecordReader::TakeLine(const Line& line) {
  if (line.too_long) {
    if (workers_) Drain();
    return sink_.Take(Unreadable(input_, line.number, line.at));
  }
  if (line.text.find_first_not_of(" \t\r") == std::string_view::npos) return;
  if (workers_ == 0) return sink_.Take(Parse(line.text, pool_, input_, line.number, line.at));
  Batch& b = *batch_;
  b.spans.emplace_back(b.bytes.size(), line.text.size());
  b.lines.push_back(line.number);
  b.places.push_back(line.at);
  b.bytes.append(line.text);
  if (b.bytes.size() >= kBatchBytes) Submit();
}

void RecordReader::End() {
  if (workers_) Drain();
}

}  // namespace history
