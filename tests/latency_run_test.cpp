// A whole --sync run with its record named: each phase's record times in
// the record agree with the phase's own time and with each other.
#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <tuple>
#include <utility>

#include "history/history.h"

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
  history::PrintHistory({{{path.c_str()}, "VORLA.LOG"}, true, false, 80, false}, out, err);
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
    for (const char* phase : {"write", "read"}) {
      SCOPED_TRACE(t["size"].dump() + " " + phase);
      const json& l = t[std::string(phase) + "_latency"];
      ASSERT_TRUE(l.is_object());
      std::uint64_t records = t["records"], phase_ns = t[std::string(phase) + "_ns"];
      std::uint64_t call = std::string(phase) == "write" ? 3'000'000 : 2'000'000;
      EXPECT_EQ(l["count"], records);
      EXPECT_NEAR(static_cast<double>(l["mean_ns"].get<std::uint64_t>() * records),
                  static_cast<double>(phase_ns), 0.02 * static_cast<double>(phase_ns));
      EXPECT_EQ(l["min_ns"], call);
      // The middle of the bucket: within its share of the time.
      EXPECT_NEAR(l["p50_ns"].get<double>(), static_cast<double>(call), 0.01 * static_cast<double>(call));
      EXPECT_NEAR(l["p90_ns"].get<double>(), static_cast<double>(call), 0.01 * static_cast<double>(call));
      // The first record holds the open, the last the close (and the
      // deletion): the longest.
      EXPECT_EQ(l["max_ns"], call + (std::string(phase) == "write" ? 5'000'000 : 10'000'000));
      EXPECT_LE(l["p99_ns"], l["p999_ns"]);
      EXPECT_LE(l["p999_ns"], l["max_ns"]);
      std::uint64_t counted = 0;
      for (const json& b : l["buckets"]) {
        ASSERT_EQ(b.size(), 3u);
        EXPECT_LT(b[0], b[1]);
        counted += b[2].get<std::uint64_t>();
      }
      EXPECT_EQ(counted, records);
      // The calls; the first record and the last, alike in the write phase
      // (open and write, write and close).
      EXPECT_EQ(l["buckets"].size(), std::string(phase) == "write" ? 2u : 3u);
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

}  // namespace
