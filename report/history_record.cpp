/*
 * Turns JSON Lines into history rows and start times back into text. Bytes fed in pieces are cut
 * at line feeds, each line runs through a SAX handler that collects its values, and AddRow makes
 * the row from them. With workers, lines are gathered into batches that other threads parse; the
 * calling thread takes the results oldest first, so it alone touches the rows and the text pool. A
 * reader goes through BeginRecords, then FeedRecords for each piece, then EndRecords, which brings
 * in what is still waiting.
 */
#include "report/history_record.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstring>
#include <future>
#include <optional>

#include "report/texts.h"

namespace report {

namespace {

using Json = nlohmann::json;
using namespace std::string_view_literals;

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
  kTest,     // tests[i]
  kLatency,  // tests[i].write_latency or read_latency
  kDisk,
  kOther,  // anything this program does not read
};

// One open container on the reader's stack. In an object the last key says where the next value
// belongs, in an array the index does.
struct Frame {
  Place place;
  bool array;
  int index;  // the array's next element
  int test;   // kTest, kLatency: which test; kLatency: +kTestCount for the read phase
  std::string key;
};

// The values read from one line, before they become a row.
struct Values {
  // An optional stays empty when the key is missing, so that AddRow can tell an absent value from
  // a zero.
  std::optional<std::int64_t> schema;
  bool bad_type = false;  // a value this program reads has the wrong type
  std::string start, status, mode;
  std::string host, sysname, release, machine;
  std::string letter, path, fs, device, disk_model;
  std::string fields[kFieldCount];
  std::optional<double> cpu, disk;
  std::string cpu_shown, disk_shown;
  std::optional<std::uint64_t> stopped_ns;
  struct Test {
    std::optional<std::uint64_t> size, records, write_ns, read_ns, write_ms, read_ms;
    std::string status, step, reason;
    PhaseLatency latency[kPhaseCount];
  } tests[kTestCount];
  // Set as soon as one test opens a latency container; AddRow then stores latencies for the whole
  // row.
  bool has_latency = false;
  int test_count = 0;

  void clear() { *this = Values{}; }
};

// A value as the handler sees it.
struct Value {
  enum Kind : unsigned char { kNull, kBool, kInteger, kNegative, kFloat, kString } kind;
  // Which member holds depends on kind: u for integers (a negative one keeps its bits), d for
  // numbers, s for strings. s points at the parser's own string, so it has to be copied during the
  // callback.
  std::uint64_t u = 0;
  double d = 0;
  const std::string* s = nullptr;
};

// Receives the parser's events without building a tree. Scalars go to Take, containers push and
// pop frames through Open and Close; returning false ends the parse as failed.
class Reader : public nlohmann::json_sax<Json> {
 public:
  explicit Reader(Values& v) : v_(v) {}

  bool null() override { return Take({Value::kNull}); }
  bool boolean(bool) override { return Take({Value::kBool}); }
  bool number_integer(number_integer_t n) override {
    Value value{n < 0 ? Value::kNegative : Value::kInteger};
    value.u = static_cast<std::uint64_t>(n);
    value.d = static_cast<double>(n);
    return Take(value);
  }
  bool number_unsigned(number_unsigned_t n) override {
    Value value{Value::kInteger};
    value.u = n;
    value.d = static_cast<double>(n);
    return Take(value);
  }
  bool number_float(number_float_t n, const string_t&) override {
    Value value{Value::kFloat};
    value.d = n;
    return Take(value);
  }
  bool string(string_t& s) override {
    Value value{Value::kString};
    value.s = &s;
    return Take(value);
  }
  bool binary(binary_t&) override { return Take({Value::kNull}); }
  bool start_object(std::size_t) override { return Open(false); }
  bool start_array(std::size_t) override { return Open(true); }
  bool end_object() override { return Close(); }
  bool end_array() override { return Close(); }
  bool key(string_t& k) override {
    // A key comes only inside an open object, so depth_ is at least 1 here.
    frames_[depth_ - 1].key = k;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    // Makes sax_parse return false instead of throwing, so a malformed line costs one unreadable
    // row.
    return false;
  }

  bool object_at_top() const { return top_object_; }

 private:
  // The size of frames_. Open counts containers under unknown keys too, so a 17th level fails the
  // line wherever it is.
  static constexpr int kDeepest = 16;

  // The place a new container takes, from where it is opened.
  Place Inner(const Frame& outer, int* test) const {
    const std::string& k = outer.key;
    switch (outer.place) {
      case Place::kTop:
        if (k == "host"sv) return Place::kHost;
        if (k == "drive"sv) return Place::kDrive;
        if (k == "fields"sv) return Place::kFields;
        if (k == "cpu"sv) return Place::kCpu;
        if (k == "tests"sv) return Place::kTests;
        if (k == "disk"sv) return Place::kDisk;
        return Place::kOther;
      case Place::kHost:
        return k == "kernel"sv ? Place::kKernel : Place::kOther;
      case Place::kDrive:
        return k == "disks"sv ? Place::kDisks : Place::kOther;
      case Place::kDisks:
        // Disks after the first are walked through but their values are dropped.
        return outer.index == 0 ? Place::kFirstDisk : Place::kOther;
      case Place::kTests:
        *test = outer.index;
        // Tests beyond kTestCount get kOther, which keeps Take from indexing past the end of
        // tests.
        return outer.index < kTestCount ? Place::kTest : Place::kOther;
      case Place::kTest:
        *test = outer.test + (k == "read_latency"sv ? kTestCount : 0);
        return k == "write_latency"sv || k == "read_latency"sv ? Place::kLatency : Place::kOther;
      default:
        return Place::kOther;
    }
  }

  bool Open(bool array) {
    // A top-level array is walked as kOther, so nothing in it is stored, and object_at_top then
    // makes Parse refuse the line.
    if (depth_ == 0) {
      top_object_ = !array;
      frames_[depth_++] = Frame{array ? Place::kOther : Place::kTop, array, 0, 0, {}};
      return true;
    }
    if (depth_ == kDeepest) return false;  // no record is so deep
    Frame& outer = frames_[depth_ - 1];
    int test = 0;
    // Of the arrays, just disks and tests give their elements a place by index; a container inside
    // another array is kOther.
    Place place = outer.array && outer.place != Place::kDisks && outer.place != Place::kTests
                      ? Place::kOther
                      : Inner(outer, &test);
    if (outer.place == Place::kTests) v_.test_count = outer.index + 1;
    if (place == Place::kLatency) v_.has_latency = true;
    frames_[depth_++] = Frame{place, array, 0, test, {}};
    return true;
  }

  bool Close() {
    --depth_;
    // The closed container was one element of the array around it. Take counts scalars the same
    // way, so index is right for mixed arrays.
    if (depth_ > 0 && frames_[depth_ - 1].array) ++frames_[depth_ - 1].index;
    return true;
  }

  // Null counts as absent and leaves the target as it was. Another type marks the whole line bad,
  // but the parse goes on; of two strings under the same key the later one stays.
  void Text(std::string& into, const Value& value) {
    if (value.kind == Value::kString) into = *value.s;
    else if (value.kind != Value::kNull) v_.bad_type = true;
  }
  // Negative numbers and floats are refused, so 5 is a count while -5 and 5.0 make the line
  // unreadable.
  void Count(std::optional<std::uint64_t>& into, const Value& value) {
    if (value.kind == Value::kInteger) into = value.u;
    else if (value.kind != Value::kNull) v_.bad_type = true;
  }
  // A figure may be written as 12 or 12.0: integers arrive here already converted in d.
  void Number(std::optional<double>& into, const Value& value) {
    if (value.kind == Value::kInteger || value.kind == Value::kFloat || value.kind == Value::kNegative)
      into = value.d;
    else if (value.kind != Value::kNull) v_.bad_type = true;
  }
  void Latency(PhaseLatency& into, const std::string& k, const Value& value) {
    std::optional<std::uint64_t> n;
    Count(n, value);
    if (!n) return;
    // Each value sets its own bit in has, so a missing percentile stays apart from one of 0 ns.
    if (k == "p50_ns"sv) into.p50_ns = *n, into.has |= PhaseLatency::kP50;
    else if (k == "p99_ns"sv) into.p99_ns = *n, into.has |= PhaseLatency::kP99;
    else if (k == "max_ns"sv) into.max_ns = *n, into.has |= PhaseLatency::kMax;
  }

  // Files a scalar by the place of the innermost container and its key. At the top level, for
  // example, an unknown key is passed over with no check of its type.
  bool Take(const Value& value) {
    if (depth_ == 0) return true;  // a bare value: not an object, said after the parse
    Frame& f = frames_[depth_ - 1];
    const std::string& k = f.key;
    switch (f.place) {
      case Place::kTop:
        if (k == "schema"sv) {
          // Here null is a wrong type, unlike in Text or Count. A negative schema is let through
          // and fails the range check in Parse.
          if (value.kind == Value::kInteger || value.kind == Value::kNegative)
            v_.schema = static_cast<std::int64_t>(value.u);
          else v_.bad_type = true;
        } else if (k == "start"sv) Text(v_.start, value);
        else if (k == "status"sv) Text(v_.status, value);
        else if (k == "mode"sv) Text(v_.mode, value);
        else if (k == "stopped_ns"sv) Count(v_.stopped_ns, value);
        break;
      case Place::kHost:
        if (k == "name"sv) Text(v_.host, value);
        break;
      case Place::kKernel:
        if (k == "sysname"sv) Text(v_.sysname, value);
        else if (k == "release"sv) Text(v_.release, value);
        else if (k == "machine"sv) Text(v_.machine, value);
        break;
      case Place::kDrive:
        if (k == "letter"sv) Text(v_.letter, value);
        else if (k == "path"sv) Text(v_.path, value);
        else if (k == "fs"sv) Text(v_.fs, value);
        else if (k == "device"sv) Text(v_.device, value);
        break;
      case Place::kFirstDisk:
        if (k == "model"sv) Text(v_.disk_model, value);
        break;
      case Place::kFields:
        // Fields go by position. Null leaves a field empty but still uses up its position;
        // elements past kFieldCount are ignored.
        if (f.index < kFieldCount) Text(v_.fields[f.index], value);
        break;
      case Place::kCpu:
        if (k == "figure"sv) Number(v_.cpu, value);
        else if (k == "shown"sv) Text(v_.cpu_shown, value);
        break;
      case Place::kDisk:
        if (k == "figure"sv) Number(v_.disk, value);
        else if (k == "shown"sv) Text(v_.disk_shown, value);
        break;
      case Place::kTest: {
        Values::Test& t = v_.tests[f.test];
        if (k == "size"sv) Count(t.size, value);
        else if (k == "records"sv) Count(t.records, value);
        else if (k == "write_ns"sv) Count(t.write_ns, value);
        else if (k == "read_ns"sv) Count(t.read_ns, value);
        else if (k == "write_ms"sv) Count(t.write_ms, value);
        else if (k == "read_ms"sv) Count(t.read_ms, value);
        else if (k == "status"sv) Text(t.status, value);
        else if (k == "step"sv) Text(t.step, value);
        else if (k == "reason"sv) Text(t.reason, value);
        break;
      }
      case Place::kLatency: {
        // Undoes the offset from Inner: for read_latency of test index 2, f.test is kTestCount +
        // 2, which gives phase 1 and, by the remainder, test 2.
        int phase = f.test >= kTestCount ? 1 : 0;
        Latency(v_.tests[f.test % kTestCount].latency[phase], k, value);
        break;
      }
      case Place::kTests:
        // Null is let through and takes an index, so in [null, {...}] the object is the test with
        // index 1.
        if (value.kind != Value::kNull) v_.bad_type = true;  // a test is an object
        v_.test_count = f.index + 1;
        break;
      default:
        break;
    }
    // Must come after the switch, whose cases use the index of this very element.
    if (f.array) ++f.index;
    return true;
  }

  Values& v_;
  Frame frames_[kDeepest];
  int depth_ = 0;
  bool top_object_ = false;
};

// Reads exactly n digits from at on. On a short text or another character it returns false and
// leaves *value alone.
bool Digits(std::string_view s, std::size_t at, std::size_t n, int* value) {
  if (at + n > s.size()) return false;
  int v = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  *value = v;
  return true;
}

// Days since 1970-01-01 of a date in the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(int y, int m, int d) {
  // Years are counted from March, which puts the leap day last; January and February belong to the
  // year before. For 1970-01-01, y becomes 1969, era 4, yoe 369, doy 306 and doe 135080; 4 *
  // 146097 + 135080 - 719468 = 0.
  y -= m <= 2;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return static_cast<std::int64_t>(era) * 146097 + doe - 719468;
}

// The date of a day counted from 1970-01-01 (DaysFromCivil's inverse).
void CivilFromDays(std::int64_t z, int* y, int* m, int* d) {
  z += 719468;
  // Rounds down for negative days too, so that doe stays within 0 to 146096.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months from March as 0, so 10 and 11 are January and February and the year gets one added for
  // them. Day 0 gives doy 306, mp 10, and so January 1, 1970.
  const unsigned mp = (5 * doy + 2) / 153;
  *d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *y = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (*m <= 2));
}

// Gives a bad line a row of its own, so the listing can name it. The other members keep their
// defaults; number stays 0.
void Unreadable(HistoryRuns& runs, std::uint16_t input, std::uint32_t line) {
  HistoryRun row;
  row.origin = RunOrigin::kRecord;
  row.state = RunState::kUnreadable;
  row.input = input;
  row.first_line = row.last_line = row.fault_line = line;
  runs.rows.push_back(row);
}

std::optional<RunState> StateOf(const std::string& status) {
  for (RunStatus s : kRunStatuses)
    if (status == StatusWord(s)) return StateOfStatus(s);
  // A missing or unknown status ends here, and Parse refuses the record for it.
  return std::nullopt;
}

// A missing time is stored as 0 with its flag off; readers must look at the flag before the
// number.
void SetPhase(PhaseTime& p, const std::optional<std::uint64_t>& ns, const std::optional<std::uint64_t>& ms) {
  p.has_ns = ns.has_value();
  p.ns = ns.value_or(0);
  p.has_ms = ms.has_value();
  p.ms = static_cast<std::uint32_t>(ms.value_or(0));
}

// The failures of the tests as the report's failure lines say them.
std::string Failures(const Values& v) {
  // Joins the failed tests in order with "; ". Step "write" and reason "No space left on device"
  // give the file name followed by ": write failed: No space left on device".
  std::string out;
  for (int n = 0; n < kTestCount; ++n) {
    const Values::Test& t = v.tests[n];
    if (t.status != "failed") continue;
    if (!out.empty()) out += "; ";
    char name[kTestFileNameLength];
    PutTestFileName(n, name);
    // Appended by the array's size, not as a C string, so no terminating zero is needed.
    out.append(name, sizeof name);
    out += ": ";
    out += t.step.empty() ? std::string("a step") : t.step;
    out += " failed";
    if (!t.reason.empty()) out += ": " + t.reason;
  }
  return out;
}

}  // namespace

bool ParseIsoTime(std::string_view s, std::int64_t* seconds, int* offset_minutes, bool* utc) {
  int y, mo, d, h, mi, se;
  // The length is tested first, which keeps the fixed positions below in range. Position 19 must
  // start the zone, so fractions of a second are refused.
  if (s.size() < 20 || !Digits(s, 0, 4, &y) || s[4] != '-' || !Digits(s, 5, 2, &mo) || s[7] != '-' ||
      !Digits(s, 8, 2, &d) || s[10] != 'T' || !Digits(s, 11, 2, &h) || s[13] != ':' ||
      !Digits(s, 14, 2, &mi) || s[16] != ':' || !Digits(s, 17, 2, &se))
    return false;
  // The day is not checked against its month: February 30 passes and becomes a day in March.
  // AddRow notices this by turning the seconds back into text.
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || se > 60) return false;
  int offset = 0;
  std::string_view zone = s.substr(19);
  if (zone == "Z") {
    offset = 0;
  } else {
    int oh, om;
    if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || !Digits(zone, 1, 2, &oh) ||
        zone[3] != ':' || !Digits(zone, 4, 2, &om))
      return false;
    // In seconds, positive east of UTC: +01:00 is 3600, so 18:05:31 local becomes 17:05:31 UTC.
    // The outputs are written only after every check has passed.
    offset = (oh * 60 + om) * 60 * (zone[0] == '-' ? -1 : 1);
  }
  *seconds = DaysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + se - offset;
  if (offset_minutes) *offset_minutes = offset / 60;
  if (utc) *utc = zone == "Z";
  return true;
}

// A line parsed, not yet a row: done away from the rows (on a worker) so
// that several lines can be parsed at once.
struct Parsed {
  std::uint32_t line = 0;
  bool ok = false;
  RunState state = RunState::kUnreadable;
  Values v;
};

// Lines gathered to be parsed together.
struct Batch {
  std::string bytes;
  // Offset and length rather than pointers, because bytes may move when it grows. Entry i belongs
  // to lines[i].
  std::vector<std::pair<std::size_t, std::size_t>> spans;  // of each line in bytes
  std::vector<std::uint32_t> lines;
};

namespace {

// Works on its arguments alone and never on the rows, which is what lets it run on several threads
// at once.
void Parse(std::string_view text, Parsed& out) {
  Values& v = out.v;
  v.clear();
  Reader reader(v);
  // The last argument makes anything but white space after the value an error, so two objects on
  // one line are refused.
  bool parsed = Json::sax_parse(text.begin(), text.end(), &reader, Json::input_format_t::json, true);
  std::optional<RunState> state = StateOf(v.status);
  // One failed condition makes the whole line unreadable, even if the JSON parsed well: schema
  // must be present and within 1 to kRecordSchema, and status must be a known word.
  out.ok = parsed && reader.object_at_top() && v.schema && *v.schema >= 1 && *v.schema <= kRecordSchema &&
           !v.bad_type && state;
  out.state = state.value_or(RunState::kUnreadable);
}

// Appends exactly one row, readable or not. It has to be called in line order and from one thread,
// since it also adds to the text pool and the latencies.
void AddRow(HistoryRuns& runs, std::uint16_t input, const Parsed& p) {
  if (!p.ok) return Unreadable(runs, input, p.line);
  const Values& v = p.v;
  const std::uint32_t line = p.line;
  HistoryRun row;
  row.origin = RunOrigin::kRecord;
  row.state = p.state;
  row.input = input;
  row.number = line;
  row.first_line = row.last_line = line;
  // A mode that is neither word leaves has_mode off, and sync then means nothing.
  row.has_mode = v.mode == ModeWord(true) || v.mode == ModeWord(false);
  row.sync = v.mode == ModeWord(true);
  row.has_cpu = v.cpu.has_value();
  row.cpu = v.cpu.value_or(0);
  row.has_disk = v.disk.has_value();
  row.disk = v.disk.value_or(0);
  row.has_stopped = v.stopped_ns.has_value();
  row.stopped_ns = v.stopped_ns.value_or(0);
  int offset = 0;
  row.has_start = ParseIsoTime(v.start, &row.start_seconds, &offset, &row.start_utc);
  // Fits 16 bits: two digits each for hours and minutes allow at most 99 * 60 + 99 = 6039.
  row.start_offset = static_cast<std::int16_t>(offset);
  // A time that would not come back the same from its seconds (a leap
  // second, a 24:00) is kept as its text.
  if (row.has_start && StartText(runs, row) != v.start) row.has_start = false;
  // Runs for a failed parse and for a failed round trip alike; StartText then returns this text
  // unchanged.
  if (!row.has_start) row.start = runs.Keep(v.start);
  row.host = runs.Keep(v.host);
  // Empty parts leave no double space: "Linux", "" and "x86_64" give "Linux x86_64".
  std::string kernel = v.sysname;
  for (const std::string* part : {&v.release, &v.machine}) {
    if (part->empty()) continue;
    if (!kernel.empty()) kernel += ' ';
    kernel += *part;
  }
  row.kernel = runs.Keep(kernel);
  // A letter that is not exactly one byte counts as not known.
  row.drive = v.letter.size() == 1 ? v.letter[0] : 0;
  row.drive_path = runs.Keep(v.path);
  row.fs = runs.Keep(v.fs);
  row.device = runs.Keep(v.device);
  row.disk_model = runs.Keep(v.disk_model);
  for (int i = 0; i < kFieldCount; ++i) row.fields[i] = runs.Keep(v.fields[i]);
  row.cpu_shown = runs.Keep(v.cpu_shown);
  row.disk_shown = runs.Keep(v.disk_shown);
  for (int n = 0; n < kTestCount; ++n) {
    const Values::Test& t = v.tests[n];
    RunTest& out = row.tests[n];
    out.size = static_cast<std::uint32_t>(t.size.value_or(0));
    out.records = static_cast<std::uint32_t>(t.records.value_or(0));
    SetPhase(out.write, t.write_ns, t.write_ms);
    SetPhase(out.read, t.read_ns, t.read_ms);
    out.failed = t.status == "failed";
    out.step = runs.Keep(t.step);
    out.reason = runs.Keep(t.reason);
  }
  if (v.has_latency) {
    row.has_latency = true;
    // Index of the row's first entry. An entry is pushed for each test, even one without latencies
    // (its has is 0), because LatencyOf finds test n at latency + n.
    row.latency = static_cast<std::uint32_t>(runs.latencies.size());
    for (int n = 0; n < kTestCount; ++n)
      runs.latencies.push_back(TestLatency{{v.tests[n].latency[0], v.tests[n].latency[1]}});
  }
  std::string detail = Failures(v);
  if (p.state == RunState::kStopped) {
    // As the report says it, without the phase the record does not name.
    std::string stop(kStoppedText.bytes, kStoppedText.count);
    // Without a time, or with 0, the length is left out; 2500000000 ns gives " for 2.5 s".
    if (v.stopped_ns && *v.stopped_ns > 0) {
      char length[32];
      std::snprintf(length, sizeof length, " for %.1f s", static_cast<double>(*v.stopped_ns) / 1e9);
      stop += length;
    }
    stop += ": its times include that";
    // The stop comes first, since it bears on the times of the whole run; failures follow after ";
    // ".
    detail = detail.empty() ? stop : stop + "; " + detail;
  }
  row.detail = runs.Keep(detail);
  runs.rows.push_back(row);
}

// Owns its batch, so the views into bytes hold until the end; the results carry their own copies
// of the texts.
std::vector<Parsed> ParseBatch(Batch batch) {
  std::vector<Parsed> out(batch.spans.size());
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i].line = batch.lines[i];
    Parse(std::string_view(batch.bytes).substr(batch.spans[i].first, batch.spans[i].second), out[i]);
  }
  return out;
}

// The oldest batch in flight, waited for, becomes rows.
void TakeOldest(RecordReader& r) {
  // Blocks until the batch is parsed, and needs at least one pending. Taking from the front keeps
  // rows in the order of the lines, whichever thread finishes first.
  std::vector<Parsed> parsed = r.pending.front().get();
  r.pending.pop_front();
  for (const Parsed& p : parsed) AddRow(*r.runs, r.input, p);
}

void Submit(RecordReader& r) {
  if (r.batch->spans.empty()) return;
  // Keeps at most workers batches in flight, which also bounds the memory when input comes faster
  // than it is parsed.
  if (r.pending.size() >= r.workers) TakeOldest(r);
  // The async policy makes the work start on another thread now rather than at get(). The batch is
  // then replaced by a fresh one, as a moved-from one has no state to rely on.
  r.pending.push_back(std::async(std::launch::async, ParseBatch, std::move(*r.batch)));
  *r.batch = Batch{};
}

// A line of the record, to be parsed with the others of its batch.
void Add(RecordReader& r, std::string_view text) {
  Batch& b = *r.batch;
  // Must come before the append: the size so far is where this line will start.
  b.spans.emplace_back(b.bytes.size(), text.size());
  b.lines.push_back(r.lines);
  b.bytes.append(text);
  // Checked after the append, so a batch can pass kBatchBytes by up to one line.
  if (b.bytes.size() >= kBatchBytes) Submit(r);
}

}  // namespace

void TakeRecordLine(HistoryRuns& runs, std::uint16_t input, std::uint32_t line, std::string_view text) {
  Parsed p;
  p.line = line;
  Parse(text, p);
  AddRow(runs, input, p);
}

namespace {

void PutDigits(std::string& s, int value, int digits) {
  char d[12];
  // Fills from the right and pads with zeros: 7 in two digits gives "07". The value must not be
  // negative, and digits at most 12.
  for (int i = digits - 1; i >= 0; --i, value /= 10) d[i] = static_cast<char>('0' + value % 10);
  s.append(d, static_cast<std::size_t>(digits));
}

}  // namespace

std::string StartText(const HistoryRuns& runs, const HistoryRun& row) {
  if (row.origin == RunOrigin::kReport || !row.has_start) return std::string(runs.Text(row.start));
  std::int64_t local = row.start_seconds + std::int64_t{row.start_offset} * 60;
  // Rounds down before 1970 as well: local -1 gives day -1 and second 86399 of it, 23:59:59 on
  // 1969-12-31.
  std::int64_t days = local >= 0 ? local / 86400 : (local - 86399) / 86400;
  auto in_day = static_cast<int>(local - days * 86400);
  int y, m, d;
  CivilFromDays(days, &y, &m, &d);
  std::string s;
  s.reserve(25);
  PutDigits(s, y, 4);
  s += '-';
  PutDigits(s, m, 2);
  s += '-';
  PutDigits(s, d, 2);
  s += 'T';
  PutDigits(s, in_day / 3600, 2);
  s += ':';
  PutDigits(s, in_day / 60 % 60, 2);
  s += ':';
  PutDigits(s, in_day % 60, 2);
  // "Z" and "+00:00" are the same time but different texts; start_utc keeps them apart, so
  // AddRow's comparison holds for both.
  if (row.start_utc) return s + 'Z';
  // The sign is written on its own and the parts come from the absolute value: -90 minutes gives
  // "-01:30".
  int offset = row.start_offset < 0 ? -row.start_offset : row.start_offset;
  s += row.start_offset < 0 ? '-' : '+';
  PutDigits(s, offset / 60, 2);
  s += ':';
  PutDigits(s, offset % 60, 2);
  return s;
}

std::string DateOf(const HistoryRuns& runs, const HistoryRun& row) {
  // A record row whose start is no time has no date set by AddRow, so this gives the empty text.
  if (row.origin == RunOrigin::kReport || !row.has_start) return std::string(runs.Text(row.date));
  return StartText(runs, row).substr(0, 10);
}

std::string TimeOf(const HistoryRuns& runs, const HistoryRun& row) {
  if (row.origin == RunOrigin::kReport || !row.has_start) return std::string(runs.Text(row.time));
  // The time stands at 11 to 18 in "2026-12-22T18:05:31+01:00", after the ten characters of the
  // date and the T.
  return StartText(runs, row).substr(11, 8);
}

// Defined here with the destructor because Batch is an incomplete type in the header, and
// unique_ptr needs the whole type to delete it.
RecordReader::RecordReader() : batch(std::make_unique<Batch>()) {}
RecordReader::~RecordReader() {
  // Waits for batches in flight but drops their results; rows come from them only through
  // EndRecords or later feeding.
  for (auto& f : pending) f.wait();
}

// Resets the line state but not batch or pending, so a reader used again must have been through
// EndRecords first. runs has to outlive the reading.
void BeginRecords(RecordReader& r, HistoryRuns& runs, std::uint16_t input, unsigned workers) {
  r.runs = &runs;
  r.input = input;
  r.lines = 0;
  r.too_long = false;
  r.line.clear();
  r.workers = workers;
}

namespace {

// A line, at once or (with workers) with its batch, keeping the order.
void Take(RecordReader& r, std::string_view text) {
  if (r.workers == 0) return TakeRecordLine(*r.runs, r.input, r.lines, text);
  Add(r, text);
}

void Unread(RecordReader& r) {
  if (r.workers == 0) return Unreadable(*r.runs, r.input, r.lines);
  // Earlier lines may still be in the batch or on a thread. They become rows first, or the
  // unreadable row would overtake them.
  Submit(r);
  while (!r.pending.empty()) TakeOldest(r);
  Unreadable(*r.runs, r.input, r.lines);
}

void EndLine(RecordReader& r) {
  // Blank lines are counted too, so the numbers match the input.
  ++r.lines;
  std::string_view text = r.line;
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  bool blank = text.find_first_not_of(" \t\r") == std::string_view::npos;
  // Asked before blank, because Keep has emptied an overlong line and it would pass for a blank
  // one.
  if (r.too_long) Unread(r);
  else if (!blank) Take(r, text);
  r.line.clear();
  r.too_long = false;
}

void Keep(RecordReader& r, const char* p, std::size_t n) {
  if (r.too_long) return;
  // From here to the line's end the bytes are dropped, so a line without end cannot fill the
  // memory. Exactly 1048576 bytes are still kept.
  if (r.line.size() + n > kLongestRecord) {
    r.too_long = true;
    r.line.clear();
    return;
  }
  r.line.append(p, n);
}

}  // namespace

void FeedRecords(RecordReader& r, const char* bytes, std::size_t count) {
  const char* p = bytes;
  const char* end = bytes + count;
  while (p < end) {
    const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    // No line end in the rest: it waits in r.line for the next piece.
    if (!nl) return Keep(r, p, static_cast<std::size_t>(end - p));
    // An overlong line has an empty buffer as well, so too_long is asked too; else its tail would
    // be read as a new line.
    if (r.line.empty() && !r.too_long) {
      // Whole in this piece: read where it lies.
      std::string_view text(p, static_cast<std::size_t>(nl - p));
      ++r.lines;
      if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
      if (text.size() > kLongestRecord) Unread(r);
      else if (text.find_first_not_of(" \t") != std::string_view::npos) Take(r, text);
    } else {
      Keep(r, p, static_cast<std::size_t>(nl - p));
      EndLine(r);
    }
    p = nl + 1;
  }
}

void EndRecords(RecordReader& r) {
  // An overlong last line has nothing in r.line, but still has to get its unreadable row.
  if (!r.line.empty() || r.too_long) EndLine(r);
  if (r.workers == 0) return;
  // The last batch is seldom full, so it is sent here whatever its size, and then everything
  // pending is taken.
  Submit(r);
  while (!r.pending.empty()) TakeOldest(r);
}

InputKind KindOf(const char* bytes, std::size_t count) {
  // The first byte that is not white space decides, with no look at what follows. With none, or
  // with count 0, the caller has to ask again once more bytes are there.
  for (std::size_t i = 0; i < count; ++i) {
    char c = bytes[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    return c == '{' ? InputKind::kRecord : InputKind::kReport;
  }
  return InputKind::kUnknown;
}

}  // namespace report
