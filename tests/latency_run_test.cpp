// A whole --sync run with its record named: each phase's record times in
// the record agree with the phase's own time and with each other.
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <tuple>
#include <utility>

#include "history/history.h"

#include "tests/support/console_words.h"
#include "tests/support/fault_backend.h"
#include "tests/support/test_backend.h"
#include "tests/support/whole_run.h"

namespace {

using nlohmann::json;
using vtest::Call;

// What --history --csv prints of the report file, and what it says on
// standard error.
std::pair<std::string, std::string> History(const std::string& path) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  history::PrintHistory({{{path.c_str()}, "VORLA.LOG"}, true, false, 80, false, false}, out, err);
  std::string o = vtest::ReadAndClose(out);
  return {o, vtest::ReadAndClose(err)};
}

std::string sync_history, sync_history_errors;

json RunRecordOf(bool sync) {
  vtest::TempDir dir;
  vtest::FaultBackend backend;
  // A call of each kind a step of its own, so that every record's time is
  // known: 3 ms a write, 2 ms a read, 5 ms the opens, closes and deletion.
  backend.clockWorkers(1000, {{Call::kOpen, 5},
                              {Call::kWrite, 3},
                              {Call::kRead, 2},
                              {Call::kClose, 5},
                              {Call::kDelete, 5},
                              {Call::kResetBuffer, 5}});
  EXPECT_EQ(vtest::WholeRun(backend.test(), {{vtest::kEnter, vtest::kEsc}, sync, "run.json"}), 0);
  if (sync) std::tie(sync_history, sync_history_errors) = History(dir.path() + "/VORLA.LOG");
  return json::parse(dir.read("run.json"));
}

TEST(LatencyRecord, EveryPhaseOfASyncRunHasItsRecordTimes) {
  json r = RunRecordOf(true);
  ASSERT_EQ(r["tests"].size(), 5u);
  for (const json& t : r["tests"]) {
    for (const std::string phase : {"write", "read"}) {
      SCOPED_TRACE(t["size"].dump() + " " + phase);
      const json& l = t[phase + "_latency"];
      ASSERT_TRUE(l.is_object());
      std::uint64_t records = t["records"], phase_ns = t[phase + "_ns"];
      std::uint64_t call = phase == "write" ? 3'000'000 : 2'000'000;
      // The records are the calls alone: the open, and the close (with the
      // deletion, in the read phase), are times of their own.
      EXPECT_EQ(l["count"], records);
      EXPECT_EQ(l["open_ns"], 5'000'000u);
      EXPECT_EQ(l["close_ns"], phase == "write" ? 5'000'000u : 10'000'000u);
      EXPECT_EQ(l["first_ns"], call);
      EXPECT_EQ(l["mean_ns"].get<std::uint64_t>() * records + l["open_ns"].get<std::uint64_t>() +
                    l["close_ns"].get<std::uint64_t>(),
                phase_ns);
      EXPECT_EQ(l["min_ns"], call);
      EXPECT_EQ(l["max_ns"], call);
      // The middle of the bucket: within its share of the time.
      EXPECT_NEAR(l["p50_ns"].get<double>(), static_cast<double>(call), 0.01 * static_cast<double>(call));
      ASSERT_EQ(l["buckets"].size(), 1u) << "every record in one bucket: " << l["buckets"];
      EXPECT_LE(l["buckets"][0][0], call);
      EXPECT_GT(l["buckets"][0][1], call);
      EXPECT_EQ(l["buckets"][0][2], records);
      EXPECT_EQ(l.contains("device_bytes"), phase == "read");
    }
  }
}

// The report's latency lines are part of it: the history reads the
// report as one whole run, with nothing left over.
TEST(LatencyRecord, TheHistoryReadsASyncReportWithItsLatencyLines) {
  RunRecordOf(true);
  EXPECT_EQ(sync_history_errors, "");
  int rows = 0;
  for (char c : sync_history) rows += c == '\n';
  EXPECT_EQ(rows, 2) << "the heading and the run:\n" << sync_history;
  EXPECT_NE(sync_history.find("sync"), std::string::npos) << sync_history;
}

TEST(LatencyRecord, ACachedRunHasNone) {
  json r = RunRecordOf(false);
  for (const json& t : r["tests"]) {
    EXPECT_TRUE(t.contains("write_latency"));
    EXPECT_TRUE(t["write_latency"].is_null());
    EXPECT_TRUE(t["read_latency"].is_null());
  }
}

// --sync where the drive keeps its files in memory, and where it does not:
// the report's mode line, row 25 before the tests and the record say
// which, and in memory the device delivered nothing to the reads.
TEST(LatencyRecord, ADriveInMemoryIsSaidSo) {
  const std::string memory_directory = vtest::MemoryDirectory();
  if (memory_directory.empty()) GTEST_SKIP() << "no writable tmpfs at /dev/shm";
  const char kInMemory[] = "the drive is in memory: not a device figure";
  for (bool memory : {true, false}) {
    vtest::TempDir dir = memory ? vtest::TempDir(memory_directory) : vtest::TempDir();
    if (!memory && vtest::InMemory(dir.path())) continue;  // no disk under the temporary directory
    SCOPED_TRACE(dir.path());
    vtest::FaultBackend backend;
    ASSERT_EQ(vtest::WholeRun(backend.test(), {{vtest::kEnter, vtest::kEsc}, true, "run.json"}), 0);
    std::string log = dir.read("VORLA.LOG");
    std::string mode = std::string("Mode: synchronous writes, cold reads") +
                       (memory ? std::string("; ") + kInMemory : "") + "\r\nWrite times, ";
    EXPECT_NE(log.find(mode), std::string::npos) << log;
    // The history reads it as one run, the mode line with its note, and so
    // the lines an earlier version wrote in place of the phases' lines.
    std::string earlier =
        log.substr(0, log.find("Write times, ")) +
        "Write latency, 1-byte records: median 142 us, 99% 210 us, 99.9% 388 us, max 1.21 ms\r\n"
        "Read latency, 1-byte records: median 1.35 us, 99% 1.51 us, 99.9% 2.10 us, max 298 us\r\n";
    dir.write("earlier.log", earlier);
    for (const char* report : {"VORLA.LOG", "earlier.log"}) {
      auto [rows, errors] = History(dir.path() + "/" + report);
      EXPECT_EQ(errors, "") << report;
      EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 2) << report << ": the heading and the run\n"
                                                               << rows;
      EXPECT_EQ(rows.find("damaged"), std::string::npos) << report << "\n" << rows;
    }
    EXPECT_EQ(backend.test().screen().find(vtest::Row25(kInMemory)) != std::string::npos, memory);
    json r = json::parse(dir.read("run.json"));
    EXPECT_EQ(r["drive"]["in_memory"], memory);
    for (const json& t : r["tests"]) {
      if (memory) {
        EXPECT_EQ(t["read_latency"]["device_bytes"], 0) << t["size"];
      } else {
        EXPECT_GE(t["read_latency"]["device_bytes"],
                  t["size"].get<std::uint64_t>() * t["records"].get<std::uint64_t>())
            << t["size"];
      }
    }
  }
}

}  // namespace
