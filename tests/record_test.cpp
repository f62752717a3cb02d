// The run's JSON record: what it holds, and how it is appended to its file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "os/posix_backend.h"
#include "os/sysinfo.h"
#include "report/record.h"
#include "tests/support/test_backend.h"

namespace {

using nlohmann::json;
using report::RunRecord;
using report::TestRecord;

std::string Padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

std::string RealPath(const std::string& path) {
  char out[PATH_MAX];
  return ::realpath(path.c_str(), out) ? out : "";
}

// A complete run of distinct values on a temporary directory.
RunRecord CompleteRun(const std::string& dir) {
  RunRecord run;
  run.version = "1.1.0";
  run.start_epoch = 1797959131;
  run.exit = 0;
  run.status = "complete";
  run.drive_letter = 'd';
  run.drive_dir = dir;
  const std::size_t widths[7] = {38, 39, 34, 37, 42, 51, 51};
  const char* texts[7] = {"PC", "SSD", "NVMe", "M\x81ller", "", "two  words", "last"};
  for (int i = 0; i < 7; ++i) run.fields[i] = Padded(texts[i], widths[i]);
  run.cpu_measured = true;
  run.cpu_loop_ns = 1'312'345;
  run.cpu_shown = "0.00";
  const unsigned sizes[5] = {1, 10, 100, 1000, 10000}, records[5] = {3000, 2000, 1000, 300, 100};
  for (int i = 0; i < 5; ++i) {
    TestRecord& t = run.tests[i];
    t.size = sizes[i];
    t.records = records[i];
    t.write_measured = t.read_measured = true;
    t.write_ns = 1'000'001u * static_cast<unsigned>(i + 1);
    t.read_ns = 700'003u * static_cast<unsigned>(i + 1);
    t.write_ms = static_cast<std::uint32_t>(i + 1);
    t.read_ms = static_cast<std::uint32_t>(i);
  }
  run.disk_measured = true;
  run.disk_ns = 9'876'543;
  run.disk_shown = "18.978";
  run.report_offset = 4242;
  return run;
}

json Parse(const std::string& line) { return json::parse(line, nullptr, false); }

// The lines of a file, each parsed (discarded values for lines that are not
// JSON).
std::vector<json> Lines(const std::string& text) {
  std::vector<json> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(Parse(line));
  return lines;
}

// Null, or the number.
double Number(const json& j) { return j.is_null() ? NAN : j.get<double>(); }

class Record : public ::testing::Test {
 protected:
  vtest::TempDir dir;
  os::PosixBackend posix;
  os::Backend* previous = os::InstallBackend(&posix);
  std::string saved_tz = std::getenv("TZ") ? std::getenv("TZ") : "";
  bool had_tz = std::getenv("TZ") != nullptr;

  void SetUp() override { ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1); }
  ~Record() override {
    if (had_tz) ::setenv("TZ", saved_tz.c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
    os::InstallBackend(previous);
  }
};

TEST_F(Record, HoldsTheRunsValuesOnOneLine) {
  RunRecord run = CompleteRun(dir.path());
  std::string line = report::RecordJson(run);
  EXPECT_EQ(line.find('\n'), std::string::npos);
  json r = Parse(line);
  ASSERT_FALSE(r.is_discarded()) << line;

  EXPECT_EQ(r["schema"], 1);
  EXPECT_EQ(r["version"], "1.1.0");
  EXPECT_EQ(r["start"], "2026-12-22T18:05:31+01:00");
  EXPECT_EQ(r["exit"], 0);
  EXPECT_EQ(r["status"], "complete");
  EXPECT_EQ(r["mode"], "cached");
  run.sync = true;
  EXPECT_EQ(Parse(report::RecordJson(run))["mode"], "sync");

  os::HostInfo host = os::QueryHost();
  EXPECT_EQ(r["host"]["name"], host.name);
  EXPECT_EQ(r["host"]["kernel"]["sysname"], host.sysname);
  EXPECT_EQ(r["host"]["kernel"]["release"], host.release);
  EXPECT_EQ(r["host"]["kernel"]["machine"], host.machine);
  EXPECT_EQ(r["host"]["cpus"], host.cpus);
  EXPECT_EQ(r["host"]["memory_bytes"], host.memory);
  EXPECT_TRUE(host.cpu.empty() ? r["host"]["cpu"].is_null() : r["host"]["cpu"] == host.cpu);

  const json& drive = r["drive"];
  EXPECT_EQ(drive["letter"], "d") << "as typed";
  EXPECT_EQ(drive["path"], RealPath(dir.path()));
  EXPECT_EQ(drive["fs"], os::QueryDrive(dir.path().c_str()).fs);
  EXPECT_TRUE(drive["device"].is_string());
  EXPECT_TRUE(drive["free_bytes"].is_number_unsigned());

  EXPECT_EQ(r["fields"],
            json({"PC", "SSD", "NVMe", "M\u00fcller", "", "two  words", "last"}));

  EXPECT_EQ(r["cpu"]["loop_ns"], 1'312'345u);
  EXPECT_DOUBLE_EQ(r["cpu"]["figure"].get<double>(), 10'000.0 / 1.312345);
  EXPECT_EQ(r["cpu"]["shown"], "0.00");

  ASSERT_EQ(r["tests"].size(), 5u);
  for (int i = 0; i < 5; ++i) {
    const json& t = r["tests"][i];
    const TestRecord& want = run.tests[i];
    EXPECT_EQ(t["size"], want.size);
    EXPECT_EQ(t["records"], want.records);
    EXPECT_EQ(t["write_ns"], want.write_ns);
    EXPECT_EQ(t["read_ns"], want.read_ns);
    EXPECT_EQ(t["write_ms"], want.write_ms);
    EXPECT_EQ(t["read_ms"], want.read_ms) << "0 ms is a time, not a gap";
    EXPECT_EQ(t["status"], "ok");
    EXPECT_FALSE(t.contains("step") || t.contains("errno") || t.contains("reason"));
  }

  EXPECT_EQ(r["disk"]["time_ns"], 9'876'543u);
  EXPECT_DOUBLE_EQ(r["disk"]["figure"].get<double>(),
                   118'977.7 / (9.876543 - 2.46406 * 1.312345));
  EXPECT_EQ(r["disk"]["shown"], "18.978");
  EXPECT_EQ(r["report_offset"], 4242);
}

// The exact figures against the loop and disk times, and where they are
// null.
TEST_F(Record, FiguresAreExactOrNull) {
  struct Case {
    const char* what;
    bool cpu_measured, disk_measured, failed;
    std::uint64_t loop_ns, disk_ns;
    double cpu, disk;  // NAN for null
  };
  const Case cases[] = {
      // The shown figures of these times are "4.00" and "2.210".
      {"reference times", true, true, false, 2'500'000'000, 60'000'000'000, 4.0,
       118'977.7 / (60'000 - 2.46406 * 2'500)},
      {"no loop time", true, true, false, 0, 1'000'000, NAN, 118'977.7 / 1.0},
      {"processor share beyond the disk time", true, true, false, 1'000'000, 2'000'000, 10'000.0,
       NAN},
      {"a test failed", true, true, true, 1'000'000, 9'000'000, 10'000.0, NAN},
      {"disk tests not finished", true, false, false, 1'000'000, 0, 10'000.0, NAN},
      {"loop not finished", false, false, false, 0, 0, NAN, NAN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunRecord run = CompleteRun(dir.path());
    run.cpu_measured = c.cpu_measured;
    run.disk_measured = c.disk_measured;
    run.cpu_loop_ns = c.loop_ns;
    run.disk_ns = c.disk_ns;
    run.tests[4].failed = c.failed;
    json r = Parse(report::RecordJson(run));
    for (auto [figure, want] : {std::pair{r["cpu"]["figure"], c.cpu}, {r["disk"]["figure"], c.disk}}) {
      if (std::isnan(want)) {
        EXPECT_TRUE(figure.is_null()) << figure;
      } else {
        EXPECT_DOUBLE_EQ(Number(figure), want);
      }
    }
    EXPECT_EQ(r["cpu"]["loop_ns"].is_null(), !c.cpu_measured);
    EXPECT_EQ(r["disk"]["time_ns"].is_null(), !c.disk_measured);
  }
  RunRecord run = CompleteRun(dir.path());
  run.cpu_shown.clear();
  run.disk_shown.clear();
  run.report_offset = -1;
  json r = Parse(report::RecordJson(run));
  EXPECT_TRUE(r["cpu"]["shown"].is_null());
  EXPECT_TRUE(r["disk"]["shown"].is_null());
  EXPECT_TRUE(r["report_offset"].is_null());
  run.report_offset = 0;
  EXPECT_EQ(Parse(report::RecordJson(run))["report_offset"], 0) << "a report at the file's start";
}

TEST_F(Record, FailedAndUnfinishedTests) {
  RunRecord run = CompleteRun(dir.path());
  run.exit = 1;
  run.status = "failed";
  TestRecord& read_failed = run.tests[2];
  read_failed.read_measured = false;
  read_failed.failed = true;
  read_failed.step = "read";
  read_failed.errname = "EIO";
  read_failed.reason = "VORLA003.TMP: read failed: Input/output error";
  TestRecord& not_started = run.tests[3];
  not_started.write_measured = not_started.read_measured = false;
  not_started.failed = true;
  not_started.step = "start";
  not_started.reason = "VORLA004.TMP: start failed: Cannot start another thread";
  TestRecord& unfinished = run.tests[4];
  unfinished.read_measured = false;

  json r = Parse(report::RecordJson(run));
  EXPECT_EQ(r["exit"], 1);
  EXPECT_EQ(r["status"], "failed");
  const json& t3 = r["tests"][2];
  EXPECT_EQ(t3["status"], "failed");
  EXPECT_EQ(t3["step"], "read");
  EXPECT_EQ(t3["errno"], "EIO");
  EXPECT_EQ(t3["reason"], "VORLA003.TMP: read failed: Input/output error");
  EXPECT_EQ(t3["write_ns"], 3'000'003u) << "the write phase was measured";
  EXPECT_EQ(t3["write_ms"], 3);
  EXPECT_TRUE(t3["read_ns"].is_null());
  EXPECT_TRUE(t3["read_ms"].is_null());

  const json& t4 = r["tests"][3];
  EXPECT_EQ(t4["status"], "failed");
  EXPECT_EQ(t4["step"], "start");
  EXPECT_TRUE(t4["errno"].is_null()) << "no cause known";
  EXPECT_TRUE(t4["write_ms"].is_null() && t4["read_ms"].is_null());

  const json& t5 = r["tests"][4];
  EXPECT_TRUE(t5["status"].is_null()) << "neither finished nor failed";
  EXPECT_FALSE(t5.contains("step"));
  EXPECT_EQ(t5["write_ms"], 5);
  EXPECT_TRUE(t5["read_ms"].is_null());
  EXPECT_TRUE(r["disk"]["figure"].is_null());
}

TEST_F(Record, FieldsBecomeUtf8WithoutTrailingSpaces) {
  struct Case {
    std::string cp437, utf8;
  };
  const Case cases[] = {
      {"M\x81ller", "M\u00fcller"},
      {"", ""},
      {"  leading kept", "  leading kept"},
      {"\xC4\xC4 box \xB3", "\u2500\u2500 box \u2502"},
      {"\x81\xE1\xFE", "\u00fc\u00df\u25a0"},
      {std::string("a\x01" "b", 3), "a\x01" "b"},
      {"\"quoted\" \\", "\"quoted\" \\"},
  };
  for (const Case& c : cases) {
    RunRecord run = CompleteRun(dir.path());
    run.fields[6] = Padded(c.cp437, 51);
    std::string line = report::RecordJson(run);
    json r = Parse(line);
    ASSERT_FALSE(r.is_discarded()) << line;
    EXPECT_EQ(r["fields"][6], c.utf8) << line;
  }
}

class Append : public Record {
 protected:
  char why[256] = "untouched";
  os::USHORT Append1(const char* name, std::int64_t offset = 0) {
    RunRecord run = CompleteRun(dir.path());
    run.report_offset = offset;
    return report::AppendRecord(name, run, why, sizeof why);
  }
};

TEST_F(Append, EachRunAddsOneLine) {
  ASSERT_EQ(Append1("runs.jsonl", 0), os::NO_ERROR);
  ASSERT_EQ(Append1("runs.jsonl", 1234), os::NO_ERROR);
  std::string text = dir.read("runs.jsonl");
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  std::vector<json> lines = Lines(text);
  ASSERT_EQ(lines.size(), 2u) << text;
  EXPECT_EQ(lines[0]["report_offset"], 0);
  EXPECT_EQ(lines[1]["report_offset"], 1234);
  EXPECT_STREQ(why, "untouched");
}

TEST_F(Append, ExistingLinesAreKeptAndALastOneClosed) {
  struct Case {
    const char* before;
    std::size_t lines;
  };
  const Case cases[] = {{"", 1}, {"{\"old\":1}\n", 2}, {"{\"old\":1}", 2}, {"{\"old\":1}\n{\"old\":2}", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    dir.write("runs.jsonl", c.before);
    ASSERT_EQ(Append1("runs.jsonl"), os::NO_ERROR);
    std::string text = dir.read("runs.jsonl");
    std::string before = c.before;
    EXPECT_EQ(text.substr(0, before.size()), before);
    std::vector<json> lines = Lines(text);
    ASSERT_EQ(lines.size(), c.lines) << text;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) EXPECT_EQ(lines[i]["old"], i + 1);
    EXPECT_EQ(lines.back()["schema"], 1);
  }
}

// A name like a drive's is a file of that name here, not one on the drive.
TEST_F(Append, ANameWithAColonNamesAFileHere) {
  ASSERT_EQ(::mkdir("d", 0755), 0);
  ::setenv("VORLA_DRIVE_D", (dir.path() + "/d").c_str(), 1);
  os::USHORT rc = Append1("d:runs.jsonl");
  ::unsetenv("VORLA_DRIVE_D");
  ASSERT_EQ(rc, os::NO_ERROR);
  EXPECT_TRUE(dir.exists("d:runs.jsonl"));
  EXPECT_FALSE(dir.exists("d/runs.jsonl"));
  ASSERT_EQ(Append1((dir.path() + "/abs.jsonl").c_str()), os::NO_ERROR);
  EXPECT_TRUE(dir.exists("abs.jsonl"));
}

TEST_F(Append, FailuresSayTheFileAndTheReason) {
  dir.write("held.jsonl", "{\"old\":1}");
  ASSERT_EQ(::mkdir("sub", 0755), 0);
  int holder = ::open("held.jsonl", O_RDONLY);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
  struct Case {
    const char* name;
    os::USHORT rc;
    const char* why;
  };
  const Case cases[] = {
      {"held.jsonl", os::ERROR_SHARING_VIOLATION, "held.jsonl: in use by another process"},
      {"none/runs.jsonl", os::ERROR_FILE_NOT_FOUND, "none/runs.jsonl: No such file or directory"},
      {"sub", os::ERROR_ACCESS_DENIED, "sub: Is a directory"},
      {"/dev/full", os::ERROR_DISK_FULL, "/dev/full: No space left on device"},
  };
  for (const Case& c : cases) {
    std::snprintf(why, sizeof why, "untouched");
    EXPECT_EQ(Append1(c.name), c.rc) << c.name;
    EXPECT_STREQ(why, c.why);
  }
  ::close(holder);
  EXPECT_EQ(dir.read("held.jsonl"), "{\"old\":1}") << "a file in use is left alone";
  EXPECT_FALSE(dir.exists("none"));

  char small[8];
  EXPECT_EQ(report::AppendRecord("none/x", CompleteRun(dir.path()), small, sizeof small),
            os::ERROR_FILE_NOT_FOUND);
  EXPECT_STREQ(small, "none/x:") << "cut to the room given";
}

}  // namespace
