// The five disk test workers in whole runs: the calls each makes between
// its stamps, the times shown and reported, the files on the drive, and
// every way a test can fail.
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "console/notice.h"
#include "disktest/disktest.h"
#include "disktest/latency.h"
#include "disktest/outcome.h"
#include "disktest/progress.h"
#include "disktest/status.h"
#include "disktest/tdata.h"
#include "disktest/test_setup.h"
#include "os/errors.h"
#include "os/screen_model.h"
#include "report/latency_line.h"
#include "report/report.h"
#include "tests/support/console_words.h"
#include "tests/support/fault_backend.h"
#include "tests/support/test_backend.h"
#include "tests/support/whole_run.h"

namespace {

using os::FileHandle;

using vtest::Call;
using vtest::Ch;
using vtest::kBackspace;
using vtest::kEnter;
using vtest::kEsc;
using vtest::Row25;

struct DiskTest {
  std::string file;
  std::uint16_t size, count;
  std::uint32_t initial;
  int row;  // screen row of both times
};
const DiskTest kTests[] = {
    {"VORLA001.TMP", 1, 3000, 3000, 14},       {"VORLA002.TMP", 10, 2000, 20000, 15},
    {"VORLA003.TMP", 100, 1000, 100000, 16},   {"VORLA004.TMP", 1000, 300, 300000, 17},
    {"VORLA005.TMP", 10000, 100, 1000000, 18},
};
const std::string kRows[] = {"1         3,000    ", "10        2,000    ", "100       1,000    ",
                             "1,000     300      ", "10,000    100      "};

// Real files through the one fault backend, with per worker thread: a
// clock that steps by one on every file call (so a phase's time is the
// number of calls in it), a log of the calls with the clock reads and the
// screen updates among them, and the state of each file right after it was
// created.
class Recorder : public vtest::FaultBackend {
 public:
  struct Created {
    long long size = -1;
    std::uint16_t action = 0;
    bool in_mapped = false;  // found in the mapped directory, if any
  };

  std::string mapped_dir;  // where a drive letter other than C points

  Recorder() {
    // Worker clocks start just before the wrap of 2^32.
    clockWorkers(0xFFFFF000u, {{Call::kOpen, 1},
                               {Call::kWrite, 1},
                               {Call::kRead, 1},
                               {Call::kClose, 1},
                               {Call::kDelete, 1},
                               {Call::kResetBuffer, 1}});
  }
  std::string screen() { return test().screen(); }

  std::map<std::string, Created> created() {
    std::lock_guard<std::mutex> g(mu_);
    return created_;
  }
  std::vector<std::vector<std::string>> logs() {
    std::lock_guard<std::mutex> g(mu_);
    std::vector<std::vector<std::string>> out;
    for (auto& l : logs_) out.push_back(*l);
    return out;
  }

  std::uint16_t DosOpen(const char* name, FileHandle* h, std::uint16_t* action, std::uint32_t size,
                        std::uint16_t attr, std::uint16_t flags, std::uint16_t mode) override {
    std::string file = vtest::FileName(name);
    char ev[128];
    std::snprintf(ev, sizeof ev, "open %s %lu 0x%02x 0x%02x", file.c_str(), static_cast<unsigned long>(size),
                  flags, mode);
    Log(ev);
    std::uint16_t rc = FaultBackend::DosOpen(name, h, action, size, attr, flags, mode);
    if (rc == os::kNoError && size != 0) {
      Created c;
      struct stat st {};
      std::string where = name[1] == ':' && name[0] != 'C' ? mapped_dir + "/" + file : file;
      if (::stat(where.c_str(), &st) == 0) c.size = st.st_size;
      c.action = *action;
      c.in_mapped = !mapped_dir.empty() && ::stat((mapped_dir + "/" + file).c_str(), &st) == 0;
      std::lock_guard<std::mutex> g(mu_);
      created_[file] = c;
    }
    return rc;
  }
  std::uint16_t DosWrite(FileHandle h, const void* b, std::uint16_t n, std::uint16_t* a) override {
    if (h == os::kStdout) {
      Log("screen");
      return FaultBackend::DosWrite(h, b, n, a);
    }
    bool zeros = true;
    for (std::uint16_t i = 0; i < n; ++i) zeros = zeros && static_cast<const char*>(b)[i] == 0;
    Log("write " + std::to_string(n) + " " + name(h) + (zeros ? "" : " not zeros"));
    return FaultBackend::DosWrite(h, b, n, a);
  }
  std::uint16_t DosRead(FileHandle h, void* b, std::uint16_t n, std::uint16_t* a) override {
    Log("read " + std::to_string(n) + " " + name(h));
    asked_ += n;
    return FaultBackend::DosRead(h, b, n, a);
  }
  // A device that delivers what the thread's reads ask for, no more.
  std::uint16_t threadDeviceReads(std::uint64_t* bytes) override {
    Log("device reads");
    std::uint16_t rc = FaultBackend::threadDeviceReads(bytes);
    if (rc == os::kNoError) *bytes = asked_;
    return rc;
  }
  std::uint16_t DosClose(FileHandle h) override {
    Log("close " + name(h));
    return FaultBackend::DosClose(h);
  }
  std::uint16_t DosResetBuffer(FileHandle h) override {
    Log("reset " + name(h));
    return FaultBackend::DosResetBuffer(h);
  }
  std::uint16_t DosDelete(const char* name) override {
    Log("delete " + vtest::FileName(name));
    return FaultBackend::DosDelete(name);
  }
  std::uint32_t msecs() override {
    Log("msecs");
    return FaultBackend::msecs();
  }

 private:
  static thread_local std::vector<std::string>* log_;
  static thread_local std::uint64_t asked_;

  // A worker's event; a screen update, however many writes it takes, is
  // one event.
  void Log(const std::string& event) {
    if (!onWorker()) return;
    std::lock_guard<std::mutex> g(mu_);
    if (!log_) {
      logs_.push_back(std::make_unique<std::vector<std::string>>());
      log_ = logs_.back().get();
    }
    if (event == "screen" && !log_->empty() && log_->back() == "screen") return;
    log_->push_back(event);
  }

  std::mutex mu_;
  std::vector<std::unique_ptr<std::vector<std::string>>> logs_;
  std::map<std::string, Created> created_;
};

thread_local std::vector<std::string>* Recorder::log_ = nullptr;
thread_local std::uint64_t Recorder::asked_ = 0;

// A whole run with drive letter `drive` and the form left at once; the
// processor loop takes 2,500 ms and the disk tests 60,000.
int WholeRun(Recorder& r, char drive = 'C', bool sync = false) {
  if (drive == 'C') return vtest::WholeRun(r.test(), {{kEnter, kEsc}, sync});
  return vtest::WholeRun(r.test(), {{kBackspace, Ch(drive), kEnter, kEsc}, sync});
}

// A finished phase's time: one clock step per call in it.
std::uint32_t WriteTime(const DiskTest& t) { return t.count + 2u; }  // open, writes, close
std::uint32_t ReadTime(const DiskTest& t) { return t.count + 3u; }   // open, reads, close, delete

std::string Six(std::uint32_t v) {
  std::string s = std::to_string(v);
  return std::string(6 - s.size(), ' ') + s;
}

// One worker's update on the screen: red, cursor, six characters.
std::string Shown(int row, int column, const std::string& six) {
  char cursor[16];
  std::snprintf(cursor, sizeof cursor, "\x1b[%02d;%02dH", row, column);
  return "\x1b[0;31;47m" + std::string(cursor) + six;
}

// The screen at the end of a good run: each test's two times in red on
// white, at their places.
void ExpectTimesShown(const std::string& bytes) {
  os::ScreenModel screen;
  screen.Feed(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  for (const DiskTest& t : kTests) {
    for (auto [column, time] : {std::pair{33, WriteTime(t)}, std::pair{60, ReadTime(t)}}) {
      std::string shown;
      for (int c = column; c < column + 6; ++c) {
        const os::ScreenModel::Cell& cell = screen.cell(t.row, c);
        shown += static_cast<char>(cell.byte);
        EXPECT_EQ(cell.pen, (os::ScreenModel::Pen{1, 7, false})) << t.file << " column " << c;
      }
      EXPECT_EQ(shown, Six(time)) << t.file << " column " << column;
    }
  }
}

bool Has(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

std::vector<std::string> TestFiles(const std::string& dir) {
  std::vector<std::string> found;
  for (const DiskTest& t : kTests) {
    struct stat st {};
    if (::lstat((dir + "/" + t.file).c_str(), &st) == 0) found.push_back(t.file);
  }
  return found;
}

// The report from the write table on: write and read times of the five
// tests (a failed test's as given), the failure lines, the disk line.
struct Times {
  std::string write[5], read[5];
};
Times GoodTimes() {
  Times t;
  for (int i = 0; i < 5; ++i) {
    t.write[i] = Six(WriteTime(kTests[i]));
    t.read[i] = Six(ReadTime(kTests[i]));
  }
  return t;
}
std::string Tail(const Times& t, const std::string& failures, const std::string& figure) {
  std::string s = "\r\n      Write Test\r\nRec Size  Records  msec\r\n";
  for (int i = 0; i < 5; ++i) s += kRows[i] + t.write[i] + "\r\n";
  s += "\r\n       Read Test\r\nRec Size  Records  msec\r\n";
  for (int i = 0; i < 5; ++i) s += kRows[i] + t.read[i] + "\r\n";
  return s + failures + "\r\nDisk Subsystem Performance (relative to type 1): " + figure + "\r\n";
}
std::string TailOf(const std::string& log) {
  std::size_t at = log.find("\r\n      Write Test");
  return at == std::string::npos ? "(no tables) " + log : log.substr(at);
}

const char kInMemory[] = "the drive is in memory: not a device figure";

// The device mode's "Mode:" line, on a drive in memory or not.
std::string ModeLine(const std::string& dir) {
  return std::string("Mode: synchronous writes, cold reads") +
         (vtest::InMemory(dir) ? std::string("; ") + kInMemory : "") + "\r\n";
}

// The report's lines of phase times in the device mode, each call one
// clock step (1 ms) long: the records' times are their calls', the opens
// and closes apart; the read phase's end is its close and deletion, and
// the device delivers what the reads ask for. The write phases, then the
// read phases, of the tests measured: all but `failed`, whose write phase
// stands when it failed reading.
std::string LatencyLines(int failed = -1, bool failed_reading = false) {
  const std::string sizes[] = {"1", "10", "100", "1,000", "10,000"};
  const std::string bytes[] = {"3,000", "20,000", "100,000", "300,000", "1,000,000"};
  const std::string each = "median 1.00 ms, 99% 1.00 ms, 99.9% 1.00 ms, max 1.00 ms";
  std::string lines;
  for (int i = 0; i < 5; ++i)
    if (i != failed || failed_reading)
      lines += "Write times, " + sizes[i] + "-byte records: create 1.00 ms; synchronous writes " + each +
               "; close 1.00 ms\r\n";
  for (int i = 0; i < 5; ++i)
    if (i != failed)
      lines += "Read times, " + sizes[i] +
               "-byte records: open 1.00 ms; first read 1.00 ms; reads of a cold file with readahead " +
               each + "; close and delete 2.00 ms; " + bytes[i] + " bytes from the device\r\n";
  return lines;
}

// Run-length form of a call log, for readable comparisons.
std::vector<std::string> Squeeze(const std::vector<std::string>& log) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < log.size();) {
    std::size_t j = i;
    while (j < log.size() && log[j] == log[i]) ++j;
    out.push_back(j - i == 1 ? log[i] : log[i] + " x" + std::to_string(j - i));
    i = j;
  }
  return out;
}

TEST(DiskTests, EachWorkerMakesOneCallPerRecordAndNothingElseBetweenItsStamps) {
  vtest::TempDir dir;
  Recorder r;
  ASSERT_EQ(WholeRun(r), 0);
  std::map<std::string, std::vector<std::string>> by_file;
  for (const auto& log : r.logs()) {
    ASSERT_GE(log.size(), 2u);
    by_file[log[1].substr(5, 12)] = Squeeze(log);
  }
  ASSERT_EQ(by_file.size(), 5u) << "five worker threads";
  for (const DiskTest& t : kTests) {
    std::string rec = std::to_string(t.size) + " " + t.file;
    std::string n = " x" + std::to_string(t.count);
    std::vector<std::string> expected = {
        "msecs",  // write start
        "open " + t.file + " " + std::to_string(t.initial) + " 0x12 0x12",
        "write " + rec + n,
        "close " + t.file,
        "msecs",   // write end
        "screen",  // the time shown
        "msecs",   // read start
        "open " + t.file + " 0 0x01 0x20",
        "read " + rec + n,
        "close " + t.file,
        "delete " + t.file,
        "msecs",  // read end
        "screen",
    };
    EXPECT_EQ(by_file[t.file], expected) << t.file;
  }
  ExpectTimesShown(r.screen());
}

// The device mode: every open asks for writes that reach the device, and
// each read phase starts from the device, its file flushed and dropped
// from the cache before the read stamp; still one call per record, and a
// reading of the clock after each phase's open and after each record,
// none inside a call. The thread's count of device reads is taken outside
// the read phase's stamps. The report ends with the phases' times.
TEST(DiskTests, TheDeviceModeWritesThroughAndReadsCold) {
  vtest::TempDir dir;
  Recorder r;
  ASSERT_EQ(WholeRun(r, 'C', true), 0);
  std::map<std::string, std::vector<std::string>> by_file;
  for (const auto& log : r.logs()) by_file[log[1].substr(5, 12)] = Squeeze(log);
  ASSERT_EQ(by_file.size(), 5u);
  for (const DiskTest& t : kTests) {
    std::string rec = std::to_string(t.size) + " " + t.file;
    std::string n = " x" + std::to_string(t.count);
    std::vector<std::string> expected = {
        "msecs",  // write start
        "open " + t.file + " " + std::to_string(t.initial) + " 0x12 0x4012",
        "msecs",  // the create's end
    };
    std::vector<std::string> tail = {
        "close " + t.file,
        "msecs",                              // write end
        "screen",                             // the time shown
        "open " + t.file + " 0 0x01 0x4020",  // the flush, outside both phases
        "reset " + t.file,
        "close " + t.file,
        "device reads",
        "msecs",  // read start
        "open " + t.file + " 0 0x01 0x4020",
        "msecs",  // the open's end
        "msecs",  // after the check that it is the file written
    };
    auto records = [&](const std::string& call, std::vector<std::string>& into) {
      for (int i = 0; i < t.count; ++i) {
        into.push_back(call + " " + rec);
        into.push_back("msecs");
      }
    };
    records("write", expected);
    expected.insert(expected.end(), tail.begin(), tail.end());
    records("read", expected);
    for (const std::string& e : {"close " + t.file, "delete " + t.file, std::string("msecs"),
                                 std::string("device reads"), std::string("screen")})
      expected.push_back(e);
    EXPECT_EQ(by_file[t.file], Squeeze(expected)) << t.file;
  }
  ExpectTimesShown(r.screen());
  std::string log = dir.read("VORLA.LOG");
  const std::string last = "\r\nDisk Subsystem Performance (relative to type 1): 2.210\r\n" +
                           ModeLine(dir.path()) + LatencyLines();
  ASSERT_GE(log.size(), last.size());
  EXPECT_EQ(log.substr(log.size() - last.size()), last);
  EXPECT_TRUE(
      Has(r.screen(), Row25(vtest::InMemory(dir.path()) ? kInMemory : "synchronous writes, cold reads")));
}

TEST(DiskTests, ShowsAndReportsEveryTime) {
  vtest::TempDir dir;
  Recorder r;
  ASSERT_EQ(WholeRun(r), 0);
  std::string screen = r.screen();
  for (const DiskTest& t : kTests) {
    EXPECT_TRUE(Has(screen, Shown(t.row, 33, Six(WriteTime(t))))) << t.file;
    EXPECT_TRUE(Has(screen, Shown(t.row, 60, Six(ReadTime(t))))) << t.file;
  }
  EXPECT_EQ(TailOf(dir.read("VORLA.LOG")), Tail(GoodTimes(), "", "2.210"));
}

TEST(DiskTests, FilesAreCreatedAtFullSizeReplacedWhenStaleAndGoneAfterwards) {
  vtest::TempDir dir;
  dir.write("VORLA002.TMP", std::string(50000, 'x'));
  Recorder r;
  ASSERT_EQ(WholeRun(r), 0);
  auto created = r.created();
  for (const DiskTest& t : kTests) {
    EXPECT_EQ(created[t.file].size, static_cast<long long>(t.initial)) << t.file;
    EXPECT_EQ(created[t.file].action, t.file == "VORLA002.TMP" ? os::FILE_TRUNCATED : os::FILE_CREATED)
        << t.file;
  }
  EXPECT_TRUE(TestFiles(dir.path()).empty());
}

TEST(DiskTests, AMappedDriveGetsTheFilesAndTheReportStaysPut) {
  vtest::TempDir dir;
  std::string other = dir.path() + "/other";
  ASSERT_EQ(::mkdir(other.c_str(), 0755), 0);
  ::setenv("VORLA_DRIVE_D", other.c_str(), 1);
  Recorder r;
  r.mapped_dir = other;
  int code = WholeRun(r, 'd');
  ::unsetenv("VORLA_DRIVE_D");
  ASSERT_EQ(code, 0);
  auto created = r.created();
  for (const DiskTest& t : kTests) {
    EXPECT_TRUE(created[t.file].in_mapped) << t.file;
    EXPECT_EQ(created[t.file].size, static_cast<long long>(t.initial)) << t.file;
  }
  EXPECT_TRUE(TestFiles(other).empty());
  EXPECT_TRUE(TestFiles(dir.path()).empty());
  EXPECT_TRUE(Has(dir.read("VORLA.LOG"), "   Drive: d\r\n"));
  EXPECT_FALSE(dir.exists("other/VORLA.LOG"));
}

// A link planted as a test file is removed, never followed: the test
// writes a file of its own.
TEST(DiskTests, APlantedLinkIsRemovedNotFollowed) {
  vtest::TempDir dir;
  dir.write("TARGET", "precious");
  ASSERT_EQ(::symlink("TARGET", "VORLA003.TMP"), 0);
  Recorder r;
  EXPECT_EQ(WholeRun(r), 0);
  EXPECT_EQ(dir.read("TARGET"), "precious");
  EXPECT_TRUE(TestFiles(dir.path()).empty());
  EXPECT_EQ(TailOf(dir.read("VORLA.LOG")), Tail(GoodTimes(), "", "2.210"));
}

// Every tested step of every test, the device mode's flush among them,
// failed in turn with a table of errors: the failure is said on row 25 and
// in the report with the system's reason, the run ends with 1, the earlier
// report is kept byte for byte and no test file is left.
TEST(DiskTests, AFailedStepEndsItsTestAndTheRunSaysWhy) {
  const struct {
    Call kind;
    int nth;  // 0: the middle record
    int error;
    bool read_phase;
    const char* why;
    bool sync = false;  // the device mode, whose read phase starts with the flush
  } steps[] = {
      {Call::kOpen, 1, EACCES, false, "create failed: Permission denied"},
      {Call::kOpen, 1, ENOSPC, false, "create failed: No space left on device"},
      {Call::kWrite, 1, EIO, false, "write failed: Input/output error"},
      {Call::kWrite, 0, ENOSPC, false, "write failed: No space left on device"},
      {Call::kWrite, -1, EDQUOT, false, "write failed: Disk quota exceeded"},
      {Call::kClose, 1, EIO, false, "close failed: Input/output error"},
      {Call::kOpen, 2, EACCES, true, "open failed: Permission denied"},
      {Call::kOpen, 2, EWOULDBLOCK, true, "open failed: in use by another process"},
      {Call::kRead, 1, EIO, true, "read failed: Input/output error"},
      {Call::kRead, 0, EISDIR, true, "read failed: Is a directory"},
      {Call::kClose, 2, EIO, true, "close failed: Input/output error"},
      {Call::kResetBuffer, 1, EIO, true, "flush failed: Input/output error", true},
      {Call::kOpen, 2, EACCES, true, "flush failed: Permission denied", true},
      {Call::kClose, 2, EDQUOT, true, "flush failed: Disk quota exceeded", true},
      {Call::kOpen, 3, EACCES, true, "open failed: Permission denied", true},
  };
  const std::string earlier = "UVO Disk Subsystem Performance Test\r\nan earlier report\r\n";
  for (int n = 0; n < 5; ++n) {
    const DiskTest& test = kTests[n];
    for (const auto& s : steps) {
      vtest::TempDir dir;
      dir.write("VORLA.LOG", earlier);
      Recorder r;
      int nth = s.nth == 0 ? test.count / 2 + 1 : s.nth == -1 ? test.count : s.nth;
      r.fail({s.kind, test.file, nth, s.error});
      std::string what = test.file + ": " + s.why;
      EXPECT_EQ(WholeRun(r, 'C', s.sync), 1) << what;

      std::string screen = r.screen();
      for (int i = 0; i < 5; ++i) {
        const DiskTest& t = kTests[i];
        if (i != n) {
          EXPECT_TRUE(Has(screen, Shown(t.row, 33, Six(WriteTime(t))))) << what << "; " << t.file;
          EXPECT_TRUE(Has(screen, Shown(t.row, 60, Six(ReadTime(t))))) << what << "; " << t.file;
        } else if (s.read_phase) {
          EXPECT_TRUE(Has(screen, Shown(t.row, 33, Six(WriteTime(t))))) << what;
          EXPECT_TRUE(Has(screen, Shown(t.row, 60, "failed"))) << what;
        } else {
          EXPECT_TRUE(Has(screen, Shown(t.row, 33, "failed"))) << what;
          char read_pos[16];
          std::snprintf(read_pos, sizeof read_pos, "\x1b[%02d;60H", t.row);
          EXPECT_FALSE(Has(screen, read_pos)) << what << ": the read time is left blank";
        }
      }
      EXPECT_TRUE(Has(screen, Row25(what))) << what;
      EXPECT_TRUE(Has(screen, "\x1b[0;34;47m\x1b[19;60Hn/a")) << what;

      Times times = GoodTimes();
      if (s.read_phase) {
        times.read[n] = "failed";
      } else {
        times.write[n] = "failed";
        times.read[n] = "      ";
      }
      std::string log = dir.read("VORLA.LOG");
      EXPECT_EQ(log.substr(0, earlier.size()), earlier) << what;
      EXPECT_EQ(TailOf(log), Tail(times, what + "\r\n", "not rated (a disk test failed)") +
                                 (s.sync ? ModeLine(dir.path()) + LatencyLines(n, s.read_phase) : ""))
          << what;
      EXPECT_EQ(TestFiles(dir.path()), std::vector<std::string>{}) << what << ": no test file is left";
    }
  }
}

// Faults that are no failure of a call: a file that ends early, a file
// that cannot be deleted, several failures at once.
TEST(DiskTests, ShortReadsUndeletableFilesAndSeveralFailures) {
  const std::string short_why = "VORLA002.TMP: read failed: file ended after 5005 of 20000 bytes";
  const std::string delete_why = "VORLA004.TMP: delete failed: Permission denied";
  {
    vtest::TempDir dir;
    Recorder r;
    r.fail({Call::kRead, "VORLA002.TMP", 501, 0, true});
    EXPECT_EQ(WholeRun(r), 1);
    Times times = GoodTimes();
    times.read[1] = "failed";
    EXPECT_EQ(TailOf(dir.read("VORLA.LOG")),
              Tail(times, short_why + "\r\n", "not rated (a disk test failed)"));
    EXPECT_TRUE(Has(r.screen(), Row25(short_why)));
    EXPECT_TRUE(TestFiles(dir.path()).empty());
  }
  {
    vtest::TempDir dir;
    Recorder r;
    r.fail({Call::kDelete, "VORLA004.TMP", 1, EACCES});
    EXPECT_EQ(WholeRun(r), 1) << "a file left is a failure";
    EXPECT_EQ(TailOf(dir.read("VORLA.LOG")), Tail(GoodTimes(), delete_why + "\r\n", "2.210"))
        << "the times and the figure stand";
    EXPECT_TRUE(Has(r.screen(), Row25(delete_why)));
    EXPECT_TRUE(Has(r.screen(), Shown(17, 60, Six(ReadTime(kTests[3])))));
  }
  {
    vtest::TempDir dir;
    Recorder r;
    r.fail({Call::kWrite, "VORLA001.TMP", 10, EIO});
    r.fail({Call::kRead, "VORLA005.TMP", 1, EIO});
    r.fail({Call::kClose, "VORLA003.TMP", 1, EIO});
    EXPECT_EQ(WholeRun(r), 1);
    std::string screen = r.screen();
    std::size_t first = screen.find(vtest::kRow25At);
    ASSERT_NE(first, std::string::npos);
    EXPECT_TRUE(Has(screen, " (and 2 more, see VORLA.LOG)")) << screen.substr(first);
    std::string log = dir.read("VORLA.LOG");
    for (const char* why : {"VORLA001.TMP: write failed: Input/output error\r\n",
                            "VORLA003.TMP: close failed: Input/output error\r\n",
                            "VORLA005.TMP: read failed: Input/output error\r\n"})
      EXPECT_TRUE(Has(log, why)) << why;
    EXPECT_TRUE(TestFiles(dir.path()).empty());
  }
}

TEST(DiskTests, AThreadThatCannotStartIsReportedAndTheOthersRun) {
  const struct {
    std::set<int> starts;
    std::string failures;
  } cases[] = {
      {{3}, "VORLA003.TMP: start failed: Cannot start another thread\r\n"},
      {{1, 5},
       "VORLA001.TMP: start failed: Cannot start another thread\r\n"
       "VORLA005.TMP: start failed: Cannot start another thread\r\n"},
      {{1, 2, 3, 4, 5}, ""},
  };
  for (const auto& c : cases) {
    vtest::TempDir dir;
    Recorder r;
    for (int n : c.starts) r.fail({Call::kThreadStart, "", n, 0, false, os::ERROR_MAX_THRDS_REACHED});
    EXPECT_EQ(WholeRun(r), 1);
    Times times = GoodTimes();
    std::string failures;
    std::string screen = r.screen();
    for (int i = 0; i < 5; ++i) {
      if (!c.starts.count(i + 1)) continue;
      times.write[i] = "failed";
      times.read[i] = "      ";
      failures += kTests[i].file + ": start failed: Cannot start another thread\r\n";
      EXPECT_TRUE(Has(screen, Shown(kTests[i].row, 33, "failed"))) << kTests[i].file;
    }
    if (!c.failures.empty()) {
      EXPECT_EQ(failures, c.failures);
    }
    EXPECT_EQ(TailOf(dir.read("VORLA.LOG")), Tail(times, failures, "not rated (a disk test failed)"));
    EXPECT_TRUE(TestFiles(dir.path()).empty());
    EXPECT_EQ(r.logs().size(), 5 - c.starts.size());
  }
}

// The real services with the screen thrown away: nothing but the
// completion word orders a worker's stores before the main thread's reads,
// which is what ThreadSanitizer checks here.
class QuietScreen : public vtest::Layer {
 public:
  std::uint16_t DosWrite(FileHandle h, const void* b, std::uint16_t n, std::uint16_t* a) override {
    if (h != os::kStdout) return Layer::DosWrite(h, b, n, a);
    *a = n;
    return os::kNoError;
  }
  // The files are the real ones, untouched: the workers make their
  // calls themselves, as in a real run.
  bool plainFiles() const override { return true; }
};

TEST(DiskTests, OnTheRealClockTheTablesHoldTheWorkersTimes) {
  vtest::TempDir dir;
  QuietScreen quiet;
  unsigned char fs[18];
  ASSERT_EQ(os::DosQFSInfo(3, 1, fs, sizeof fs), os::kNoError) << "drive C is accepted";
  os::Selector global = 0, local = 0;
  os::DosGetInfoSeg(&global, &local);
  report::ResetReport();
  disktest::ResetTests();
  report::OpenReport();
  disktest::RunDiskTests(os::InfoSegmentOf(global));
  report::CloseReport();
  EXPECT_FALSE(disktest::AnyTestFailed());
  EXPECT_LE(disktest::TIME3 - disktest::TIME2, 600000u);
  std::string log = TailOf(dir.read("VORLA.LOG"));
  for (int i = 0; i < 5; ++i) {
    const disktest::TDATA& d = disktest::test_data[i];
    for (std::uint32_t time : {d.T1 - d.T0, d.T3 - d.T2}) {
      EXPECT_LE(time, disktest::TIME3 - disktest::TIME2) << kTests[i].file;
      EXPECT_TRUE(Has(log, kRows[i] + Six(time) + "\r\n")) << kTests[i].file << "\n" << log;
    }
  }
  EXPECT_TRUE(TestFiles(dir.path()).empty());
}

// Real --sync runs, on the disk under the temporary directory and in
// memory: every test and phase has one time per record, its open, its
// records and its close make up its time, and the device delivered the
// file to the reads (at least its size, the readahead may bring more),
// or nothing where the file system keeps its files in memory.
TEST(DiskTests, OnTheRealClockTheDeviceModesTimesMakeUpThePhasesAndTheDeviceIsCounted) {
  std::vector<std::string> bases = {""};
  if (std::string memory = vtest::MemoryDirectory(); !memory.empty()) bases.push_back(memory);
  for (const std::string& base : bases) {
    vtest::TempDir dir = base.empty() ? vtest::TempDir() : vtest::TempDir(base);
    SCOPED_TRACE(dir.path());
    const bool memory = vtest::InMemory(dir.path());
    QuietScreen quiet;
    unsigned char fs[18];
    ASSERT_EQ(os::DosQFSInfo(3, 1, fs, sizeof fs), os::kNoError);
    os::Selector global = 0, local = 0;
    os::DosGetInfoSeg(&global, &local);
    report::ResetReport();
    disktest::ResetTests();
    disktest::device_mode = true;
    report::OpenReport();
    disktest::RunDiskTests(os::InfoSegmentOf(global));
    report::CloseReport();
    disktest::device_mode = false;
    ASSERT_FALSE(disktest::AnyTestFailed());
    for (int i = 0; i < 5; ++i) {
      disktest::TestOutcome o = disktest::Outcome(i);
      for (bool read : {false, true}) {
        SCOPED_TRACE(kTests[i].file + (read ? " read" : " write"));
        const disktest::LatencyHistogram& h = disktest::PhaseLatency(i, read);
        const disktest::PhaseTimes& times = disktest::PhaseTimesOf(i, read);
        EXPECT_EQ(h.count(), kTests[i].count);
        EXPECT_EQ(times.open_ns + h.sum() + times.close_ns, read ? o.read_ns : o.write_ns);
        EXPECT_GT(times.open_ns, 0u);
        EXPECT_GT(times.close_ns, 0u);
        EXPECT_LE(h.min(), times.first_ns);
        EXPECT_LE(times.first_ns, h.max());
        EXPECT_LE(h.min(), h.Percentile(0.5));
        EXPECT_LE(h.Percentile(0.5), h.Percentile(0.99));
        EXPECT_LE(h.Percentile(0.999), h.max());
      }
      const disktest::DeviceReads& device = disktest::DeviceReadsOf(i);
      ASSERT_TRUE(device.known) << kTests[i].file;
      if (memory) EXPECT_EQ(device.bytes, 0u) << kTests[i].file;
      else EXPECT_GE(device.bytes, kTests[i].initial) << kTests[i].file;
    }
    EXPECT_EQ(disktest::AllRecordsDone(), disktest::AllRecords()) << "every record published";
    EXPECT_TRUE(TestFiles(dir.path()).empty());
  }
}

// Row 25 of a slow --sync run: the last test's writes and then its reads
// wait at their 50th record until the main thread has drawn progress
// there (a new line the second time), so that the run shows it changing
// however fast the disk is.
class SlowDisk : public vtest::FaultBackend {
 public:
  std::vector<std::string> seen;  // the progress lines in the order drawn

  std::uint16_t DosWrite(FileHandle h, const void* b, std::uint16_t n, std::uint16_t* a) override {
    if (h != os::kStdout && name(h) == "VORLA005.TMP" && ++writes_ == 50) AwaitProgress();
    return FaultBackend::DosWrite(h, b, n, a);
  }
  std::uint16_t DosRead(FileHandle h, void* b, std::uint16_t n, std::uint16_t* a) override {
    if (name(h) == "VORLA005.TMP" && ++reads_ == 50) AwaitProgress();
    return FaultBackend::DosRead(h, b, n, a);
  }

  // The progress lines on the screen so far.
  std::vector<std::string> Lines() {
    const std::string blank = vtest::Row25("");
    const std::string before = blank.substr(0, blank.find("\x1b[K"));  // cursor saved, row 25, colours
    const std::string start = before + "synchronous writes, cold reads: ";
    std::vector<std::string> lines;
    std::string screen = test().screen();
    for (std::size_t at = screen.find(start); at != std::string::npos; at = screen.find(start, at + 1)) {
      std::size_t from = at + before.size();
      lines.push_back(screen.substr(from, screen.find("\x1b[K", from) - from));
    }
    return lines;
  }

 private:
  // Until the screen holds more progress lines than the last time; at
  // most half a minute, whatever the machine.
  void AwaitProgress() {
    for (int i = 0; i < 3000 && Lines().size() <= seen.size(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    seen = Lines();
  }
  int writes_ = 0, reads_ = 0;
};

TEST(DiskTests, RowTwentyFiveShowsTheProgressOfASlowDeviceModeRun) {
  vtest::TempDir dir;
  SlowDisk r;
  ASSERT_EQ(vtest::WholeRun(r.test(), {{kEnter, kEsc}, true}), 0);
  std::vector<std::string> lines = r.Lines();
  ASSERT_GE(lines.size(), 2u);
  std::uint32_t last = 0;
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    char done_text[16] = {}, all[16] = {};
    unsigned seconds = 0, tenths = 0;
    ASSERT_EQ(
        std::sscanf(line.c_str(), "synchronous writes, cold reads: %15[0-9,] of %15[0-9,] records, %u.%1u s",
                    done_text, all, &seconds, &tenths),
        4);
    std::string digits;
    for (char c : std::string(done_text))
      if (c != ',') digits += c;
    std::uint32_t done = static_cast<std::uint32_t>(std::stoul(digits));
    EXPECT_STREQ(all, "12,800");
    EXPECT_GE(done, last) << "never back";
    if (&line != &lines.back()) {
      EXPECT_LT(done, 12'800u) << "drawn while the run goes on";
    }
    last = done;
  }
  EXPECT_EQ(last, 12'800u) << "the line drawn last is the end";
  ASSERT_GE(lines.size(), 3u) << "two while the run goes on, one at its end";
  EXPECT_NE(lines[0], lines[1]) << "it changes";
}

// Each test's one account, which the tables and the record both give, as
// the words its worker publishes make it. A test's times count only once
// its end is published; a failed test's first phase not measured is the
// one that failed.
TEST(TestOutcome, FollowsWhatTheWorkerPublished) {
  using disktest::TestState;
  const struct {
    const char* what;
    void (*act)();  // on test 3
    TestState state;
    bool write, read, left;
    const char* step;
    const char* errno_name;
    const char* line;
  } cases[] = {
      {"still running", [] {}, TestState::kUnfinished, false, false, false, nullptr, nullptr, nullptr},
      {"could not start", [] { disktest::FailTest(2, disktest::Step::kStart, os::ERROR_MAX_THRDS_REACHED); },
       TestState::kFailed, false, false, false, "start", nullptr,
       "VORLA003.TMP: start failed: Cannot start another thread"},
      {"failed writing", [] { disktest::FailTest(2, disktest::Step::kWrite, os::ErrorFromErrno(ENOSPC)); },
       TestState::kFailed, false, false, false, "write", "ENOSPC",
       "VORLA003.TMP: write failed: No space left on device"},
      {"failed flushing, before the read stamp",
       [] { disktest::FailTest(2, disktest::Step::kFlush, os::ErrorFromErrno(EIO)); }, TestState::kFailed,
       true, false, false, "flush", "EIO", "VORLA003.TMP: flush failed: Input/output error"},
      {"failed reading", [] { disktest::FailTest(2, disktest::Step::kRead, os::ErrorFromErrno(EISDIR)); },
       TestState::kFailed, true, false, false, "read", "EISDIR", "VORLA003.TMP: read failed: Is a directory"},
      {"finished", [] { disktest::FLAGA.fetch_and(static_cast<std::uint16_t>(~0x08)); }, TestState::kFinished,
       true, true, false, nullptr, nullptr, nullptr},
      {"file left, the end not yet published",
       [] { disktest::TestFileNotDeleted(2, os::ErrorFromErrno(EACCES)); }, TestState::kUnfinished, false,
       false, false, nullptr, nullptr, nullptr},
      {"finished, file left",
       [] {
         disktest::TestFileNotDeleted(2, os::ErrorFromErrno(EACCES));
         disktest::FLAGA.fetch_and(static_cast<std::uint16_t>(~0x08));
       },
       TestState::kFinished, true, true, true, "delete", "EACCES",
       "VORLA003.TMP: delete failed: Permission denied"},
  };
  vtest::TestBackend backend;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    disktest::ResetTests();
    for (int n = 0; n < 5; ++n)
      EXPECT_EQ(disktest::Outcome(n).state, TestState::kUnfinished) << "at the start";
    disktest::TDATA& d = disktest::T3;
    d.T0 = 0xFFFFFFF0u;  // the write time wraps
    d.T1 = 40 - 16;
    d.T2 = 100;
    d.T3 = 107;
    d.t0_ns = 5'000'000'123;
    d.t1_ns = 5'040'000'000;
    d.t2_ns = 5'100'000'000;
    d.t3_ns = 5'107'654'321;
    c.act();
    disktest::TestOutcome o = disktest::Outcome(2);
    EXPECT_EQ(o.state, c.state);
    EXPECT_EQ(o.write_measured, c.write);
    EXPECT_EQ(o.read_measured, c.read);
    EXPECT_EQ(o.write_ms, c.write ? 40u : 0u);
    EXPECT_EQ(o.write_ns, c.write ? 39'999'877u : 0u);
    EXPECT_EQ(o.read_ms, c.read ? 7u : 0u);
    EXPECT_EQ(o.read_ns, c.read ? 7'654'321u : 0u);
    EXPECT_EQ(o.file_left, c.left);
    EXPECT_EQ(o.step ? std::string(o.step) : "(none)", c.step ? c.step : "(none)");
    EXPECT_EQ(o.errno_name ? std::string(o.errno_name) : "(none)", c.errno_name ? c.errno_name : "(none)");
    EXPECT_EQ(o.line ? std::string(o.line) : "(none)", c.line ? c.line : "(none)");
    if (c.line) {
      std::string line = c.line;
      EXPECT_STREQ(o.reason, line.substr(line.rfind(": ") + 2).c_str());
    } else {
      EXPECT_EQ(o.reason, nullptr);
    }
    for (int n : {0, 1, 3, 4}) EXPECT_EQ(disktest::Outcome(n).state, TestState::kUnfinished) << n;
  }
  disktest::ResetTests();
  console::ResetNotices();
}

}  // namespace
