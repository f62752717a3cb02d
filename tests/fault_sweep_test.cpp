// Every file call of a whole run failed in turn, one per run: a run in the
// cached mode and in the device mode, with an earlier report in VORLA.LOG,
// earlier lines in the record and an earlier metrics file. Whatever
// fails, the run either meets no fault and succeeds, or says the failure
// and ends with 1; and it never leaves a test file or a temporary, never
// touches the earlier report or the earlier record lines, never leaves
// the metrics file anything but the old one or the new one whole, never
// crashes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "console/notice.h"
#include "os/errors.h"
#include "os/screen_model.h"
#include "tests/support/console_words.h"
#include "tests/support/fault_backend.h"
#include "tests/support/whole_run.h"

namespace {

using vtest::Call;
using vtest::Fault;

const char* const kTestFiles[] = {"VORLA001.TMP", "VORLA002.TMP", "VORLA003.TMP", "VORLA004.TMP",
                                  "VORLA005.TMP"};
constexpr char kReport[] = "VORLA.LOG";
constexpr char kRecord[] = "run.json";
constexpr char kMetrics[] = "vorla.prom";

bool IsTestFile(const std::string& file) {
  return std::find(std::begin(kTestFiles), std::end(kTestFiles), file) != std::end(kTestFiles);
}

// What the directory holds before the run: a report an earlier run wrote,
// whose last line is ended or not (a run cut short by a crash), and the
// earlier runs' record lines.
struct Setting {
  bool sync = false;
  bool earlier_ended = true;
};
constexpr Setting kCached{false, true}, kSync{true, true}, kUnended{false, false};

std::string EarlierReport(const Setting& s) {
  return "UVO Disk Subsystem Performance Test\r\nan earlier report\r\n" +
         std::string(s.earlier_ended ? "Disk Subsystem Performance (relative to type 1): 2.210\r\n"
                                     : "Date: 3/5/91   Time: 17:05");
}
const std::string kEarlierRecord = "{\"schema\":1,\"earlier\":1}\n{\"schema\":1,\"earlier\":2}\n";
const std::string kEarlierMetrics = "vorla_run_info{earlier=\"1\"} 1\n";

// The errno each kind of call fails with: the system's words for it are
// what the run must say.
int ErrorOf(Call call) {
  switch (call) {
    case Call::kOpen:
      return EACCES;
    case Call::kWrite:
      return ENOSPC;
    case Call::kDelete:
      return EPERM;
    case Call::kSeek:
      return EINVAL;
    default:
      return EIO;
  }
}

Fault FaultOf(Call call, const std::string& file, int nth, bool short_transfer = false) {
  Fault f;
  f.call = call;
  f.file = file;
  f.nth = nth;
  f.short_transfer = short_transfer;
  f.error = ErrorOf(call);
  if (call == Call::kThreadStart) f.code = os::ERROR_MAX_THRDS_REACHED;
  return f;
}

struct Outcome {
  int code = -1;
  int hits = 0;
  std::string said;  // the kept messages, as standard error gets them
  std::string row25;
  std::string report, record, metrics;
  std::vector<std::string> left;    // test files still in the directory
  std::vector<std::string> others;  // anything else in it but the run's files
};

// Where the runs go: in memory where there is a file system there. The
// device mode's writes reach the device one by one, which on a disk makes
// a run take a second; the calls are the same in memory.
vtest::TempDir Directory() {
  if (vtest::Writable("/dev/shm")) return vtest::TempDir("/dev/shm");
  return vtest::TempDir();
}

// The calls of a run by kind: each file's name and how many.
using Counts = std::map<Call, std::vector<std::pair<std::string, int>>>;

// One run with the faults given; `counted` gets the calls it made.
Outcome RunOnce(const Setting& s, const std::vector<Fault>& faults, Counts* counted = nullptr) {
  Outcome o;
  vtest::TempDir dir = Directory();
  dir.write(kReport, EarlierReport(s));
  dir.write(kRecord, kEarlierRecord);
  dir.write(kMetrics, kEarlierMetrics);
  vtest::FaultBackend backend;
  for (const Fault& f : faults) backend.fail(f);
  o.code = vtest::WholeRun(backend.test(), {{vtest::kEnter, vtest::kEsc}, s.sync, kRecord, kMetrics});
  o.hits = backend.hits();
  testing::internal::CaptureStderr();
  console::PrintNotices();
  o.said = testing::internal::GetCapturedStderr();
  // Row 25 as the run left it, before its end erased it for the shell.
  os::ScreenModel screen;
  std::string bytes = backend.test().screen();
  bytes = bytes.substr(0, bytes.rfind(vtest::kScreenEnd));
  screen.Feed(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  for (int c = 1; c <= os::ScreenModel::kCols; ++c) o.row25 += static_cast<char>(screen.cell(25, c).byte);
  o.row25.erase(o.row25.find_last_not_of(' ') + 1);
  o.report = dir.read(kReport);
  o.record = dir.read(kRecord);
  o.metrics = dir.read(kMetrics);
  for (const char* f : kTestFiles)
    if (dir.exists(f)) o.left.push_back(f);
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    std::string name = e.path().filename();
    if (!IsTestFile(name) && name != kReport && name != kRecord && name != kMetrics) o.others.push_back(name);
  }
  if (counted) {
    for (int k = 0; k < vtest::kCallKinds; ++k) {
      auto call = static_cast<Call>(k);
      for (const std::string& f : backend.files(call))
        (*counted)[call].push_back({f, backend.count(call, f)});
    }
  }
  return o;
}

// The calls of a run without faults, counted once per setting.
const Counts& CleanCounts(const Setting& s) {
  static std::map<std::pair<bool, bool>, Counts> cache;
  auto key = std::make_pair(s.sync, s.earlier_ended);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  Counts c;
  Outcome o = RunOnce(s, {}, &c);
  EXPECT_EQ(o.code, 0) << o.said;
  return cache[key] = c;
}

// ---- the checks ----

std::string Describe(const Setting& s, const Fault& f) {
  std::ostringstream out;
  out << (s.sync ? "--sync" : "cached") << (s.earlier_ended ? "" : ", earlier report unended") << ": "
      << (f.short_transfer ? "short " : "") << vtest::CallName(f.call) << " #" << f.nth << " of "
      << (f.file.empty() ? "the run" : f.file);
  return out.str();
}

// What every run must keep to, fault or none. A thread's count of device
// reads that cannot be had is no failure: the run succeeds, and that
// test's bytes from the device are not known, said so in the report and
// null in the record.
void Check(const Setting& s, const Fault& f, const Outcome& o) {
  std::string what = Describe(s, f);
  if (o.hits != 0 && f.call == Call::kDeviceReads) {
    EXPECT_EQ(o.code, 0) << what << ": " << o.said;
    std::string not_known = "bytes from the device not known";
    std::size_t at = o.report.find(not_known);
    EXPECT_NE(at, std::string::npos) << what << "\n" << o.report;
    EXPECT_EQ(o.report.find(not_known, at + 1), std::string::npos) << what << ": one test's";
    nlohmann::json record = nlohmann::json::parse(
        o.record.substr(std::min(o.record.size(), kEarlierRecord.size())), nullptr, false);
    int unknown = 0;
    if (!record.is_discarded())
      for (const nlohmann::json& t : record["tests"]) unknown += t["read_latency"]["device_bytes"].is_null();
    EXPECT_EQ(unknown, 1) << what;
  } else if (o.hits == 0) {
    EXPECT_EQ(o.code, 0) << what << ": no fault met, and still " << o.said;
  } else {
    EXPECT_EQ(o.code, 1) << what << ": a failure gives 1";
    // A failure is said naming its file (a thread's, its test file) with
    // the system's reason; a short transfer has no errno, its file is named.
    const std::string named = f.file.empty() ? std::string(" failed: ") : f.file + ": ";
    EXPECT_NE(o.said.find(named), std::string::npos) << what << ": said\n" << o.said;
    if (!f.short_transfer) {
      const char* reason =
          f.code == os::ERROR_MAX_THRDS_REACHED ? "Cannot start another thread" : ::strerrordesc_np(f.error);
      EXPECT_NE(o.said.find(reason), std::string::npos) << what << ": the system's reason; said\n" << o.said;
    }
    EXPECT_NE(o.row25.find(named), std::string::npos) << what << ": row 25 shows " << o.row25;
  }

  // A test file that cannot be deleted is left, and only then.
  std::vector<std::string> may_stay;
  if (o.hits != 0 && f.call == Call::kDelete) may_stay.push_back(f.file);
  EXPECT_EQ(o.left, may_stay) << what << ": test files left";
  EXPECT_EQ(o.others, std::vector<std::string>{}) << what << ": files left beside";

  // The metrics file is the old one or the new one, whole.
  if (f.file == kMetrics && o.hits != 0) {
    EXPECT_EQ(o.metrics, kEarlierMetrics) << what << ": the old metrics are kept";
  } else {
    EXPECT_EQ(o.metrics.rfind("# HELP vorla_run_info ", 0), 0u) << what << ": " << o.metrics;
    EXPECT_NE(o.metrics.find("vorla_run_status{status=\"" + std::string(o.code == 0 ? "complete" : "failed") +
                             "\"} 1\n"),
              std::string::npos)
        << what << ": " << o.metrics;
  }

  std::string earlier = EarlierReport(s);
  EXPECT_EQ(o.report.substr(0, earlier.size()), earlier) << what << ": the earlier report is kept";
  std::string added = o.report.substr(std::min(o.report.size(), earlier.size()));
  if (!s.earlier_ended && !added.empty()) {
    EXPECT_EQ(added.substr(0, 2), std::string("\r\n").substr(0, added.size()))
        << what << ": the unended last line is ended first";
  }

  EXPECT_EQ(o.record.substr(0, kEarlierRecord.size()), kEarlierRecord)
      << what << ": the earlier record lines";
  // A record written whole says the run's result; one whose own write or
  // close failed cannot say that it did, and is whole or absent.
  std::string line = o.record.substr(std::min(o.record.size(), kEarlierRecord.size()));
  if (f.file == kRecord && o.hits != 0 && !line.empty()) {
    EXPECT_EQ(line.back(), '\n') << what << ": a record cut off";
    EXPECT_FALSE(nlohmann::json::parse(line, nullptr, false).is_discarded()) << what << ": " << line;
  }
  if (f.file != kRecord || o.hits == 0) {
    ASSERT_FALSE(line.empty()) << what << ": no record line";
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << what;
    EXPECT_EQ(line.back(), '\n') << what;
    nlohmann::json record = nlohmann::json::parse(line, nullptr, false);
    ASSERT_FALSE(record.is_discarded()) << what << ": " << line;
    // The metrics are written after the record, which cannot tell of them.
    if (f.file != kMetrics || o.hits == 0) {
      EXPECT_EQ(record["exit"], o.code) << what;
    }
  }
}

// ---- the backend the sweep trusts ----

// The chosen call of the chosen file fails with the system's words and
// nothing else does; the counts are by kind and file; a failed close still
// lets the descriptor go; a short transfer moves half; the screen passes
// through to the test backend beneath, uncounted.
TEST(FaultBackend, FailsTheChosenCallOfTheChosenFileAndCountsTheRest) {
  vtest::TempDir dir = Directory();
  vtest::FaultBackend b;
  b.fail(FaultOf(Call::kWrite, "B.TMP", 2));
  b.fail(FaultOf(Call::kClose, "A.TMP", 1));
  b.fail(FaultOf(Call::kRead, "B.TMP", 1, true));
  os::FileHandle a = 0, h = 0;
  std::uint16_t action = 0, n = 0;
  const std::uint16_t kCreate = os::FILE_CREATE | os::FILE_TRUNCATE, kOpen = os::FILE_OPEN;
  const std::uint16_t kMode = os::OPEN_ACCESS_READWRITE | os::OPEN_SHARE_DENYREADWRITE;
  ASSERT_EQ(os::DosOpen("C:A.TMP", &a, &action, 0, 0, kCreate, kMode, 0), os::kNoError);
  ASSERT_EQ(os::DosOpen("./B.TMP", &h, &action, 0, 0, kCreate, kMode, 0), os::kNoError);
  EXPECT_EQ(b.name(a), "A.TMP");
  EXPECT_EQ(b.name(h), "B.TMP");
  EXPECT_EQ(os::DosWrite(a, "aaaa", 4, &n), os::kNoError);
  EXPECT_EQ(os::DosWrite(a, "aaaa", 4, &n), os::kNoError) << "the second write of another file";
  EXPECT_EQ(os::DosWrite(h, "bbbb", 4, &n), os::kNoError);
  std::uint16_t rc = os::DosWrite(h, "cccc", 4, &n);
  EXPECT_EQ(rc, os::ERROR_DISK_FULL);
  EXPECT_EQ(n, 0);
  EXPECT_STREQ(os::ErrorReason(rc), "No space left on device");
  EXPECT_EQ(os::DosWrite(os::kStdout, "screen", 6, &n), os::kNoError);
  EXPECT_EQ(b.test().screen(), "screen");
  EXPECT_EQ(b.count(Call::kWrite), 4) << "the screen's write is not counted";
  EXPECT_EQ(b.count(Call::kWrite, "A.TMP"), 2);
  EXPECT_EQ(b.count(Call::kWrite, "B.TMP"), 2);
  EXPECT_EQ(b.files(Call::kWrite), (std::vector<std::string>{"A.TMP", "B.TMP"}));

  rc = os::DosClose(a);
  EXPECT_EQ(rc, os::ERROR_GEN_FAILURE);
  EXPECT_STREQ(os::ErrorReason(rc), "Input/output error");
  EXPECT_EQ(::fcntl(a, F_GETFD), -1) << "the descriptor is closed all the same";
  EXPECT_EQ(b.name(a), "");
  EXPECT_EQ(dir.read("A.TMP"), "aaaaaaaa");

  std::uint64_t at = 1;
  EXPECT_EQ(os::DosChgFilePtr(h, 0, os::FILE_BEGIN, &at), os::kNoError);
  char buffer[4] = {};
  EXPECT_EQ(os::DosRead(h, buffer, 4, &n), os::kNoError) << "a short read says nothing";
  EXPECT_EQ(n, 2);
  EXPECT_EQ(std::string(buffer, 2), "bb");
  EXPECT_EQ(os::DosChgFilePtr(h, 0, os::FILE_CURRENT, &at), os::kNoError);
  EXPECT_EQ(at, 2u) << "and moved only what it says";
  EXPECT_EQ(os::DosClose(h), os::kNoError);
  EXPECT_EQ(dir.read("B.TMP"), "bbbb") << "the failed write wrote nothing";
  EXPECT_EQ(b.hits(), 3);
  EXPECT_EQ(os::DosOpen("B.TMP", &h, &action, 0, 0, kOpen, kMode, 0), os::kNoError);
  EXPECT_EQ(os::DosClose(h), os::kNoError);
  EXPECT_EQ(b.count(Call::kOpen, "B.TMP"), 2);
}

// ---- the sweep ----

// The calls of a file a sweep fails: all of them, but of a test file's
// hundreds or thousands of records the first five, five through the middle
// and the last five.
std::vector<int> Spread(const std::string& file, int count) {
  std::vector<int> n;
  if (!IsTestFile(file) || count <= 15) {
    for (int i = 1; i <= count; ++i) n.push_back(i);
    return n;
  }
  for (int i = 1; i <= 5; ++i) n.push_back(i);
  for (int i = 1; i <= 5; ++i) n.push_back(count * i / 6);
  for (int i = count - 4; i <= count; ++i) n.push_back(i);
  return n;
}

// The run the sweep fails calls of makes the calls it is meant to sweep:
// the look at the report's last line (a seek back and a read of two
// bytes), the record's look (one byte), and in the device mode one flush
// (open, reset, close) per test between its write and read phases and
// the count of what each read phase fetched from the device.
TEST(SweptRun, MakesTheCallsSwept) {
  for (const Setting& s : {kCached, kSync, kUnended}) {
    SCOPED_TRACE(Describe(s, {}));
    const Counts& counts = CleanCounts(s);
    auto count = [&](Call call, const std::string& file) {
      auto it = counts.find(call);
      if (it == counts.end()) return 0;
      for (const auto& [f, n] : it->second)
        if (f == file) return n;
      return 0;
    };
    EXPECT_GE(count(Call::kSeek, kReport), 2) << "to the end, back for the look";
    EXPECT_EQ(count(Call::kRead, kReport), 1) << "the look";
    EXPECT_GE(count(Call::kSeek, kRecord), 1) << "back for the look";
    EXPECT_EQ(count(Call::kRead, kRecord), 1) << "the look";
    EXPECT_EQ(count(Call::kThreadStart, ""), 5);
    EXPECT_EQ(count(Call::kDeviceReads, ""), s.sync ? 10 : 0) << "before and after each read phase";
    for (const char* file : kTestFiles) {
      EXPECT_EQ(count(Call::kOpen, file), s.sync ? 3 : 2) << file;
      EXPECT_EQ(count(Call::kResetBuffer, file), s.sync ? 1 : 0) << file;
      EXPECT_EQ(count(Call::kClose, file), s.sync ? 3 : 2) << file;
      EXPECT_EQ(count(Call::kDelete, file), 1) << file;
      EXPECT_GE(count(Call::kWrite, file), 100) << file;
    }
  }
}

// A kind of call, swept over one setting.
struct Sweep {
  Setting setting;
  Call call;
  bool short_transfer;
  const char* name;
};

// Named by its name in the listing, not by its bytes.
void PrintTo(const Sweep& sweep, std::ostream* out) { *out << sweep.name; }

class FaultSweep : public testing::TestWithParam<Sweep> {};

TEST_P(FaultSweep, EveryCallFailedInTurn) {
  const Sweep& p = GetParam();
  const Counts& clean = CleanCounts(p.setting);
  auto it = clean.find(p.call);
  ASSERT_NE(it, clean.end()) << "a clean run makes no " << vtest::CallName(p.call) << " call";
  int cases = 0;
  for (const auto& [file, count] : it->second) {
    for (int n : Spread(file, count)) {
      Fault f = FaultOf(p.call, file, n, p.short_transfer);
      Check(p.setting, f, RunOnce(p.setting, {f}));
      ++cases;
    }
  }
  RecordProperty("cases", cases);
}

INSTANTIATE_TEST_SUITE_P(Calls, FaultSweep,
                         testing::Values(Sweep{kCached, Call::kOpen, false, "cached_open"},
                                         Sweep{kCached, Call::kRead, false, "cached_read"},
                                         Sweep{kCached, Call::kWrite, false, "cached_write"},
                                         Sweep{kCached, Call::kClose, false, "cached_close"},
                                         Sweep{kCached, Call::kDelete, false, "cached_delete"},
                                         Sweep{kCached, Call::kSeek, false, "cached_seek"},
                                         Sweep{kCached, Call::kThreadStart, false, "cached_thread_start"},
                                         Sweep{kCached, Call::kQueryOutput, false, "cached_output_query"},
                                         Sweep{kCached, Call::kOpenOutput, false, "cached_output_open"},
                                         Sweep{kCached, Call::kCloseOutput, false, "cached_output_close"},
                                         Sweep{kCached, Call::kRead, true, "cached_short_read"},
                                         Sweep{kCached, Call::kWrite, true, "cached_short_write"},
                                         Sweep{kSync, Call::kOpen, false, "sync_open"},
                                         Sweep{kSync, Call::kRead, false, "sync_read"},
                                         Sweep{kSync, Call::kWrite, false, "sync_write"},
                                         Sweep{kSync, Call::kClose, false, "sync_close"},
                                         Sweep{kSync, Call::kDelete, false, "sync_delete"},
                                         Sweep{kSync, Call::kResetBuffer, false, "sync_reset_buffer"},
                                         Sweep{kSync, Call::kSeek, false, "sync_seek"},
                                         Sweep{kSync, Call::kThreadStart, false, "sync_thread_start"},
                                         Sweep{kSync, Call::kDeviceReads, false, "sync_device_reads"},
                                         Sweep{kSync, Call::kRead, true, "sync_short_read"},
                                         Sweep{kSync, Call::kWrite, true, "sync_short_write"},
                                         Sweep{kUnended, Call::kSeek, false, "unended_seek"},
                                         Sweep{kUnended, Call::kRead, false, "unended_read"},
                                         Sweep{kUnended, Call::kWrite, false, "unended_write"}),
                         [](const testing::TestParamInfo<Sweep>& sweep) {
                           return std::string(sweep.param.name);
                         });

// ---- the faults the sweep found, mended: one case each ----

void RunAndCheck(const Setting& s, const Fault& f) { Check(s, f, RunOnce(s, {f})); }

// The look at the report's last two bytes (its step back, its read, a read
// that moves one byte), the step to the end after it, or the write of the
// missing CR LF failing: said, and nothing of this run is glued to the
// last line.
TEST(FoundBySweep, AFailedRepairOfTheReportsLastLineIsSaid) {
  RunAndCheck(kCached, FaultOf(Call::kSeek, kReport, 2));
  RunAndCheck(kSync, FaultOf(Call::kRead, kReport, 1));
  RunAndCheck(kCached, FaultOf(Call::kRead, kReport, 1, true));
  RunAndCheck(kCached, FaultOf(Call::kSeek, kReport, 3));
  RunAndCheck(kUnended, FaultOf(Call::kRead, kReport, 1));
  RunAndCheck(kUnended, FaultOf(Call::kWrite, kReport, 1));
}

// The record's look at its last byte reading nothing is a failure, not an
// ended line.
TEST(FoundBySweep, TheRecordsLookReadingNothingIsAFailure) {
  RunAndCheck(kCached, FaultOf(Call::kRead, kRecord, 1, true));
}

// A record whose write fails part-way (a full disk) is cut back to where
// its line began: none is left half-written.
TEST(FoundBySweep, ARecordWrittenInPartIsCutBack) {
  for (bool short_write : {true, false}) {
    Fault f = FaultOf(Call::kWrite, kRecord, 1, short_write);
    Outcome o = RunOnce(kCached, {f});
    Check(kCached, f, o);
    EXPECT_EQ(o.record, kEarlierRecord) << short_write;
  }
}

// A write to a test file said to succeed that moves less than its record
// fails the test instead of being timed as a whole record.
TEST(FoundBySweep, AShortWriteToATestFileFailsTheTest) {
  RunAndCheck(kCached, FaultOf(Call::kWrite, "VORLA003.TMP", 500, true));
}

// In the device mode a report failure said before the disk tests stays on
// row 25: the mode line does not wipe it.
TEST(FoundBySweep, AReportFailureStaysOnRow25InTheDeviceMode) {
  RunAndCheck(kSync, FaultOf(Call::kWrite, kReport, 1));
}

}  // namespace
