// The run as metrics: the exposition text of a hand-filled run, and how
// its file is put in place.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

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

// The device mode's record times are one summary per phase: its
// quantiles, the phase's time as the sum, the records as the count.
TEST(MetricsText, RecordTimesAreASummaryPerPhase) {
  RunRecord run = CompleteRun();
  run.sync = true;
  report::LatencyRecord l;
  l.count = 3000;
  l.p50_ns = 142'000;
  l.p90_ns = 180'500;
  l.p99_ns = 210'000;
  l.p999_ns = 388'000;
  run.tests[0].write_latency = l;
  std::string text = report::MetricsText(run);
  const std::string want =
      "# HELP vorla_record_latency_seconds Each record's write or read time in the device mode (--sync), by "
      "record size.\n"
      "# TYPE vorla_record_latency_seconds summary\n"
      "vorla_record_latency_seconds{record_bytes=\"1\",operation=\"write\",quantile=\"0.5\"} 0.000142\n"
      "vorla_record_latency_seconds{record_bytes=\"1\",operation=\"write\",quantile=\"0.9\"} 0.0001805\n"
      "vorla_record_latency_seconds{record_bytes=\"1\",operation=\"write\",quantile=\"0.99\"} 0.00021\n"
      "vorla_record_latency_seconds{record_bytes=\"1\",operation=\"write\",quantile=\"0.999\"} 0.000388\n"
      "vorla_record_latency_seconds_sum{record_bytes=\"1\",operation=\"write\"} 0.001000001\n"
      "vorla_record_latency_seconds_count{record_bytes=\"1\",operation=\"write\"} 3000\n";
  ASSERT_GE(text.size(), want.size());
  EXPECT_EQ(text.substr(text.size() - want.size()), want) << text;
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
