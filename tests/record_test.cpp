// The run's JSON record: what it holds, and how it is appended to its file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "report/record.h"
#include "tests/support/sample_run.h"
#include "tests/support/test_backend.h"

namespace {

using nlohmann::json;
using report::RunRecord;
using report::TestRecord;

// Widens text on the right with spaces to width bytes; a text longer than that would be cut. It
// counts bytes, so it fits CP437, where one byte is one character, and not UTF-8.
std::string Padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

// The last argument turns exceptions off: a line that is not JSON comes back as a discarded value,
// which a test can check, instead of throwing out of the test.
json Parse(const std::string& line) { return json::parse(line, nullptr, false); }

// The lines of a file, each parsed (discarded values for lines that are not
// JSON).
std::vector<json> Lines(const std::string& text) {
  std::vector<json> lines;
  std::istringstream in(text);
  // getline drops the LF and also yields a last line that has none, so "a\n" and "a" both count as
  // one line. A test that cares about the final LF has to look at the text itself.
  for (std::string line; std::getline(in, line);) lines.push_back(Parse(line));
  return lines;
}

// The record is the values given and nothing else, in the documented
// order: the same line whatever the machine, the clock or the time zone.
TEST(RecordJson, HoldsTheRunsValuesInTheDocumentedOrder) {
  const std::string want =
      R"({"schema":1,"version":"1.1.0","start":"2026-12-22T18:05:31+01:00","exit":0,"status":"complete",)"
      R"("mode":"cached","host":{"name":"bench1","kernel":{"sysname":"Linux","release":"6.1.0",)"
      R"("machine":"x86_64"},"cpu":"Example CPU 3000","cpus":8,"memory_bytes":17179869184},)"
      R"("drive":{"letter":"d","path":"/srv/disk","fs":"ext4","in_memory":false,"device":"/dev/sda1","free_bytes":123456789,)"
      R"("mount_options":"rw,noatime","fs_options":"rw,errors=remount-ro","block_device":"sda1",)"
      R"("disks":[{"name":"sda","model":"WDC \"Blue\"\u0001","vendor":"ATA","size_bytes":1000204886016,)"
      R"("rotational":true,"logical_block_bytes":512,"physical_block_bytes":4096,"scheduler":"mq-deadline"}]},)"
      "\"fields\":[\"PC\",\"SSD\",\"NVMe\",\"M\u00fcller\",\"\",\"two  words\",\"last\"],"
      R"("cpu":{"loop_ns":2500000123,"figure":4.0,"shown":"4.00"},"tests":[)"
      R"({"size":1,"records":3000,"write_ns":1000001,"read_ns":700003,"write_ms":1,"read_ms":0,"write_latency":null,"read_latency":null,"status":"ok"},)"
      R"({"size":10,"records":2000,"write_ns":2000002,"read_ns":1400006,"write_ms":2,"read_ms":1,"write_latency":null,"read_latency":null,"status":"ok"},)"
      R"({"size":100,"records":1000,"write_ns":3000003,"read_ns":2100009,"write_ms":3,"read_ms":2,"write_latency":null,"read_latency":null,"status":"ok"},)"
      R"({"size":1000,"records":300,"write_ns":4000004,"read_ns":2800012,"write_ms":4,"read_ms":3,"write_latency":null,"read_latency":null,"status":"ok"},)"
      R"({"size":10000,"records":100,"write_ns":5000005,"read_ns":3500015,"write_ms":5,"read_ms":4,"write_latency":null,"read_latency":null,"status":"ok"}],)"
      R"("disk":{"time_ns":60000000007,"figure":2.2098,"shown":"2.210"},"report_offset":4242,"stopped_ns":0})";
  EXPECT_EQ(report::RecordJson(vtest::SampleRun()), want);
}

// Each value that was not measured or not learnt is null, never 0 or "";
// the run's end and its mode are said in the documented words. Nothing
// else changes with them.
TEST(RecordJson, GapsAreNullAndWordsAreTheDocumentedOnes) {
  // Each row makes one change to a fresh sample run and names the one place where the JSON may
  // differ. Zero is a value for the loop time, the free room and the report offset, but a gap for
  // the processor count and the memory; the offset's gap is -1.
  const struct {
    const char* what;
    // A plain function pointer, so the rows' lambdas must not capture anything.
    void (*change)(RunRecord&);
    const char* key;  // a JSON pointer
    // nullptr turns into JSON null here, which differs from 0, false and the empty array.
    json want;
  } cases[] = {
      {"loop not finished", [](RunRecord& r) { r.cpu_measured = false; }, "/cpu/loop_ns", nullptr},
      {"a loop of 0 ns is a time", [](RunRecord& r) { r.cpu_loop_ns = 0; }, "/cpu/loop_ns", 0},
      {"no exact CPU figure", [](RunRecord& r) { r.cpu_figure.reset(); }, "/cpu/figure", nullptr},
      {"no CPU figure shown", [](RunRecord& r) { r.cpu_shown.clear(); }, "/cpu/shown", nullptr},
      {"disk tests not finished", [](RunRecord& r) { r.disk_measured = false; }, "/disk/time_ns", nullptr},
      {"disk not rated", [](RunRecord& r) { r.disk_figure.reset(); }, "/disk/figure", nullptr},
      {"no disk figure shown", [](RunRecord& r) { r.disk_shown.clear(); }, "/disk/shown", nullptr},
      {"no report", [](RunRecord& r) { r.report_offset = -1; }, "/report_offset", nullptr},
      {"a report at the file's start", [](RunRecord& r) { r.report_offset = 0; }, "/report_offset", 0},
      {"start not known", [](RunRecord& r) { r.start.clear(); }, "/start", nullptr},
      {"no host name", [](RunRecord& r) { r.host.name.clear(); }, "/host/name", nullptr},
      {"no processor name", [](RunRecord& r) { r.host.cpu.clear(); }, "/host/cpu", nullptr},
      {"processors not known", [](RunRecord& r) { r.host.cpus = 0; }, "/host/cpus", nullptr},
      {"memory not known", [](RunRecord& r) { r.host.memory = 0; }, "/host/memory_bytes", nullptr},
      {"no mount found", [](RunRecord& r) { r.drive.fs.clear(); }, "/drive/fs", nullptr},
      {"free room not known", [](RunRecord& r) { r.drive.has_free = false; }, "/drive/free_bytes", nullptr},
      {"no room free", [](RunRecord& r) { r.drive.free = 0; }, "/drive/free_bytes", 0},
      {"no model", [](RunRecord& r) { r.drive.disks[0].model.clear(); }, "/drive/disks/0/model", nullptr},
      {"size not known", [](RunRecord& r) { r.drive.disks[0].size_bytes.reset(); },
       "/drive/disks/0/size_bytes", nullptr},
      {"not rotational", [](RunRecord& r) { r.drive.disks[0].rotational = false; },
       "/drive/disks/0/rotational", false},
      {"rotation not known", [](RunRecord& r) { r.drive.disks[0].rotational.reset(); },
       "/drive/disks/0/rotational", nullptr},
      {"no scheduler", [](RunRecord& r) { r.drive.disks[0].scheduler.clear(); }, "/drive/disks/0/scheduler",
       nullptr},
      {"no disk found", [](RunRecord& r) { r.drive.disks.clear(); }, "/drive/disks", json::array()},
      {"failed", [](RunRecord& r) { r.status = report::RunStatus::kFailed; }, "/status", "failed"},
      {"cut short", [](RunRecord& r) { r.status = report::RunStatus::kCutShort; }, "/status", "cut short"},
      {"the device mode", [](RunRecord& r) { r.sync = true; }, "/mode", "sync"},
      {"an exit code", [](RunRecord& r) { r.exit = 130; }, "/exit", 130},
  };
  const json whole = Parse(report::RecordJson(vtest::SampleRun()));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new sample for each row, so that changes do not pile up from one row to the next.
    RunRecord run = vtest::SampleRun();
    c.change(run);
    json r = Parse(report::RecordJson(run));
    json::json_pointer key(c.key);
    // Must come before the indexing below: on a value that is not const, r[key] adds a missing
    // member as null, and a key left out would then pass for a gap.
    ASSERT_TRUE(r.contains(key)) << c.key;
    EXPECT_EQ(r[key], c.want) << c.key;
    // Puts the sample's value back at the one changed place, so that comparing the whole documents
    // covers all the rest. With the processor count, null becomes 8 again and the two must be
    // equal.
    r[key] = whole[key];
    EXPECT_EQ(r, whole) << "nothing else changes";
  }
}

// A file system without a block device (tmpfs, overlay, NFS) says so: no
// device and no disks, which is not an empty list of them.
TEST(RecordJson, NoBlockDeviceIsSaidSo) {
  RunRecord run = vtest::SampleRun();
  // The empty device name is what sets this case apart: in the table above the disks alone are
  // cleared, and the list is then [] rather than null.
  run.drive.block_device.clear();
  run.drive.disks.clear();
  json drive = Parse(report::RecordJson(run))["drive"];
  EXPECT_EQ(drive["block_device"], nullptr);
  EXPECT_EQ(drive["disks"], nullptr);
  EXPECT_EQ(drive["device"], "/dev/sda1") << "the mount's source stays";
}

TEST(RecordJson, FailedAndUnfinishedTests) {
  RunRecord run = vtest::SampleRun();
  // A reference, as are those below, so the changes land in run itself and not in a copy.
  TestRecord& file_left = run.tests[0];
  file_left.failed = true;
  file_left.step = "delete";
  file_left.errname = "EACCES";
  file_left.reason = "Permission denied";
  TestRecord& read_failed = run.tests[2];
  read_failed.read_measured = false;
  read_failed.failed = true;
  read_failed.step = "read";
  read_failed.errname = "EIO";
  read_failed.reason = "Input/output error";
  TestRecord& not_started = run.tests[3];
  // The times follow these two flags and not failed: test 0 fails with both phases measured and
  // keeps its times, this one has neither and gets null for ns and msec alike.
  not_started.write_measured = not_started.read_measured = false;
  not_started.failed = true;
  not_started.step = "start";
  not_started.reason = "Cannot start another thread";
  TestRecord& unfinished = run.tests[4];
  // With failed left false, the status is null and the keys step, errno and reason are absent, not
  // null.
  unfinished.read_measured = false;

  json r = Parse(report::RecordJson(run));
  EXPECT_EQ(
      r["tests"][0],
      json::parse(
          R"({"size":1,"records":3000,"write_ns":1000001,"read_ns":700003,)"
          R"("write_ms":1,"read_ms":0,"write_latency":null,"read_latency":null,"status":"failed","step":"delete",)"
          R"("errno":"EACCES","reason":"Permission denied"})"))
      << "a file left behind: the times stand";
  EXPECT_EQ(r["tests"][1]["status"], "ok");
  EXPECT_EQ(
      r["tests"][2],
      json::parse(R"({"size":100,"records":1000,"write_ns":3000003,"read_ns":null,)"
                  R"("write_ms":3,"read_ms":null,"write_latency":null,"read_latency":null,"status":"failed",)"
                  R"("step":"read",)"
                  R"("errno":"EIO","reason":"Input/output error"})"))
      << "failed reading: the write phase was measured";
  // errname was never set for this test, so errno is null, but its key stays because the test
  // failed.
  EXPECT_EQ(r["tests"][3],
            json::parse(R"({"size":1000,"records":300,"write_ns":null,"read_ns":null,)"
                        R"("write_ms":null,"read_ms":null,"write_latency":null,"read_latency":null,)"
                        R"("status":"failed","step":"start",)"
                        R"("errno":null,"reason":"Cannot start another thread"})"))
      << "no cause known";
  EXPECT_EQ(
      r["tests"][4],
      json::parse(R"({"size":10000,"records":100,"write_ns":5000005,"read_ns":null,)"
                  R"("write_ms":5,"read_ms":null,"write_latency":null,"read_latency":null,"status":null})"))
      << "neither finished nor failed";
}

// A --sync run's phases carry their times under the documented keys,
// buckets as [low, high, count], the read phase also what the device
// delivered to it (null when not known); a phase not measured has none.
TEST(RecordJson, LatenciesOfTheDeviceMode) {
  RunRecord run = vtest::SampleRun();
  run.sync = true;
  report::LatencyRecord l;
  l.count = 3000;
  l.min_ns = 101;
  l.mean_ns = 142'500;
  l.p50_ns = 142'000;
  l.p90_ns = 180'000;
  l.p99_ns = 210'000;
  l.p999_ns = 388'000;
  l.max_ns = 1'210'000;
  // The counts add up to the 3000 above. The 90% and 99% times, 180000 and 210000, lie in none of
  // these buckets, yet are expected unchanged: the record writes the figures it is given and does
  // not work them out from the buckets.
  l.buckets = {{100, 101, 1}, {141'312, 142'336, 2998}, {1'204'224, 1'212'416, 1}};
  l.open_ns = 85'000;
  l.first_ns = 310'000;
  l.close_ns = 912'000;
  run.tests[0].write_latency = l;
  run.tests[1].read_latency = l;
  // Set only after the first two assignments, so test 1 keeps its device bytes unknown (null)
  // while test 2 has a known 0. Moving this line up would lose the difference.
  l.device_bytes = 0;
  run.tests[2].read_latency = l;
  json r = Parse(report::RecordJson(run));
  // Left without its closing brace, so that each check below can add its own ending.
  const std::string times = R"({"count":3000,"min_ns":101,"mean_ns":142500,"p50_ns":142000,"p90_ns":180000,)"
                            R"("p99_ns":210000,"p999_ns":388000,"max_ns":1210000,)"
                            R"("buckets":[[100,101,1],[141312,142336,2998],[1204224,1212416,1]],)"
                            R"("open_ns":85000,"first_ns":310000,"close_ns":912000)";
  // A write phase has no device_bytes key at all, not even a null one.
  EXPECT_EQ(r["tests"][0]["write_latency"], json::parse(times + "}"));
  EXPECT_EQ(r["tests"][1]["read_latency"], json::parse(times + R"(,"device_bytes":null})"));
  EXPECT_EQ(r["tests"][2]["read_latency"], json::parse(times + R"(,"device_bytes":0})"));
  EXPECT_TRUE(r["tests"][0]["read_latency"].is_null());
  EXPECT_TRUE(r["tests"][1]["write_latency"].is_null());
}

TEST(RecordJson, FieldsBecomeUtf8WithoutTrailingSpaces) {
  struct Case {
    std::string cp437, utf8;
  };
  const Case cases[] = {
      {"M\x81ller", "M\u00fcller"},
      {"", ""},
      {"  leading kept", "  leading kept"},
      {"\xC4\xC4 box \xB3", "\u2500\u2500 box \u2502"},
      {"\x81\xE1\xFE", "\u00fc\u00df\u25a0"},
      {std::string("a\x01"
                   "b",
                   3),
       "a\x01"
       "b"},
      {"\"quoted\" \\", "\"quoted\" \\"},
  };
  for (const Case& c : cases) {
    RunRecord run = vtest::SampleRun();
    // Field 6 is the last of the seven. The padding gives the record something to trim: the 6
    // bytes of the first case get 45 spaces after them, and the empty case becomes 51 spaces that
    // must come out as "".
    run.fields[6] = Padded(c.cp437, 51);
    std::string line = report::RecordJson(run);
    json r = Parse(line);
    // Stops here on a bad line, since indexing a discarded value by name would throw.
    ASSERT_FALSE(r.is_discarded()) << line;
    EXPECT_EQ(r["fields"][6], c.utf8) << line;
  }
}

// Real files through the system's own services, in a directory of the
// test's own.
class Append : public ::testing::Test {
 protected:
  // The tests give the same relative names to dir and to plain system calls, so they rely on dir
  // being the current directory.
  vtest::TempDir dir;
  // No test names it, but it has to live as long as the calls do. Declared after dir, it is
  // destroyed before the directory is.
  vtest::SystemServices services;

  // Starts with a known word, so a test can tell that a successful append wrote no reason.
  char why[256] = "untouched";
  // Appends one sample record and returns the error code, with any reason left in why. The offset
  // serves as a mark to tell one record from another.
  std::uint16_t Append1(const char* name, std::int64_t offset = 0) {
    RunRecord run = vtest::SampleRun();
    run.report_offset = offset;
    return report::AppendRecord(name, run, why, sizeof why);
  }
};

TEST_F(Append, EachRunAddsOneLine) {
  ASSERT_EQ(Append1("runs.jsonl", 0), os::kNoError);
  ASSERT_EQ(Append1("runs.jsonl", 1234), os::kNoError);
  std::string text = dir.read("runs.jsonl");
  // back() on an empty string is undefined, so the test must stop here if nothing was written.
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
  // The third case has no final LF: one has to be added before the record, or both objects would
  // share a line, which would then count as 1 and not parse.
  const Case cases[] = {{"", 1}, {"{\"old\":1}\n", 2}, {"{\"old\":1}", 2}, {"{\"old\":1}\n{\"old\":2}", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    // Each case starts from this text alone; the expected line counts allow for nothing left by
    // the case before.
    dir.write("runs.jsonl", c.before);
    ASSERT_EQ(Append1("runs.jsonl"), os::kNoError);
    std::string text = dir.read("runs.jsonl");
    std::string before = c.before;
    EXPECT_EQ(text.substr(0, before.size()), before);
    std::vector<json> lines = Lines(text);
    ASSERT_EQ(lines.size(), c.lines) << text;
    // Leaves out the last line, which is the new record. The old ones are numbered from 1, hence i
    // + 1.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) EXPECT_EQ(lines[i]["old"], i + 1);
    EXPECT_EQ(lines.back()["schema"], 1);
  }
}

// A name like a drive's is a file of that name here, not one on the drive.
TEST_F(Append, ANameWithAColonNamesAFileHere) {
  // The drive's directory really exists and the variable points to it, so a name taken as one on
  // drive d would have somewhere to land and the check below would notice it.
  ASSERT_EQ(::mkdir("d", 0755), 0);
  ::setenv("VORLA_DRIVE_D", (dir.path() + "/d").c_str(), 1);
  std::uint16_t rc = Append1("d:runs.jsonl");
  ::unsetenv("VORLA_DRIVE_D");
  // Checked only after the variable is unset: a failing ASSERT leaves the test at once and would
  // leave the variable set for later tests.
  ASSERT_EQ(rc, os::kNoError);
  EXPECT_TRUE(dir.exists("d:runs.jsonl"));
  EXPECT_FALSE(dir.exists("d/runs.jsonl"));
  ASSERT_EQ(Append1((dir.path() + "/abs.jsonl").c_str()), os::kNoError);
  EXPECT_TRUE(dir.exists("abs.jsonl"));
}

// Another run holding the record file is waited for: its record and this
// one both land, each a whole line.
TEST_F(Append, AFileHeldAWhileIsWaitedFor) {
  dir.write("runs.jsonl", "{\"old\":1}\n");
  int holder = ::open("runs.jsonl", O_RDONLY);
  ASSERT_GE(holder, 0);
  // flock belongs to the open file, not to the process, so this lock also holds off the append's
  // own open in the same process. Closing the descriptor releases it.
  ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
  std::thread other([holder] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::close(holder);
  });
  // EXPECT and not ASSERT: returning before the join would destroy a running thread object, which
  // ends the whole program.
  EXPECT_EQ(Append1("runs.jsonl"), os::kNoError) << why;
  other.join();
  EXPECT_EQ(Lines(dir.read("runs.jsonl")).size(), 2u);
}

TEST_F(Append, FailuresSayTheFileAndTheReason) {
  dir.write("held.jsonl", "{\"old\":1}");
  ASSERT_EQ(::mkdir("sub", 0755), 0);
  // Held until all cases are through, so the append's wait has to give up by itself with a sharing
  // violation.
  int holder = ::open("held.jsonl", O_RDONLY);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
  struct Case {
    const char* name;
    std::uint16_t rc;
    const char* why;
  };
  // The rows fail at different steps: the lock, a missing directory, a directory in place of a
  // file, and /dev/full, which opens normally and then refuses every write.
  const Case cases[] = {
      {"held.jsonl", os::ERROR_SHARING_VIOLATION, "held.jsonl: in use by another process"},
      {"none/runs.jsonl", os::ERROR_FILE_NOT_FOUND, "none/runs.jsonl: No such file or directory"},
      {"sub", os::ERROR_ACCESS_DENIED, "sub: Is a directory"},
      {"/dev/full", os::ERROR_DISK_FULL, "/dev/full: No space left on device"},
  };
  for (const Case& c : cases) {
    // Resets the text so that no row can pass on the reason left by the one before.
    std::snprintf(why, sizeof why, "untouched");
    EXPECT_EQ(Append1(c.name), c.rc) << c.name;
    EXPECT_STREQ(why, c.why);
  }
  ::close(holder);
  // The file lacks its final LF, so even ending the old line before having the lock would show
  // here.
  EXPECT_EQ(dir.read("held.jsonl"), "{\"old\":1}") << "a file in use is left alone";
  EXPECT_FALSE(dir.exists("none"));

  // Room for seven characters and the closing null: "none/x:" fills it exactly, and the error code
  // is the same as with a full-sized buffer.
  char small[8];
  EXPECT_EQ(report::AppendRecord("none/x", vtest::SampleRun(), small, sizeof small),
            os::ERROR_FILE_NOT_FOUND);
  EXPECT_STREQ(small, "none/x:") << "cut to the room given";
}

}  // namespace
