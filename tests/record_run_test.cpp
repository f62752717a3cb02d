// Whole runs in-process with a record file named: the record a run
// appends, read back with the JSON library, against the run's report and
// against its own exact values.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "build_info.h"
#include "control/data.h"
#include "control/record.h"
#include "disktest/disktest.h"
#include "disktest/tdata.h"
#include "os/errors.h"
#include "os/sysinfo.h"
#include "tests/support/console_words.h"
#include "tests/support/fault_backend.h"
#include "tests/support/test_backend.h"
#include "tests/support/whole_run.h"

namespace {

using nlohmann::json;
using vtest::Ch;

// A run with the record named, Enter for drive C, a field, Esc.
int RunWith(vtest::TestBackend& b, const char* record = "run.json") {
  // The byte 0x81 is ü in code page 437, so this field makes the record convert a character
  // outside ASCII, and its comma must survive inside a JSON string.
  return vtest::WholeRun(
      b, {{vtest::kEnter, Ch('A'), Ch('\x81'), Ch(','), vtest::kEsc}, false, record});  // "Aü,"
}

// A line that is not valid JSON makes json::parse throw, which fails the calling test at once.
std::vector<json> Lines(const vtest::TempDir& dir, const std::string& name = "run.json") {
  std::vector<json> lines;
  std::istringstream in(dir.read(name));
  for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
  return lines;
}

// The report's six characters of a time, as a number.
long Shown(const std::string& log, const std::string& head, int test) {
  std::size_t at = log.find(head);
  // The loop runs test + 1 times: for test 0 it stops on the line after the heading, which is the
  // caption, and for test 2 on the third line after it. The step below then passes one line more
  // to reach the row wanted.
  for (int i = 0; i <= test; ++i) at = log.find("\r\n", at + 1) + 2;
  at = log.find("\r\n", at + 1) + 2;  // the caption line
  std::string row = log.substr(at, log.find("\r\n", at) - at);
  // stol skips the spaces that pad the number on the left. A row shorter than six characters makes
  // the subtraction wrap, and substr throws.
  return std::stol(row.substr(row.size() - 6));
}

TEST(RecordRun, EveryStampIsOneReadingOfTheClockInTwoResolutions) {
  vtest::TempDir dir;
  vtest::TestBackend b;
  b.nanos_step = 1234567;                                    // ns per reading
  // One step gives 999999 + 1234567 = 2234566 ns, two whole milliseconds and a rest, so the count
  // goes from 4294967294 to 4294967296, which is 0 in 32 bits.
  b.nanos_now = (0x100000000ull - 2) * 1000000ull + 999999;  // the ms wrap comes at once
  ASSERT_EQ(RunWith(b), 0);
  // These are globals that the run leaves behind, so they are read after it and before another run
  // sets them anew.
  const std::pair<std::uint32_t, std::uint64_t> run_stamps[] = {{control::TIME0, control::time0_ns},
                                                                {control::TIME1, control::time1_ns},
                                                                {disktest::TIME2, disktest::time2_ns},
                                                                {disktest::TIME3, disktest::time3_ns}};
  for (const auto& [ms, ns] : run_stamps) EXPECT_EQ(ms, static_cast<std::uint32_t>(ns / 1000000u));
  for (const disktest::TDATA& d : disktest::test_data) {
    for (const auto& [ms, ns] : {std::pair{d.T0, d.t0_ns}, {d.T1, d.t1_ns}, {d.T2, d.t2_ns}, {d.T3, d.t3_ns}})
      EXPECT_EQ(ms, static_cast<std::uint32_t>(ns / 1000000u)) << d.FNM;
  }
  json r = Lines(dir).at(0);
  for (int i = 0; i < 5; ++i) {
    const disktest::TDATA& d = disktest::test_data[i];
    EXPECT_EQ(r["tests"][i]["write_ns"], d.t1_ns - d.t0_ns);
    // The milliseconds are the difference of two truncated stamps, not write_ns divided down: from
    // 1.9 ms to 2.1 ms is 200000 ns but 1 ms.
    EXPECT_EQ(r["tests"][i]["write_ms"], d.T1 - d.T0);
    EXPECT_EQ(r["tests"][i]["read_ns"], d.t3_ns - d.t2_ns);
    EXPECT_EQ(r["tests"][i]["read_ms"], d.T3 - d.T2);
  }
}

TEST(RecordRun, TheRecordAgreesWithTheReportAndWithItself) {
  vtest::TempDir dir;
  vtest::TestBackend b;
  ASSERT_EQ(RunWith(b), 0);
  std::vector<json> lines = Lines(dir);
  ASSERT_EQ(lines.size(), 1u);
  const json& r = lines[0];
  std::string log = dir.read("VORLA.LOG");
  EXPECT_EQ(r["schema"], 1);
  EXPECT_EQ(r["version"], VORLA_VERSION);
  EXPECT_EQ(r["exit"], 0);
  EXPECT_EQ(r["status"], "complete");
  EXPECT_EQ(r["mode"], "cached");
  EXPECT_EQ(r["start"].get<std::string>().substr(0, 8), "1991-03-") << "the test clock's date";
  EXPECT_EQ(r["host"]["kernel"]["sysname"], "Linux");
  EXPECT_EQ(r["drive"]["letter"], "C");
  EXPECT_EQ(r["drive"]["path"], dir.path());
  EXPECT_EQ(r["fields"][0], "Aü,") << "code page 437 as UTF-8, trailing spaces removed";
  EXPECT_EQ(r["cpu"]["shown"], "4.00");
  EXPECT_EQ(r["cpu"]["loop_ns"], 2500000000ull);
  EXPECT_DOUBLE_EQ(r["cpu"]["figure"].get<double>(), 4.0);
  EXPECT_NE(log.find("CPU Performance (relative to 8 MHz 80286): 4.00\r\n"), std::string::npos);
  EXPECT_EQ(r["disk"]["shown"], "2.210");
  EXPECT_NE(log.find("(relative to type 1): 2.210\r\n"), std::string::npos);
  EXPECT_EQ(r["disk"]["time_ns"], 60000000000ull);
  // 60000 and 2500 are time_ns and loop_ns in milliseconds: 118977.7 / 53839.85 is about 2.20984,
  // shown as 2.210. The narrow tolerance proves that the record holds the unrounded figure.
  EXPECT_NEAR(r["disk"]["figure"].get<double>(), 118977.7 / (60000 - 2.46406 * 2500), 1e-9);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(r["tests"][i]["write_ms"], Shown(log, "      Write Test", i)) << i;
    EXPECT_EQ(r["tests"][i]["read_ms"], Shown(log, "       Read Test", i)) << i;
    // This equality holds only because the clock here stays on whole milliseconds; with the odd
    // step of the test above it would not.
    EXPECT_EQ(r["tests"][i]["write_ns"], r["tests"][i]["write_ms"].get<long long>() * 1000000);
    EXPECT_EQ(r["tests"][i]["status"], "ok");
  }
  // The offset is where this run's report begins in the log, and the heading compared there is 35
  // characters long.
  EXPECT_EQ(log.compare(r["report_offset"].get<std::size_t>(), 35, "UVO Disk Subsystem Performance Test"), 0);
}

TEST(RecordRun, AFailedTestIsInTheRecordWithItsCause) {
  vtest::TempDir dir;
  vtest::FaultBackend b;
  b.fail({vtest::Call::kWrite, "VORLA003.TMP", 10, ENOSPC});
  ASSERT_EQ(RunWith(b.test()), 1);
  json r = Lines(dir).at(0);
  EXPECT_EQ(r["exit"], 1);
  EXPECT_EQ(r["status"], "failed");
  // The array counts from 0, so VORLA003.TMP is entry 2.
  const json& t = r["tests"][2];
  EXPECT_EQ(t["status"], "failed");
  EXPECT_EQ(t["step"], "write");
  EXPECT_EQ(t["errno"], "ENOSPC");
  EXPECT_EQ(t["reason"], "No space left on device");
  EXPECT_TRUE(t["write_ms"].is_null() && t["read_ms"].is_null() && t["write_ns"].is_null());
  // A single failed test leaves the overall disk figure without a value, while tests that passed
  // before it keep their results.
  EXPECT_TRUE(r["disk"]["figure"].is_null());
  EXPECT_TRUE(r["disk"]["shown"].is_null());
  EXPECT_EQ(r["tests"][1]["status"], "ok");
}

TEST(RecordRun, RunsAppendALineEachAndALastLineIsEnded) {
  vtest::TempDir dir;
  dir.write("run.json", "{\"cut\":");  // a line an earlier run left unfinished
  for (int i = 0; i < 2; ++i) {
    vtest::TestBackend b;
    ASSERT_EQ(RunWith(b), 0);
  }
  std::string text = dir.read("run.json");
  // The fragment is 7 characters, and the eighth is the line end added before the first new
  // record, so that the two do not run together.
  EXPECT_EQ(text.substr(0, 8), "{\"cut\":\n");
  std::istringstream in(text.substr(8));
  int n = 0;
  for (std::string line; std::getline(in, line); ++n) EXPECT_TRUE(json::accept(line)) << line;
  // The second run finds its predecessor's line ended and adds no further line end; an empty line
  // would be counted and would also fail json::accept.
  EXPECT_EQ(n, 2);
}

TEST(RecordRun, ARecordThatCannotBeWrittenIsSaidAndGivesOne) {
  vtest::TempDir dir;
  // A directory under the record's name makes the open fail for any user, root included.
  ASSERT_EQ(::mkdir("run.json", 0755), 0);
  vtest::TestBackend b;
  EXPECT_EQ(RunWith(b), 1);
  EXPECT_NE(b.screen().find(vtest::Row25("run.json: Is a directory: the record was not written")),
            std::string::npos);
  EXPECT_EQ(dir.read("VORLA.LOG").find("Run cut short"), std::string::npos) << "the report is whole";
}

// What the drive check took stays what is tested and said: the drive's
// directory renamed, replaced by a file, or replaced by a link to another
// directory (elsewhere, in memory where there is room) while the form is
// open (here: when the first worker is started); and in the device mode
// the file the write phase wrote swapped for another just before the read
// phase opens it. The tests run in the directory held and the record
// describes it; a swapped file fails its test, and is left alone.
TEST(RecordRun, TheRunKeepsToTheDirectoryTheDriveCheckHeld) {
  enum class Change { kRenamed, kFile, kLink, kSwappedFile };
  const struct {
    const char* what;
    Change change;
  } cases[] = {
      {"renamed", Change::kRenamed},
      {"replaced by a file", Change::kFile},
      {"replaced by a link", Change::kLink},
      {"its written file swapped", Change::kSwappedFile},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    bool far = vtest::Writable("/dev/shm");
    vtest::TempDir other = far ? vtest::TempDir("/dev/shm") : vtest::TempDir();
    vtest::TempDir dir;
    const std::string drive = dir.path() + "/drive", moved = dir.path() + "/moved";
    ASSERT_EQ(::mkdir(drive.c_str(), 0755), 0);
    char real[PATH_MAX];
    ASSERT_NE(::realpath(drive.c_str(), real), nullptr);
    ::setenv("VORLA_DRIVE_D", drive.c_str(), 1);
    const bool sync = c.change == Change::kSwappedFile;

    vtest::FaultBackend b;
    b.before(vtest::Call::kThreadStart, "", 1, [&] {
      if (sync) return;
      ASSERT_EQ(::rename(drive.c_str(), moved.c_str()), 0);
      if (c.change == Change::kFile) dir.write("drive", "a file");
      if (c.change == Change::kLink) {
        ASSERT_EQ(::symlink(other.path().c_str(), drive.c_str()), 0);
      }
    });
    bool made_there = false, made_elsewhere = true;
    b.before(vtest::Call::kDelete, "VORLA003.TMP", 1, [&] {
      struct stat st {};
      made_there = ::stat((moved + "/VORLA003.TMP").c_str(), &st) == 0;
      made_elsewhere = ::stat((drive + "/VORLA003.TMP").c_str(), &st) == 0;
    });
    // The read phase's open: the third of the file's in the device mode.
    b.before(vtest::Call::kOpen, "VORLA003.TMP", 3, [&] {
      if (!sync) return;
      dir.write("drive/foreign", "another file");
      ASSERT_EQ(::rename((drive + "/foreign").c_str(), (drive + "/VORLA003.TMP").c_str()), 0);
    });
    int code = vtest::WholeRun(b.test(),
                               {{vtest::kBackspace, Ch('D'), vtest::kEnter, vtest::kEsc}, sync, "run.json"});
    ::unsetenv("VORLA_DRIVE_D");
    json r = Lines(dir).at(0);
    EXPECT_EQ(r["drive"]["letter"], "D");
    EXPECT_EQ(r["drive"]["path"], real) << "where the directory was at the drive check";
    os::DriveInfo held = os::QueryDrive(sync ? drive.c_str() : moved.c_str());
    EXPECT_EQ(r["drive"]["fs"], held.fs);
    EXPECT_EQ(r["drive"]["device"], held.device);
    EXPECT_EQ(r["drive"]["in_memory"], held.in_memory);
    if (!sync) {
      EXPECT_TRUE(made_there) << "a test file in the directory held";
      EXPECT_FALSE(made_elsewhere) << "none where its name leads now";
      EXPECT_EQ(code, 0);
      EXPECT_EQ(r["status"], "complete");
      continue;
    }
    EXPECT_EQ(code, 1);
    const json& t = r["tests"][2];
    EXPECT_EQ(t["status"], "failed");
    EXPECT_EQ(t["step"], "open");
    EXPECT_EQ(t["reason"], "not the file this run wrote");
    EXPECT_TRUE(t["read_ns"].is_null());
    EXPECT_NE(dir.read("VORLA.LOG").find("VORLA003.TMP: open failed: not the file this run wrote\r\n"),
              std::string::npos);
    EXPECT_EQ(dir.read("drive/VORLA003.TMP"), "another file") << "the other file is left alone";
    EXPECT_EQ(r["tests"][1]["status"], "ok");
  }
}

// ---- doc/record.md, key by key ----

// Every key of a record as a path: "drive.fs", "tests[].size" (an array of
// objects is "[]" and its objects' keys), and what its value is: an object
// (whose keys say what it holds), null or an empty array (under which no
// key can be seen), or another value.
enum class Held { kObject, kNothing, kValue };
void Flatten(const json& v, const std::string& path, std::map<std::string, Held>* keys) {
  Held held = v.is_object()                                ? Held::kObject
              : v.is_null() || (v.is_array() && v.empty()) ? Held::kNothing
                                                           : Held::kValue;
  if (!path.empty() && path.back() != ']' && !keys->count(path)) (*keys)[path] = held;
  if (v.is_object()) {
    for (const auto& [k, child] : v.items()) Flatten(child, path.empty() ? k : path + "." + k, keys);
  } else if (v.is_array() && !v.empty() && v.front().is_object()) {
    for (const json& child : v) Flatten(child, path + "[]", keys);
  }
}

// The keys the documentation's table names, as patterns: its rows' first
// cells, "`tests[].write_ns`, `read_ns`" naming tests[].write_ns and
// tests[].read_ns (a name after the first replaces its last part), "*" any
// part of a name.
std::vector<std::string> DocumentedKeys(const std::string& doc) {
  std::vector<std::string> keys;
  std::istringstream in(doc.substr(doc.find("## Keys")));
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line) && line.rfind("## ", 0) != 0) {
    if (line.rfind("| `", 0) != 0) continue;
    std::string cell = line.substr(2, line.find(" |", 2) - 2);
    std::string first;
    for (std::size_t at = cell.find('`'); at != std::string::npos; at = cell.find('`', at + 1)) {
      std::size_t end = cell.find('`', at + 1);
      std::string name = cell.substr(at + 1, end - at - 1);
      at = end;
      if (first.empty()) {
        first = name;
      } else {
        if (name[0] == '.') name.erase(0, 1);
        std::size_t dot = first.rfind('.');
        name = dot == std::string::npos ? name : first.substr(0, dot + 1) + name;
      }
      keys.push_back(name);
    }
  }
  return keys;
}

bool Matches(const std::string& pattern, const std::string& key) {
  std::size_t star = pattern.find('*');
  if (star == std::string::npos) return pattern == key;
  std::string head = pattern.substr(0, star), tail = pattern.substr(star + 1);
  if (key.size() < head.size() + tail.size() || key.compare(0, head.size(), head) != 0) return false;
  for (std::size_t at = head.size(); at + tail.size() <= key.size() && key.find('.', head.size()) >= at; ++at)
    if (Matches(tail, key.substr(at))) return true;
  return false;
}

// A --sync record with a failed test (for the keys only a failure has),
// and the documentation's table: each documented key is in it (or under a
// value that is null or empty there, such as the disks of a drive without
// a block device), and each of its keys is documented.
TEST(RecordDocumentation, NamesEveryKeyOfARealRecordAndNoOther) {
  vtest::TempDir dir;
  vtest::FaultBackend b;
  b.fail({vtest::Call::kWrite, "VORLA005.TMP", 10, ENOSPC});
  ASSERT_EQ(vtest::WholeRun(b.test(), {{vtest::kEnter, vtest::kEsc}, true, "run.json"}), 1);
  std::map<std::string, Held> keys;
  Flatten(Lines(dir).at(0), "", &keys);
  std::ifstream in(VORLA_RECORD_DOC);
  std::stringstream doc;
  doc << in.rdbuf();
  std::vector<std::string> documented = DocumentedKeys(doc.str());
  ASSERT_GT(documented.size(), 40u) << "the table read";
  for (const auto& entry : keys) {
    const std::string& key = entry.first;
    if (entry.second == Held::kObject) continue;
    bool named = std::any_of(documented.begin(), documented.end(),
                             [&](const std::string& d) { return Matches(d, key); });
    EXPECT_TRUE(named) << key << ": in the record, not in doc/record.md";
  }
  for (const std::string& d : documented) {
    std::string above = d.substr(0, d.rfind('.') == std::string::npos ? 0 : d.rfind('.'));
    if (above.size() > 2 && above.compare(above.size() - 2, 2, "[]") == 0) above.resize(above.size() - 2);
    bool seen = false;
    for (const auto& [key, held] : keys)
      seen = seen || Matches(d, key) || (held == Held::kNothing && Matches(above, key));
    EXPECT_TRUE(seen) << d << ": in doc/record.md, not in the record";
  }
}

}  // namespace
