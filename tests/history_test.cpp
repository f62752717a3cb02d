// The history of a report file: reports written by whole runs of the
// program read back into the values they were written from, the CSV read
// back by a CSV reader, damaged logs and the rows they give, and the file
// left as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "history/characters.h"
#include "history/history.h"
#include "history/report_reader.h"
#include "os/errors.h"
#include "os/sysinfo.h"
#include "report/record.h"
#include "tests/support/console_words.h"
#include "tests/support/csv_reader.h"
#include "tests/support/fault_backend.h"
#include "tests/support/layer.h"
#include "tests/support/sample_report.h"
#include "tests/support/sample_run.h"
#include "tests/support/test_backend.h"
#include "tests/support/whole_run.h"

namespace {

using os::FileHandle;

const std::string kSep = std::string(80, '-') + "\r\n";
const std::string kCut = "Run cut short: interrupted (SIGINT)\r\n";
const std::string kMode = "Mode: synchronous writes, cold reads\r\n";

// ---- runs of the program ----

using vtest::FormKeys;
using vtest::Head;
using vtest::WrittenReport;

// Seven fields as typed (code page 437 bytes) and as read back (UTF-8).
const std::vector<std::string> kTyped = {
    "Compaq, \"Deskpro\" 386/20 M\x81ller",
    "Quantum \"ProDrive\", 105 MB",
    "Adaptec 1542, \x84\x94\x9a",
    "Fran\x87ois \"Fr\x82"
    "d\" O'Neil",
    std::string(40, 'x') + ",\"",
    "  two spaces first, \xe1 \xe0 \xe2",
    "",
};
const std::vector<std::string> kRead = {
    "Compaq, \"Deskpro\" 386/20 Müller",
    "Quantum \"ProDrive\", 105 MB",
    "Adaptec 1542, äöÜ",
    "François \"Fréd\" O'Neil",
    std::string(40, 'x') + ",\"",
    "  two spaces first, ß α Γ",
    "",
};
const std::vector<std::string> kLong = {"Zenith Z-386/33 with its tower case", "", "", "", "", "", ""};
const std::vector<std::string> kEmpty(7, "");

// The reports used throughout, each written once.
struct Written {
  std::string complete, slower, failed;
};
const Written& Reports() {
  static const Written w = {
      WrittenReport(kTyped, 1),
      WrittenReport(kLong, 2),
      WrittenReport(kEmpty, 1,
                    {{vtest::Call::kWrite, "VORLA003.TMP", 500, ENOSPC},
                     {vtest::Call::kRead, "VORLA005.TMP", 50, EIO}}),
  };
  return w;
}

// ---- the history and its CSV ----

// The real services, with every open and every write to a file seen.
class Watch : public vtest::Layer {
 public:
  std::vector<std::pair<std::uint16_t, std::uint16_t>> opens;  // flags, mode
  int file_writes = 0;
  std::uint16_t DosOpen(const char* name, FileHandle* h, std::uint16_t* action, std::uint32_t size,
                        std::uint16_t attr, std::uint16_t flags, std::uint16_t mode) override {
    opens.push_back({flags, mode});
    return Layer::DosOpen(name, h, action, size, attr, flags, mode);
  }
  std::uint16_t DosWrite(FileHandle h, const void* b, std::uint16_t n, std::uint16_t* a) override {
    ++file_writes;
    return Layer::DosWrite(h, b, n, a);
  }
};

struct Result {
  int code;
  std::string out, err;
};
// The history of the inputs (none: the report file), as the command line
// gives them.
history::Options Inputs(std::vector<const char*> paths, bool csv, bool bars, std::size_t width = 80) {
  return history::Options{{std::move(paths), "VORLA.LOG"}, csv, bars, width, width > 80, false};
}
Result History(std::vector<const char*> paths, bool csv, bool bars = false, std::size_t width = 80) {
  Watch watch;
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  int code = history::PrintHistory(Inputs(std::move(paths), csv, bars, width), out, err);
  return {code, vtest::ReadAndClose(out), vtest::ReadAndClose(err)};
}

using Record = std::map<std::string, std::string>;

using vtest::ParseCsv;

// The CSV of a file, one record per row, by column name.
std::vector<Record> CsvOf(const char* path) {
  Result r = History({path}, true);
  EXPECT_EQ(r.code, 0) << r.err;
  auto rows = ParseCsv(r.out);
  std::vector<Record> records;
  if (rows.empty()) {
    ADD_FAILURE() << "no header row";
    return records;
  }
  for (std::size_t i = 1; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].size(), rows[0].size()) << "record " << i;
    Record rec;
    for (std::size_t c = 0; c < rows[0].size() && c < rows[i].size(); ++c) rec[rows[0][c]] = rows[i][c];
    records.push_back(rec);
  }
  return records;
}

std::vector<Record> CsvOfLog(const std::string& bytes) {
  vtest::TempDir dir;
  dir.write("VORLA.LOG", bytes);
  return CsvOf("VORLA.LOG");
}

const char* const kSizes[] = {"1", "10", "100", "1000", "10000"};
const std::uint32_t kRecords[] = {3000, 2000, 1000, 300, 100};

TEST(History, ReportsWrittenByTheProgramReadBackIntoTheirValues) {
  const Written& w = Reports();
  auto recs = CsvOfLog(w.complete + kSep + w.slower + kSep + w.failed);
  ASSERT_EQ(recs.size(), 3u);

  const std::vector<std::string> fields = {"test_system", "drive_type", "controller_type", "conducted_by",
                                           "remarks_1",   "remarks_2",  "remarks_3"};
  for (int r = 0; r < 3; ++r) {
    Record& rec = recs[r];
    SCOPED_TRACE("report " + std::to_string(r + 1));
    EXPECT_EQ(rec["number"], std::to_string(r + 1));
    // 31 lines each, the failed one with its two failure lines; then the separator.
    const int first[] = {1, 33, 65}, last[] = {31, 63, 97};
    EXPECT_EQ(rec["first_line"], std::to_string(first[r]));
    EXPECT_EQ(rec["last_line"], std::to_string(last[r]));
    EXPECT_EQ(rec["date"], "3/5/91");
    EXPECT_EQ(rec["time"], "9:04:07");
    EXPECT_EQ(rec["operating_system"], "OS/2 1.30");
    EXPECT_EQ(rec["drive"], "C");
    EXPECT_EQ(rec["cpu_shown"], "4.00");
    EXPECT_EQ(rec["cpu"], "") << "a report has no exact figure";
    EXPECT_EQ(rec["mode"], "cached");
    const std::vector<std::string>& typed = r == 0 ? kRead : r == 1 ? kLong : kEmpty;
    for (int f = 0; f < 7; ++f) EXPECT_EQ(rec[fields[f]], typed[f]) << fields[f];
  }

  // Every time: the calls of the phase (open, records, close, and the
  // read phase's delete) times the clock's step.
  for (int r = 0; r < 2; ++r) {
    std::uint32_t step = r + 1, wt = 0, rt = 0;
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(recs[r][std::string("write_") + kSizes[i]], std::to_string((kRecords[i] + 2) * step));
      EXPECT_EQ(recs[r][std::string("read_") + kSizes[i]], std::to_string((kRecords[i] + 3) * step));
      wt += (kRecords[i] + 2) * step;
      rt += (kRecords[i] + 3) * step;
    }
    EXPECT_EQ(recs[r]["write_total"], std::to_string(wt));
    EXPECT_EQ(recs[r]["read_total"], std::to_string(rt));
    EXPECT_EQ(recs[r]["disk_shown"], "2.210");
    EXPECT_EQ(recs[r]["disk"], "");
    EXPECT_EQ(recs[r]["status"], "complete");
    EXPECT_EQ(recs[r]["detail"], "");
  }

  Record& f = recs[2];
  EXPECT_EQ(f["write_100"], "failed");
  EXPECT_EQ(f["read_100"], "") << "never ran";
  EXPECT_EQ(f["write_10000"], "102");
  EXPECT_EQ(f["read_10000"], "failed");
  EXPECT_EQ(f["write_1"], "3002");
  EXPECT_EQ(f["write_total"], "");
  EXPECT_EQ(f["read_total"], "");
  EXPECT_EQ(f["disk"], "");
  EXPECT_EQ(f["disk_shown"], "n/a");
  EXPECT_EQ(f["status"], "failed");
  EXPECT_EQ(f["detail"],
            "VORLA003.TMP: write failed: No space left on device; "
            "VORLA005.TMP: read failed: Input/output error");
}

// Test 3's two cells as the report's tables have them, without the
// spaces that right-justify a time.
std::pair<std::string, std::string> TestThreeCells(const std::string& log) {
  const std::string row = "\r\n100       1,000    ";
  std::size_t write = log.find(row), read = log.find(row, write + 1);
  auto cell = [&](std::size_t at) {
    if (at == std::string::npos) return std::string("(no row)");
    std::string c = log.substr(at + row.size(), 6);
    return c.substr(std::min(c.find_first_not_of(' '), c.size()));
  };
  return {cell(write), cell(read)};
}

// Each of the nine steps of test 3 failed in turn (the flush in the mode
// that measures the device), in a run that also writes its record: the
// history of the report and of the record shows the test's two cells as
// the report has them, "failed" in the phase the step is in, and the step.
TEST(History, EachFailedStepShowsInItsCellFromTheReportAndFromTheRecord) {
  using vtest::Call;
  enum Phase { kNeither, kWritePhase, kReadPhase };
  const struct {
    const char* step;
    vtest::Fault fault;
    Phase failed;
    bool sync = false;
  } steps[] = {
      {"start", {Call::kThreadStart, "", 3, 0, false, os::ERROR_MAX_THRDS_REACHED}, kWritePhase},
      {"create", {Call::kOpen, "VORLA003.TMP", 1, EACCES}, kWritePhase},
      {"write", {Call::kWrite, "VORLA003.TMP", 500, ENOSPC}, kWritePhase},
      {"close", {Call::kClose, "VORLA003.TMP", 1, EIO}, kWritePhase},
      {"flush", {Call::kResetBuffer, "VORLA003.TMP", 1, EIO}, kReadPhase, true},
      {"open", {Call::kOpen, "VORLA003.TMP", 2, EACCES}, kReadPhase},
      {"read", {Call::kRead, "VORLA003.TMP", 1, EIO}, kReadPhase},
      {"close", {Call::kClose, "VORLA003.TMP", 2, EIO}, kReadPhase},
      {"delete", {Call::kDelete, "VORLA003.TMP", 1, EACCES}, kNeither},
  };
  for (const auto& s : steps) {
    const std::string what = std::string(s.step) + (s.failed == kReadPhase ? " (read phase)" : "");
    vtest::TempDir dir;
    {
      vtest::FaultBackend backend;
      backend.clockWorkers(0, {{Call::kOpen, 1},
                               {Call::kWrite, 1},
                               {Call::kRead, 1},
                               {Call::kClose, 1},
                               {Call::kDelete, 1},
                               {Call::kResetBuffer, 1}});
      backend.fail(s.fault);
      EXPECT_EQ(vtest::WholeRun(backend.test(), {FormKeys(kEmpty), s.sync, "run.json"}), 1) << what;
      EXPECT_EQ(backend.hits(), 1) << what;
    }
    auto [write, read] = TestThreeCells(dir.read("VORLA.LOG"));
    EXPECT_EQ(write == "failed", s.failed == kWritePhase) << what << ": " << write;
    EXPECT_EQ(read == "failed", s.failed == kReadPhase) << what << ": " << read;
    for (const char* input : {"VORLA.LOG", "run.json"}) {
      auto recs = CsvOf(input);
      ASSERT_EQ(recs.size(), 1u) << what << ", " << input;
      EXPECT_EQ(recs[0]["write_100"], write) << what << ", " << input;
      EXPECT_EQ(recs[0]["read_100"], read) << what << ", " << input;
      EXPECT_EQ(recs[0]["step_100"], s.step) << what << ", " << input;
      EXPECT_EQ(recs[0]["status"], "failed") << what << ", " << input;
    }
  }
}

// A report cut after each of its lines, with the line that says so: what
// was written before stays, nothing after it is made up.
TEST(History, CutShortReportsKeepWhatWasWrittenAndSayWhy) {
  const std::string& text = Reports().complete;
  // The first line of each value, counted from 1.
  const std::map<std::string, int> from = {
      {"date", 5},       {"test_system", 6}, {"drive", 6},       {"drive_type", 7},
      {"remarks_2", 11}, {"cpu_shown", 13},  {"write_1", 17},    {"write_10000", 21},
      {"read_1", 25},    {"read_10000", 29}, {"disk_shown", 31}, {"mode", 31},
  };
  for (int k = 1; k <= 31; ++k) {
    auto recs = CsvOfLog(Head(text, k) + kCut + kSep + text);
    ASSERT_EQ(recs.size(), 2u) << k;
    Record& r = recs[0];
    EXPECT_EQ(r["status"], "cut short") << k;
    EXPECT_EQ(r["detail"], "interrupted (SIGINT)") << k;
    EXPECT_EQ(r["last_line"], std::to_string(k + 1)) << k;
    for (const auto& [column, line] : from)
      EXPECT_EQ(r[column].empty(), k < line) << column << " after " << k;
    EXPECT_EQ(recs[1]["status"], "complete") << k;
  }

  // Cut while the drive is asked for: the date and time are there, the
  // operating system is not; the cut line on its own line or glued on.
  const std::string date = "Date: 3/5/91   Time: 9:04:07";
  for (const std::string& tail : {date + "\r\n" + kCut, date + kCut, date + "\r\n", date + kSep}) {
    auto recs = CsvOfLog(Head(text, 4) + tail);
    ASSERT_EQ(recs.size(), 1u) << tail;
    EXPECT_EQ(recs[0]["status"], "cut short") << tail;
    EXPECT_EQ(recs[0]["date"], "3/5/91") << tail;
    EXPECT_EQ(recs[0]["time"], "9:04:07") << tail;
    EXPECT_EQ(recs[0]["operating_system"], "") << tail;
    EXPECT_EQ(recs[0]["detail"], tail.find("Run") != std::string::npos ? "interrupted (SIGINT)" : "") << tail;
  }

  // Cut after a complete report's last row, and a cut report in the mode
  // that measures the device.
  auto recs = CsvOfLog(text + kMode + kCut);
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0]["status"], "cut short");
  EXPECT_EQ(recs[0]["mode"], "sync");
  EXPECT_EQ(recs[0]["disk_shown"], "2.210");
}

// Rows of a file in short: number, status, lines and detail.
std::vector<std::string> Summary(const std::vector<Record>& recs) {
  std::vector<std::string> out;
  for (Record r : recs) {
    std::string s = (r["number"].empty() ? "-" : r["number"]) + " " + r["status"] + " " + r["first_line"] +
                    "-" + r["last_line"];
    if (!r["detail"].empty()) s += " (" + r["detail"] + ")";
    out.push_back(s);
  }
  return out;
}

// The same rows straight from the report reader, fed one byte at a time.
std::vector<std::string> ByteByByte(const std::string& bytes) {
  struct Rows : history::RunSink {
    std::vector<std::string> rows;
    void Take(const history::Run& run) override {
      bool unread = run.state == history::State::kUnreadable;
      rows.push_back((unread ? std::string("-") : std::to_string(run.number)) + " " +
                     history::StateWord(run.state) + " " + std::to_string(run.first_line) + "-" +
                     std::to_string(run.last_line));
    }
  } sink;
  history::Pool pool;
  history::ReportReader reader(pool, sink, 0, false);
  history::LineReader lines(history::kLongestReportLine);
  for (char c : bytes) lines.Feed(&c, 1, reader);
  lines.End(reader);
  reader.End();
  return sink.rows;
}

std::string Replace(std::string s, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size())
    s.replace(at, from.size(), to);
  return s;
}

TEST(History, DamagedLogsGiveTheRowsTheyStillHold) {
  const std::string& r = Reports().complete;
  std::string binary;
  for (int i = 0; i < 300; ++i) binary += static_cast<char>(i % 256 == '\n' ? 0 : i % 256);
  std::string huge(200000, '\x01');
  std::string typo = Replace(r, "Drive Type: ", "Drive Typo: ");
  std::string last_cell = "1         3,000    ";
  const struct {
    const char* what;
    std::string log;
    std::vector<std::string> rows;
  } cases[] = {
      {"empty file", "", {}},
      {"only blank lines", "\r\n\r\n", {}},
      {"one report", r, {"1 complete 1-31"}},
      {"a separator before the first report", kSep + r, {"1 complete 2-32"}},
      {"no separator between reports", r + r, {"1 complete 1-31", "2 complete 32-62"}},
      {"separator glued onto a cut-off line",
       Head(r, 4) + "Date: 3/5/91   Time: 17:05:20" + kSep + r,
       {"1 cut short 1-5", "2 complete 6-36"}},
      {"truncated in a table", Head(r, 20), {"1 cut short 1-20"}},
      // A file cut inside a line is damaged there, unless it is cut where
      // a run waits with the line open (the time written, the drive asked for).
      {"truncated inside a time", Head(r, 16) + last_cell + "   3", {"1 damaged 1-17"}},
      {"truncated at the drive prompt", Head(r, 4) + "Date: 3/5/91   Time: 17:05:20", {"1 cut short 1-5"}},
      {"truncated inside the mode line", r + kMode.substr(0, 10), {"1 damaged 1-32"}},
      {"truncated inside the date line", Head(r, 4) + "Date: 3/5/9", {"1 damaged 1-5"}},
      // Every value at the digits and separators of its field.
      {"a CPU figure out of its field",
       Replace(r, "): 4.00", "): 4294967296.00") + kSep + r,
       {"1 damaged 1-31", "2 complete 33-63"}},
      {"a disk figure out of its field",
       Replace(r, "type 1): 2.210", "type 1): 999999.673") + kSep + r,
       {"1 damaged 1-31", "2 complete 33-63"}},
      {"a disk figure without its decimals",
       Replace(r, "type 1): 2.210", "type 1): 2.21") + kSep + r,
       {"1 damaged 1-31", "2 complete 33-63"}},
      {"a damaged time",
       Replace(r, "9:04:07", "23::6:21") + kSep + r,
       {"1 damaged 1-31", "2 complete 33-63"}},
      {"a time with three-digit minutes",
       Replace(r, "9:04:07", "9:004:07") + kSep + r,
       {"1 damaged 1-31", "2 complete 33-63"}},
      {"a damaged date", Replace(r, "3/5/91", "3//91") + kSep + r, {"1 damaged 1-31", "2 complete 33-63"}},
      {"truncated inside the banner", Head(r, 2), {"1 cut short 1-2"}},
      {"CR LF missing at the end", r.substr(0, r.size() - 2), {"1 complete 1-31"}},
      {"lines ending in LF alone", Replace(r, "\r\n", "\n"), {"1 complete 1-31"}},
      {"garbage between reports",
       r + kSep + binary + "\r\nmore\r\n" + kSep + r,
       {"1 complete 1-31", "- unreadable 33-34 (lines 33-34)", "2 complete 36-66"}},
      {"a long binary line between reports",
       r + kSep + huge + "\r\n" + kSep + r,
       {"1 complete 1-31", "- unreadable 33-33 (line 33)", "2 complete 35-65"}},
      {"a note after a report, no separator",
       r + "checked by hand\r\n" + r,
       {"1 complete 1-31", "- unreadable 32-32 (line 32)", "2 complete 33-63"}},
      {"a damaged line inside a report", typo + kSep + r, {"1 damaged 1-31", "2 complete 33-63"}},
      {"a report without its banner",
       Replace(r, "UVO Disk", "UVO Disc") + kSep + r,
       {"- unreadable 1-31 (lines 1-31)", "1 complete 33-63"}},
      {"blank lines between reports", r + "\r\n\r\n" + kSep + r, {"1 complete 1-31", "2 complete 35-65"}},
      {"nothing but garbage", "hello\r\nworld", {"- unreadable 1-2 (lines 1-2)"}},
  };
  for (const auto& c : cases) {
    vtest::TempDir dir;
    dir.write("VORLA.LOG", c.log);
    Result res = History({"VORLA.LOG"}, true);
    EXPECT_EQ(res.code, 0) << c.what;
    EXPECT_EQ(res.err, c.rows.empty() ? "vorla: VORLA.LOG: no runs\n" : "") << c.what;
    auto recs = CsvOf("VORLA.LOG");
    EXPECT_EQ(Summary(recs), c.rows) << c.what;
    std::vector<std::string> bare;
    for (const std::string& s : c.rows) bare.push_back(s.substr(0, s.find(" (")));
    EXPECT_EQ(ByteByByte(c.log), bare) << c.what << ", fed byte by byte";
  }
}

// The device mode's lines after the disk line: the mode line, then the
// times under it (or the latency lines an earlier version wrote). Out of
// that order, or off their form, the report is damaged, never a complete
// run of the mode that measures the cache.
TEST(History, TheDeviceModesLinesCountOnlyWhereTheyBelong) {
  const std::string& r = Reports().complete;
  const std::string write =
      "Write times, 1-byte records: create 121 us; synchronous writes median 174 us, 99% 4.01 ms, "
      "99.9% 11.5 ms, max 56.0 ms; close 17.2 us\r\n";
  const std::string read =
      "Read times, 1-byte records: open 5.17 us; first read 84.9 us; reads of a cold file with readahead "
      "median 1.24 us, 99% 1.50 us, 99.9% 22.5 us, max 84.9 us; close and delete 445 us; 4,096 bytes from "
      "the device\r\n";
  const std::string earlier =
      "Write latency, 1-byte records: median 142 us, 99% 210 us, 99.9% 388 us, max 1.21 ms\r\n";
  const std::string in_memory =
      "Mode: synchronous writes, cold reads; the drive is in memory: not a device figure\r\n";
  const struct {
    const char* what;
    std::string tail;
    const char* status;
    const char* mode;
  } cases[] = {
      {"as written", kMode + write + read, "complete", "sync"},
      {"a drive in memory", in_memory + write + read, "complete", "sync"},
      {"an earlier version's lines", kMode + earlier, "complete", "sync"},
      {"no device lines", "", "complete", "cached"},
      {"the mode line deleted", write + read, "damaged", ""},
      {"the earlier lines without it", earlier, "damaged", ""},
      {"the mode line after a line under it", write + kMode + read, "damaged", ""},
      {"the mode line damaged", "Mode: synchronous writes, cold reeds\r\n" + write, "damaged", ""},
      {"the mode line cut", "Mode: synchronous\r\n", "damaged", ""},
  };
  for (const auto& c : cases) {
    auto recs = CsvOfLog(r + c.tail + kSep + r);
    ASSERT_EQ(recs.size(), 2u) << c.what;
    EXPECT_EQ(recs[0]["status"], c.status) << c.what;
    if (*c.mode) {
      EXPECT_EQ(recs[0]["mode"], c.mode) << c.what;
    }
    EXPECT_EQ(recs[1]["status"], "complete") << c.what << ": the next report";
    EXPECT_EQ(recs[1]["mode"], "cached") << c.what << ": the next report";
  }
}

// The report and the record of the same run (the same start and drive)
// list it once, from the record; a report that no record gives is listed.
TEST(History, ARunGivenByItsReportAndItsRecordIsListedOnce) {
  vtest::TempDir dir;
  dir.write("VORLA.LOG", Reports().complete + kSep + Replace(Reports().slower, "9:04:07", "9:05:07"));
  report::RunRecord run = vtest::SampleRun();
  run.start = os::IsoLocalTime(vtest::LocalSeconds(1991, 3, 5, 9, 4, 7));  // the first report's
  run.drive_letter = 'C';
  dir.write("run.json", report::RecordJson(run) + "\n");
  Result listed = History({nullptr, "run.json"}, true);
  auto rows = ParseCsv(listed.out);
  ASSERT_EQ(rows.size(), 3u) << "the header, a run from its record, one from its report\n" << listed.out;
  const std::vector<std::string>& head = rows[0];
  auto column = [&](const char* name) {
    return static_cast<std::size_t>(std::find(head.begin(), head.end(), name) - head.begin());
  };
  const std::size_t origin = column("origin"), input = column("input"), number = column("number");
  ASSERT_LT(std::max({origin, input, number}), head.size());
  const char* const want[][2] = {{"record", "run.json"}, {"report", "VORLA.LOG"}};
  for (std::size_t i = 1; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i][origin], want[i - 1][0]) << i;
    EXPECT_EQ(rows[i][input], want[i - 1][1]) << i;
    EXPECT_EQ(rows[i][number], std::to_string(i)) << i;
  }
}

TEST(History, ManyReportsAcrossReadChunksAllComplete) {
  std::string log = Reports().complete;
  for (int i = 1; i < 150; ++i) log += kSep + Reports().complete;
  auto recs = CsvOfLog(log);
  ASSERT_EQ(recs.size(), 150u);
  for (Record& r : recs) EXPECT_EQ(r["status"], "complete") << r["number"];
  EXPECT_EQ(recs[149]["test_system"], kRead[0]);
}

// The reports of the other tests side by side, as a person reads them:
// within 80 columns, details on a line of their own.
TEST(History, TheTableShowsEachRunOnOneLine) {
  const Written& w = Reports();
  std::string log = w.complete + kSep + w.slower + kMode + kSep + w.failed + kSep + Head(w.complete, 13) +
                    kCut + kSep + "stray line\r\n" + kSep + Head(w.complete, 20);
  vtest::TempDir dir;
  dir.write("VORLA.LOG", log);
  // A report's figures are its fields' characters, said so.
  const std::string plain =
      "#  Date    Time     Dr  System       CPU      Disk  Write ms  Read ms  Status\n"
      "1  3/5/91  9:04:07  C   Compaq,…  [4.00]  [2.210]      6,410    6,415  complete\n"
      "2  3/5/91  9:04:07  C   Zenith …  [4.00]  [2.210]*    12,820   12,830  complete\n"
      "3  3/5/91  9:04:07  C             [4.00]      n/a                      failed\n"
      "      VORLA003.TMP: write failed: No space left on device; VORLA005.TMP: read...\n"
      "4  3/5/91  9:04:07  C   Compaq,…  [4.00]                               cut short\n"
      "      interrupted (SIGINT)\n"
      "   unreadable (line 115)\n"
      "5  3/5/91  9:04:07  C   Compaq,…  [4.00]                               cut short\n"
      "* Mode: synchronous writes, cold reads\n"
      "[4.00] a report's field as shown: whole milliseconds, the digits that fit\n";
  Result a = History({"VORLA.LOG"}, false, false);
  EXPECT_EQ(a.code, 0);
  EXPECT_EQ(a.out, plain);
  EXPECT_EQ(a.err, "");
  // A wider terminal: the test system in full, and the bars.
  Result b = History({"VORLA.LOG"}, false, true, 120);
  // Wider still: each test's write + read as well.
  Result c = History({"VORLA.LOG"}, false, true, 160);
  EXPECT_NE(c.out.find("   T1 ms  T2 ms  T3 ms  T4 ms  T5 ms  Status"), std::string::npos) << c.out;
  EXPECT_NE(c.out.find("   6,005  4,005  2,005    605    205  complete"), std::string::npos) << c.out;
  EXPECT_NE(c.out.find("   6,005  4,005           605         failed"), std::string::npos) << c.out;
  EXPECT_EQ(b.out.find("T1 ms"), std::string::npos) << "not where the test system would be cut\n" << b.out;
  EXPECT_NE(b.out.find("  Compaq, \"Deskpro\" 386/20 Müller  "), std::string::npos) << b.out;
  EXPECT_EQ(b.out.find("\xE2\x96"), std::string::npos) << "a report's field draws no bar\n" << b.out;
  for (int width : {80, 60, 40, 20}) {
    Result n = History({"VORLA.LOG"}, false, true, width);
    std::size_t at = 0, lines = 0;
    for (std::size_t nl; (nl = n.out.find('\n', at)) != std::string::npos; at = nl + 1, ++lines)
      EXPECT_LE(history::Columns(n.out.substr(at, nl - at)), static_cast<std::size_t>(width)) << n.out;
    EXPECT_EQ(lines, 11u) << width;
  }
}

TEST(History, AFileThatCannotBeReadIsNamedWithTheSystemsReason) {
  vtest::TempDir dir;
  ASSERT_EQ(::mkdir("sub", 0755), 0);
  const struct {
    const char* path;
    const char* err;
  } cases[] = {
      {"missing.log", "vorla: missing.log: No such file or directory\n"},
      {"sub", "vorla: sub: Is a directory\n"},
      {"sub/none/VORLA.LOG", "vorla: sub/none/VORLA.LOG: No such file or directory\n"},
      // A device may never end: refused, as one in the report file's place is.
      {"/dev/zero", "vorla: /dev/zero: a device, not a file of runs\n"},
      {"/dev/null", "vorla: /dev/null: a device, not a file of runs\n"},
      // The name as given may hold bytes that would steer the terminal.
      {"\x1b]0;t\x07\x1b[2J\x9b", "vorla: \\033]0;t\\x07\\033[2J\\x9b: No such file or directory\n"},
  };
  for (const auto& c : cases) {
    for (bool csv : {false, true}) {
      Result r = History({c.path}, csv, true);
      EXPECT_EQ(r.code, 1) << c.path;
      EXPECT_EQ(r.err, c.err) << c.path;
      if (!csv) {
        EXPECT_EQ(r.out, "") << c.path;
      }
    }
  }
  // A name that looks like a drive is a file here; an absolute name is kept.
  dir.write("C:old.log", Reports().complete);
  EXPECT_EQ(CsvOf("C:old.log").size(), 1u);
  EXPECT_EQ(CsvOf((dir.path() + "/C:old.log").c_str()).size(), 1u);
}

// Read under a shared lock taken without waiting, or under none while a
// run holds the file; opened for reading only, never created or written.
TEST(History, ReadsWithoutWritingOrHoldingUpARun) {
  vtest::TempDir dir;
  const std::string log = Reports().complete + kSep + Head(Reports().complete, 9);
  dir.write("VORLA.LOG", log);
  {
    Watch watch;
    std::FILE* out = std::tmpfile();
    EXPECT_EQ(history::PrintHistory(Inputs({"VORLA.LOG"}, false, true), out, stderr), 0);
    std::fclose(out);
    EXPECT_EQ(watch.file_writes, 0);
    ASSERT_EQ(watch.opens.size(), 1u);
    EXPECT_EQ(watch.opens[0], (std::pair<std::uint16_t, std::uint16_t>{os::FILE_OPEN, 0x20}));
  }
  // Nothing is held afterwards; then a run in progress holds it exclusively.
  int fd = ::open("VORLA.LOG", O_RDWR);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  {
    Watch watch;
    std::FILE* out = std::tmpfile();
    EXPECT_EQ(history::PrintHistory(Inputs({"VORLA.LOG"}, true, false), out, stderr), 0);
    auto rows = ParseCsv(vtest::ReadAndClose(out));
    ASSERT_EQ(rows.size(), 3u) << "the header, a report and the one in progress";
    std::size_t status = std::find(rows[0].begin(), rows[0].end(), "status") - rows[0].begin();
    ASSERT_LT(status, rows[0].size());
    EXPECT_EQ(rows[1][status], "complete");
    EXPECT_EQ(rows[2][status], "in progress");
    EXPECT_EQ(watch.opens, (std::vector<std::pair<std::uint16_t, std::uint16_t>>{{os::FILE_OPEN, 0x20},
                                                                                 {os::FILE_OPEN, 0x40}}));
    EXPECT_EQ(watch.file_writes, 0);
  }
  // Held, its last line half written, or its last row written: in
  // progress all the same; a report that says it was cut short is not.
  const std::string& whole = Reports().complete;
  for (const auto& [tail, state] : std::vector<std::pair<std::string, std::string>>{
           {Head(whole, 16) + "1         3,000       3", "in progress"},
           {whole, "in progress"},
           {Head(whole, 9) + kCut, "cut short"}}) {
    dir.write("held.log", Reports().complete + kSep + tail);
    int held = ::open("held.log", O_RDWR);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    auto recs = CsvOf("held.log");
    ::close(held);
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_EQ(recs[0]["status"], "complete");
    EXPECT_EQ(recs[1]["status"], state) << tail;
    EXPECT_EQ(CsvOf("held.log")[1]["status"], state == "cut short" ? "cut short"
                                              : tail == whole      ? "complete"
                                                                   : "damaged")
        << "no longer held";
  }
  ::close(fd);
  EXPECT_EQ(dir.read("VORLA.LOG"), log);
  EXPECT_FALSE(dir.exists("missing.log"));
  EXPECT_EQ(History({"missing.log"}, false).code, 1);
  EXPECT_FALSE(dir.exists("missing.log")) << "never created";
}

}  // namespace
