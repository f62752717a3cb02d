// Whole runs in-process with a record file named: the record a run
// appends, read back with the JSON library, against the run's report and
// against its own exact values.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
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
#include "tests/support/console_words.h"
#include "tests/support/fault_backend.h"
#include "tests/support/test_backend.h"
#include "tests/support/whole_run.h"

namespace {

using nlohmann::json;
using vtest::Ch;

// A run with the record named, Enter for drive C, a field, Esc.
int RunWith(vtest::TestBackend& b, const char* record = "run.json") {
  return vtest::WholeRun(
      b, {{vtest::kEnter, Ch('A'), Ch('\x81'), Ch(','), vtest::kEsc}, false, record});  // "Aü,"
}

std::vector<json> Lines(const vtest::TempDir& dir, const std::string& name = "run.json") {
  std::vector<json> lines;
  std::istringstream in(dir.read(name));
  for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
  return lines;
}

// The report's six characters of a time, as a number.
long Shown(const std::string& log, const std::string& head, int test) {
  std::size_t at = log.find(head);
  for (int i = 0; i <= test; ++i) at = log.find("\r\n", at + 1) + 2;
  at = log.find("\r\n", at + 1) + 2;  // the caption line
  std::string row = log.substr(at, log.find("\r\n", at) - at);
  return std::stol(row.substr(row.size() - 6));
}

TEST(RecordRun, EveryStampIsOneReadingOfTheClockInTwoResolutions) {
  vtest::TempDir dir;
  vtest::TestBackend b;
  b.nanos_step = 1234567;                                    // ns per reading
  b.nanos_now = (0x100000000ull - 2) * 1000000ull + 999999;  // the ms wrap comes at once
  ASSERT_EQ(RunWith(b), 0);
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
  EXPECT_NEAR(r["disk"]["figure"].get<double>(), 118977.7 / (60000 - 2.46406 * 2500), 1e-9);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(r["tests"][i]["write_ms"], Shown(log, "      Write Test", i)) << i;
    EXPECT_EQ(r["tests"][i]["read_ms"], Shown(log, "       Read Test", i)) << i;
    EXPECT_EQ(r["tests"][i]["write_ns"], r["tests"][i]["write_ms"].get<long long>() * 1000000);
    EXPECT_EQ(r["tests"][i]["status"], "ok");
  }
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
  const json& t = r["tests"][2];
  EXPECT_EQ(t["status"], "failed");
  EXPECT_EQ(t["step"], "write");
  EXPECT_EQ(t["errno"], "ENOSPC");
  EXPECT_EQ(t["reason"], "No space left on device");
  EXPECT_TRUE(t["write_ms"].is_null() && t["read_ms"].is_null() && t["write_ns"].is_null());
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
  EXPECT_EQ(text.substr(0, 8), "{\"cut\":\n");
  std::istringstream in(text.substr(8));
  int n = 0;
  for (std::string line; std::getline(in, line); ++n) EXPECT_TRUE(json::accept(line)) << line;
  EXPECT_EQ(n, 2);
}

TEST(RecordRun, ARecordThatCannotBeWrittenIsSaidAndGivesOne) {
  vtest::TempDir dir;
  ASSERT_EQ(::mkdir("run.json", 0755), 0);
  vtest::TestBackend b;
  EXPECT_EQ(RunWith(b), 1);
  EXPECT_NE(b.screen().find(vtest::Row25("run.json: Is a directory: the record was not written")),
            std::string::npos);
  EXPECT_EQ(dir.read("VORLA.LOG").find("Run cut short"), std::string::npos) << "the report is whole";
}

}  // namespace
