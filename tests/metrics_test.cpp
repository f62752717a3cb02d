// The run as metrics: the exposition text of a hand-filled run, and how
// its file is put in place.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "disktest/latency.h"
#include "report/metrics.h"
#include "tests/support/sample_run.h"
#include "tests/support/test_backend.h"

namespace {

using report::RunRecord;

// The tests' sample run, with the values the texts below give.
RunRecord CompleteRun() {
  RunRecord run = vtest::SampleRun();
  run.start_seconds = 1766425531;
  run.end_seconds = 1766425533;
  os::BlockDisk unknown;  // a disk sysfs tells nothing more of
  unknown.name = "sdb";
  run.drive.disks.push_back(unknown);
  run.fields[0] = "free text \"never\" a label";
  run.cpu_figure = 3.9999998032;
  run.disk_ns = 60'000'000'000;
  for (int i = 0; i < report::kTestCount; ++i) run.tests[i].read_ns = 700'000u * static_cast<unsigned>(i + 1);
  return run;
}

// The whole text: each family with its help and type, times in seconds
// exactly, no timestamps, a line end at the end.
TEST(MetricsText, HoldsTheRunsValuesAsGauges) {
  const std::string want =
      "# HELP vorla_run_info What was run where: the program's version, the mode, the drive and its mount.\n"
      "# TYPE vorla_run_info gauge\n"
      "vorla_run_info{version=\"1.1.0\",mode=\"cached\",drive=\"d\",fs=\"ext4\",device=\"/dev/sda1\"} 1\n"
      "# HELP vorla_disk_info Each whole disk under the tested drive: its kernel name, model and whether it "
      "is "
      "rotational.\n"
      "# TYPE vorla_disk_info gauge\n"
      "vorla_disk_info{device=\"sda\",model=\"WDC \\\"Blue\\\"\x01\",rotational=\"true\"} 1\n"
      "vorla_disk_info{device=\"sdb\"} 1\n"
      "# HELP vorla_run_status How the last run ended: 1 on its status, 0 on the others.\n"
      "# TYPE vorla_run_status gauge\n"
      "vorla_run_status{status=\"complete\"} 1\n"
      "vorla_run_status{status=\"failed\"} 0\n"
      "vorla_run_status{status=\"cut short\"} 0\n"
      "vorla_run_status{status=\"stopped\"} 0\n"
      "# HELP vorla_run_start_timestamp_seconds When the run started, in seconds since 1970.\n"
      "# TYPE vorla_run_start_timestamp_seconds gauge\n"
      "vorla_run_start_timestamp_seconds 1766425531\n"
      "# HELP vorla_run_end_timestamp_seconds When the run ended, in seconds since 1970.\n"
      "# TYPE vorla_run_end_timestamp_seconds gauge\n"
      "vorla_run_end_timestamp_seconds 1766425533\n"
      "# HELP vorla_cpu_figure The CPU figure exactly: the processor loop rated against an 8 MHz 80286 (1).\n"
      "# TYPE vorla_cpu_figure gauge\n"
      "vorla_cpu_figure 3.9999998032\n"
      "# HELP vorla_cpu_loop_duration_seconds The processor loop's time.\n"
      "# TYPE vorla_cpu_loop_duration_seconds gauge\n"
      "vorla_cpu_loop_duration_seconds 2.500000123\n"
      "# HELP vorla_disk_figure The disk subsystem figure exactly: the drive rated against the reference "
      "disk (1).\n"
      "# TYPE vorla_disk_figure gauge\n"
      "vorla_disk_figure 2.2098\n"
      "# HELP vorla_disk_tests_duration_seconds The five concurrent disk tests' overall time.\n"
      "# TYPE vorla_disk_tests_duration_seconds gauge\n"
      "vorla_disk_tests_duration_seconds 60\n"
      "# HELP vorla_test_duration_seconds Each disk test's write or read phase, by record size.\n"
      "# TYPE vorla_test_duration_seconds gauge\n"
      "vorla_test_duration_seconds{record_bytes=\"1\",operation=\"write\"} 0.001000001\n"
      "vorla_test_duration_seconds{record_bytes=\"1\",operation=\"read\"} 0.0007\n"
      "vorla_test_duration_seconds{record_bytes=\"10\",operation=\"write\"} 0.002000002\n"
      "vorla_test_duration_seconds{record_bytes=\"10\",operation=\"read\"} 0.0014\n"
      "vorla_test_duration_seconds{record_bytes=\"100\",operation=\"write\"} 0.003000003\n"
      "vorla_test_duration_seconds{record_bytes=\"100\",operation=\"read\"} 0.0021\n"
      "vorla_test_duration_seconds{record_bytes=\"1000\",operation=\"write\"} 0.004000004\n"
      "vorla_test_duration_seconds{record_bytes=\"1000\",operation=\"read\"} 0.0028\n"
      "vorla_test_duration_seconds{record_bytes=\"10000\",operation=\"write\"} 0.005000005\n"
      "vorla_test_duration_seconds{record_bytes=\"10000\",operation=\"read\"} 0.0035\n";
  EXPECT_EQ(report::MetricsText(CompleteRun()), want);
}

// A run cut short in its disk tests: what it did not measure has no
// sample, a family with none is left out, and the status says how it
// ended.
TEST(MetricsText, WhatARunDidNotMeasureHasNoSample) {
  RunRecord run = CompleteRun();
  run.status = report::RunStatus::kCutShort;
  run.sync = true;
  run.disk_measured = false;
  run.disk_figure.reset();
  for (report::TestRecord& t : run.tests) t.read_measured = false;
  run.tests[4].write_measured = false;
  std::string text = report::MetricsText(run);
  EXPECT_NE(text.find("mode=\"sync\""), std::string::npos);
  EXPECT_NE(text.find("vorla_run_status{status=\"complete\"} 0\n"), std::string::npos);
  EXPECT_NE(text.find("vorla_run_status{status=\"cut short\"} 1\n"), std::string::npos);
  for (const char* absent : {"vorla_disk_figure", "vorla_disk_tests_duration_seconds", "operation=\"read\"",
                             "record_bytes=\"10000\""})
    EXPECT_EQ(text.find(absent), std::string::npos) << absent;
  EXPECT_NE(text.find("vorla_test_duration_seconds{record_bytes=\"1000\",operation=\"write\"} 0.004000004\n"),
            std::string::npos);
}

// The bucket lines of one phase: (le, count) in the text's order.
std::vector<std::pair<std::string, std::string>> Buckets(const std::string& text, const std::string& phase) {
  std::vector<std::pair<std::string, std::string>> buckets;
  const std::string head = "vorla_record_latency_seconds_bucket{" + phase + ",le=\"";
  for (std::size_t at = text.find(head); at != std::string::npos; at = text.find(head, at + 1)) {
    std::size_t le = at + head.size(), quote = text.find('"', le), end = text.find('\n', quote);
    buckets.emplace_back(text.substr(le, quote - le), text.substr(quote + 3, end - quote - 3));
  }
  return buckets;
}

// Every bound of the ladder is one of the run's own histogram's, above its
// lowest bucket and below its end bucket (beyond 100 s), so that each of
// its buckets falls whole in one of the ladder's.
TEST(MetricsText, TheLadderFallsOnTheRunsHistogramsBounds) {
  using namespace disktest;
  EXPECT_EQ(report::LatencyBound(0), 512u);
  EXPECT_EQ(report::LatencyBound(report::kLatencyBounds - 1), std::uint64_t{1} << 36);
  EXPECT_GE(report::LatencyBound(0), LatencySlotHigh(LatencySlot(kLatencyLowest)));
  EXPECT_LE(report::LatencyBound(report::kLatencyBounds - 1), LatencySlotLow(LatencySlot(kLatencyHighest)));
  for (int i = 0; i < report::kLatencyBounds; ++i) {
    std::uint64_t bound = report::LatencyBound(i);
    EXPECT_EQ(LatencySlotLow(LatencySlot(bound)), bound) << bound;
    if (i > 0) {
      EXPECT_LT(report::LatencyBound(i - 1), bound);
    }
  }
}

// The device mode's record times: a histogram per phase on the same bounds
// whatever its times, each bucket counting the records shorter than its
// bound, +Inf and the count all of them, the sum their exact total.
TEST(MetricsText, RecordTimesAreAHistogramOnOneLadder) {
  using disktest::LatencySlot, disktest::kLatencyHighest;
  RunRecord run = CompleteRun();
  run.sync = true;
  report::LatencyRecord l;
  l.count = 10;
  l.sum_ns = 200'000'000'123;
  const int end = LatencySlot(kLatencyHighest);
  l.buckets = {{100, 101, 2},    // the times up to 100 ns
               {1020, 1024, 5},  // the times just under a bound, and on it
               {1024, 1032, 1},
               {disktest::LatencySlotLow(end), disktest::LatencySlotHigh(end), 2}};  // beyond 100 s
  run.tests[0].write_latency = l;
  report::LatencyRecord other;
  other.count = 1;
  other.sum_ns = 7000;
  other.buckets = {{6976, 7008, 1}};
  run.tests[4].read_latency = other;
  std::string text = report::MetricsText(run);
  auto write = Buckets(text, "record_bytes=\"1\",operation=\"write\"");
  auto read = Buckets(text, "record_bytes=\"10000\",operation=\"read\"");
  ASSERT_EQ(write.size(), report::kLatencyBounds + 1u) << text;
  ASSERT_EQ(read.size(), write.size());
  for (std::size_t i = 0; i < write.size(); ++i) EXPECT_EQ(read[i].first, write[i].first);
  EXPECT_EQ(Buckets(text, "record_bytes=\"1\",operation=\"read\"").size(), 0u);
  const std::pair<std::string, std::string> want_write[] = {{"0.000000512", "2"},  {"0.000000896", "2"},
                                                            {"0.000001024", "7"},  {"0.00000128", "8"},
                                                            {"68.719476736", "8"}, {"+Inf", "10"}};
  for (const auto& want : want_write)
    EXPECT_NE(std::find(write.begin(), write.end(), want), write.end()) << want.first << " " << want.second;
  const std::pair<std::string, std::string> want_read[] = {
      {"0.000006144", "0"}, {"0.000007168", "1"}, {"+Inf", "1"}};
  for (const auto& want : want_read)
    EXPECT_NE(std::find(read.begin(), read.end(), want), read.end()) << want.first << " " << want.second;
  for (const char* line :
       {"# TYPE vorla_record_latency_seconds histogram\n",
        "vorla_record_latency_seconds_bucket{record_bytes=\"1\",operation=\"write\",le=\"+Inf\"} 10\n"
        "vorla_record_latency_seconds_sum{record_bytes=\"1\",operation=\"write\"} 200.000000123\n"
        "vorla_record_latency_seconds_count{record_bytes=\"1\",operation=\"write\"} 10\n"
        "vorla_record_latency_seconds_bucket{record_bytes=\"10000\",operation=\"read\",le=\"0.000000512\"} "
        "0\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
  EXPECT_EQ(report::MetricsText(CompleteRun()).find("latency"), std::string::npos) << "none in cached mode";
}

// Label values are escaped as the format says and are UTF-8 whatever the
// mount table holds; the description fields are never labels.
TEST(MetricsText, LabelValuesAreEscapedUtf8) {
  RunRecord run = CompleteRun();
  run.drive.device = "a\\b\"c\nd\xff\xc3\xa9";
  run.drive.fs = "fuse.sshfs";
  std::string text = report::MetricsText(run);
  EXPECT_NE(text.find("fs=\"fuse.sshfs\",device=\"a\\\\b\\\"c\\nd\xEF\xBF\xBD\xC3\xA9\"} 1\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("free text"), std::string::npos);
}

// Real files through the system's own services.
class MetricsFile : public ::testing::Test {
 protected:
  vtest::TempDir dir;
  vtest::SystemServices services;
  char why[256] = "untouched";

  std::vector<std::string> Files() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
      names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
};

// Written whole in place of the old text; a new name is made beside a
// temporary file a killed run left, which is not taken over.
TEST_F(MetricsFile, ReplacesTheFileAndLeavesNothingBeside) {
  dir.write("vorla.prom", "old\n");
  dir.write("vorla.prom.1.tmp", "left by a killed run\n");
  ASSERT_EQ(report::WriteMetrics("vorla.prom", CompleteRun(), why, sizeof why), os::kNoError) << why;
  EXPECT_EQ(dir.read("vorla.prom"), report::MetricsText(CompleteRun()));
  EXPECT_EQ(dir.read("vorla.prom.1.tmp"), "left by a killed run\n");
  EXPECT_EQ(Files(), (std::vector<std::string>{"vorla.prom", "vorla.prom.1.tmp"}));
}

// A file that cannot be replaced (here a directory is in its place) is
// said, and no temporary file stays.
TEST_F(MetricsFile, AFailedReplaceLeavesNoTemporaryFile) {
  std::filesystem::create_directory(dir.path() + "/vorla.prom");
  EXPECT_NE(report::WriteMetrics("vorla.prom", CompleteRun(), why, sizeof why), os::kNoError);
  EXPECT_EQ(std::string(why).rfind("vorla.prom: ", 0), 0u) << why;
  EXPECT_EQ(Files(), std::vector<std::string>{"vorla.prom"});
}

}  // namespace
