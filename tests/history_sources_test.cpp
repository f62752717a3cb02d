// The history of records and of several inputs: the exact figures and the
// hosts shown within the width, inputs merged by start time, standard
// input and FIFOs read once or refused without blocking, a run that holds
// its report shown in progress, and the closing line of medians.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <deque>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "history/characters.h"
#include "history/history.h"
#include "report/grouped.h"
#include "report/record.h"
#include "report/spread.h"
#include "tests/support/sample_run.h"
#include "tests/support/test_backend.h"

namespace {

struct Result {
  int code;
  std::string out, err;
};

Result History(std::vector<const char*> paths, bool csv = false, std::size_t width = 80, bool bars = false) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  int code;
  {
    vtest::SystemServices services;
    code = history::PrintHistory({{std::move(paths), "VORLA.LOG"}, csv, bars, width, width > 80, false}, out,
                                 err);
  }
  return {code, vtest::ReadAndClose(out), vtest::ReadAndClose(err)};
}

// The history with standard input a pipe that bytes are written into.
Result FromPipe(const std::string& bytes, std::vector<const char*> paths, bool csv) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return {-1, "", "pipe"};
  int saved = ::dup(0);
  ::dup2(pipe_fds[0], 0);
  ::close(pipe_fds[0]);
  std::thread feeder([&] {
    EXPECT_EQ(::write(pipe_fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(pipe_fds[1]);
  });
  Result r = History(std::move(paths), csv);
  feeder.join();
  ::dup2(saved, 0);
  ::close(saved);
  return r;
}

// Only text closed by a newline counts as a line, so "a\nb" gives one. The tests that count lines
// thereby also check that the last one is ended.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0, nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
    lines.push_back(text.substr(at, nl - at));
  return lines;
}

// A complete run: loop ns and disk ns give the figures, each test's phases
// the totals; no disk known, so that the table has no model column.
report::RunRecord Ran(const char* host, const char* start, std::uint64_t loop_ns, double disk) {
  report::RunRecord r = vtest::SampleRun();
  r.start = start;
  r.host = {host, "Linux", "6.1.0", "x86_64", "", 8, 0};
  r.drive_letter = 'C';
  r.drive.path = "/srv/bench";
  r.drive.disks.clear();
  r.fields[0] = "Compaq Deskpro 386/20";
  r.cpu_loop_ns = loop_ns;
  r.cpu_figure = 1e10 / static_cast<double>(loop_ns);
  r.cpu_shown = "0.00";
  for (report::TestRecord& t : r.tests) {
    t.size = 1;
    t.records = 3000;
    t.write_ns = 1234567;  // five of them: 6.172835 ms
    t.read_ns = 2000400;   // 10.002 ms
  }
  r.disk_figure = disk;
  r.disk_shown = "49.673";
  return r;
}

std::string Jsonl(std::initializer_list<report::RunRecord> runs) {
  std::string s;
  for (const report::RunRecord& r : runs) s += report::RecordJson(r) + "\n";
  return s;
}

TEST(HistorySources, ARecordShowsItsExactFiguresAndTheHostsWhenThereAreTwo) {
  vtest::TempDir dir;
  dir.write("one.json", Jsonl({Ran("alpha", "2026-12-22T18:05:31+01:00", 1227640, 39140.625),
                               Ran("alpha", "2026-12-22T18:06:00+01:00", 68192, 146642.004)}));
  Result r = History({"one.json"});
  EXPECT_EQ(r.code, 0) << r.err;
  std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 4u) << r.out;
  EXPECT_EQ(lines[3], "alpha, cached, ext4 on /dev/sda1: 2 runs, too few for a median");
  EXPECT_EQ(lines[0].find("Host"), std::string::npos) << "one host: no host column\n" << r.out;
  // Its test system is cut to fit, and so takes the column's short title.
  EXPECT_NE(lines[0].find(" System "), std::string::npos) << r.out;
  EXPECT_EQ(lines[0].find("\xe2\x80\xa6"), std::string::npos) << r.out;
  EXPECT_NE(lines[1].find("2026-12-22 18:05:31"), std::string::npos) << r.out;
  EXPECT_NE(lines[1].find(" 8,145.71 "), std::string::npos) << r.out;
  EXPECT_NE(lines[1].find(" 39,140.63 "), std::string::npos) << r.out;
  EXPECT_NE(lines[1].find(" 6.173 "), std::string::npos) << "write total in ms\n" << r.out;
  EXPECT_NE(lines[1].find(" 10.002 "), std::string::npos) << "read total in ms\n" << r.out;
  EXPECT_NE(lines[2].find(" 146,644.77 "), std::string::npos) << r.out;
  EXPECT_NE(lines[2].find(" 146,642.00 "), std::string::npos) << r.out;

  // Gathered from two hosts: both, in their own column.
  dir.write("two.json", Jsonl({Ran("beta", "2026-12-22T18:05:45+01:00", 1000000, 20000)}));
  r = History({"one.json", "two.json"});
  lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 5u) << "the header, three runs, no median of two hosts\n" << r.out;
  EXPECT_EQ(lines[4], "2 groups of fewer than 3 runs are not summarised (3 runs)");
  EXPECT_NE(lines[0].find("Host"), std::string::npos) << r.out;
  EXPECT_NE(lines[1].find("alpha"), std::string::npos) << r.out;
  EXPECT_NE(lines[2].find("beta"), std::string::npos) << "merged by start time\n" << r.out;
  EXPECT_NE(lines[3].find("alpha"), std::string::npos) << r.out;
  for (const std::string& l : lines) EXPECT_LE(history::Columns(l), 80u) << l;
}

// Every line within the width, whatever the inputs hold: bytes that
// would steer a terminal escaped, and measured as escaped.
TEST(HistorySources, EveryLineFitsTheWidthWithOutsideBytesEscaped) {
  report::RunRecord hostile = Ran("\x1b]0;owned\x07-host-with-a-very-long-name.example.org",
                                  "2026-12-22T18:05:31+01:00", 1227640, 39140.625);
  hostile.fields[0] = std::string("\x1b[2J") + std::string(60, 'x');
  hostile.status = report::RunStatus::kFailed;
  hostile.tests[2].failed = true;
  hostile.tests[2].step = "write";
  hostile.tests[2].reason = "No space left on device \x1b[31m" + std::string(100, 'y');
  report::RunRecord big = Ran("b", "2026-12-23T18:05:31+01:00", 1, 9e12);
  for (report::TestRecord& t : big.tests) t.write_ns = t.read_ns = 999999999999999ull;
  vtest::TempDir dir;
  dir.write("r.json", Jsonl({hostile, big, Ran("c", "2026-12-24T00:00:00Z", 1227640, 1)}) + "not json\n");
  for (std::size_t width : {80, 100, 60, 30}) {
    for (bool bars : {false, true}) {
      Result r = History({"r.json"}, false, width, bars);
      EXPECT_EQ(r.code, 0);
      EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << r.out;
      std::vector<std::string> lines = Lines(r.out);
      // The header, three rows, a failure, the unreadable line, the medians on one or two.
      EXPECT_GE(lines.size(), 7u) << r.out;
      EXPECT_LE(lines.size(), 8u) << r.out;
      for (const std::string& l : lines) EXPECT_LE(history::Columns(l), width) << width << ": " << l;
    }
  }
  Result r = History({"r.json"});
  EXPECT_NE(r.out.find("\n      VORLA003.TMP: write failed: No space left on device \\033[31myyy"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("yyy...\n"), std::string::npos) << "cut at the width\n" << r.out;
  EXPECT_NE(r.out.find("unreadable (line 4)\n"), std::string::npos) << r.out;
}

TEST(HistorySources, TheClosingLinesGiveEachGroupsMediansAndTheirSpread) {
  vtest::TempDir dir;
  // CPU figures 10,000, 5,000, 2,500, 2,000; disk 1, 2, 3, 10.
  dir.write(
      "r.json",
      Jsonl({Ran("a", "2026-12-22T18:00:00Z", 1000000, 1), Ran("a", "2026-12-22T18:01:00Z", 2000000, 2),
             Ran("a", "2026-12-22T18:02:00Z", 4000000, 3), Ran("a", "2026-12-22T18:03:00Z", 5000000, 10)}));
  Result r = History({"r.json"}, false, 120);
  std::vector<std::string> lines = Lines(r.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(),
            "a, cached, ext4 on /dev/sda1: 4 runs: CPU median 3,750.00 (IQR 3,875.00), disk median 2.50 (IQR "
            "3.00)");
  r = History({"r.json"});
  lines = Lines(r.out);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "a, cached, ext4 on /dev/sda1: 4 runs:");
  EXPECT_EQ(lines.back(), "  CPU median 3,750.00 (IQR 3,875.00), disk median 2.50 (IQR 3.00)");
  // A failed run has no disk figure; figures too long for one line take two.
  report::RunRecord failed = Ran("a", "2026-12-22T18:04:00Z", 1000000, 1);
  failed.disk_figure = std::nullopt;
  dir.write("five.json", dir.read("r.json") + Jsonl({failed}));
  r = History({"five.json"}, false, 100);
  lines = Lines(r.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(),
            "  CPU median 5,000.00 (IQR 7,500.00) of 5 runs, disk median 2.50 (IQR 3.00) of 4 runs");
  r = History({"five.json"}, false, 60);
  lines = Lines(r.out);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[lines.size() - 3], "a, cached, ext4 on /dev/sda1:");
  EXPECT_EQ(lines[lines.size() - 2], "  CPU median 5,000.00 (IQR 7,500.00) of 5 runs,");
  EXPECT_EQ(lines.back(), "  disk median 2.50 (IQR 3.00) of 4 runs");
  // Two runs: counted, no median.
  dir.write("two.json", Jsonl({Ran("a", "2026-12-22T18:00:00Z", 1000000, 1),
                               Ran("a", "2026-12-22T18:01:00Z", 2000000, 2)}));
  r = History({"two.json"});
  ASSERT_FALSE(Lines(r.out).empty());
  EXPECT_EQ(Lines(r.out).back(), "a, cached, ext4 on /dev/sda1: 2 runs, too few for a median");
}

// The number of eighths of a cell in the bar that ends a line.
std::size_t BarEighths(const std::string& line) {
  std::size_t eighths = 0;
  for (std::size_t at = line.size(); at >= 3 && line.compare(at - 3, 2, "\xE2\x96") == 0; at -= 3) {
    auto glyph = static_cast<unsigned char>(line[at - 1]);
    eighths += glyph == 0x88 ? 8 : 0x90 - glyph;
  }
  return eighths;
}

// A bar compares a run's disk figure with the best of its group: another
// host's far better disk, between them, changes none of them.
TEST(HistorySources, BarsCompareTheDiskFiguresAgainstTheBestOfTheGroup) {
  const struct {
    const char* host;
    double disk;
    double share;  // of the group's best
  } rows[] = {{"a", 4, 1},    {"b", 400, 1},         {"a", 2, 0.5},    {"b", 100, 0.25},
              {"a", 1, 0.25}, {"a", 0.003, 0.00075}, {"a", 3.3, 0.825}};
  std::string records;
  int minute = 10;
  for (const auto& row : rows) {
    std::string start = "2026-12-22T18:" + std::to_string(minute++) + ":00Z";
    records += Jsonl({Ran(row.host, start.c_str(), 1000000, row.disk)});
  }
  report::RunRecord failed = Ran("a", "2026-12-22T18:59:00Z", 1000000, 1);
  failed.disk_figure = std::nullopt;
  records += Jsonl({failed});
  vtest::TempDir dir;
  dir.write("r.json", records);
  Result res = History({"r.json"}, false, 140, true);
  EXPECT_EQ(res.code, 0);
  std::vector<std::string> lines = Lines(res.out);
  ASSERT_GE(lines.size(), 9u) << res.out;
  const std::size_t full = BarEighths(lines[1]);
  EXPECT_EQ(full, 16u * 8) << "the best run: a full bar\n" << res.out;
  for (std::size_t i = 1; i < std::size(rows); ++i) {
    std::size_t want = static_cast<std::size_t>(rows[i].share * static_cast<double>(full) + 0.5);
    EXPECT_EQ(BarEighths(lines[i + 1]), want ? want : 1) << lines[i + 1];
  }
  EXPECT_EQ(BarEighths(lines[8]), 0u) << "not rated: no bar\n" << lines[8];
}

TEST(HistorySources, TheCsvOfARecordHasEveryValueInItsColumn) {
  report::RunRecord run = Ran("alpha", "2026-12-22T18:05:31+01:00", 1227640, 39140.625);
  run.sync = true;
  run.status = report::RunStatus::kFailed;
  run.tests[2].failed = true;
  run.tests[2].read_measured = false;
  run.tests[2].step = "read";
  run.tests[2].reason = "Input/output error, \"really\"";
  vtest::TempDir dir;
  dir.write("r.json", Jsonl({run}));
  Result r = History({"r.json"}, true);
  EXPECT_EQ(r.code, 0);
  std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 2u);
  // A simple split: the only quoted field is the reason.
  auto split = [](std::string line, std::vector<std::string>& out) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
      char c = line[i];
      // Inside quotes a doubled quote stands for one, and ++i steps over the second so that it
      // does not close the field. The comma in the reason stays in the field because quoted is
      // still set.
      if (c == '"' && quoted && i + 1 < line.size() && line[i + 1] == '"') field += line[++i];
      else if (c == '"') quoted = !quoted;
      else if (c == ',' && !quoted) out.push_back(field), field.clear();
      else field += c;
    }
    out.push_back(field);
  };
  std::vector<std::string> head, row;
  split(lines[0], head);
  split(lines[1], row);
  // Has to stop the test when it fails, since the loop below indexes row by the header's length.
  ASSERT_EQ(head.size(), row.size());
  std::map<std::string, std::string> v;
  for (std::size_t i = 0; i < head.size(); ++i) v[head[i]] = row[i];
  EXPECT_EQ(v["origin"], "record");
  EXPECT_EQ(v["start"], "2026-12-22T18:05:31+01:00");
  EXPECT_EQ(v["date"], "2026-12-22");
  EXPECT_EQ(v["time"], "18:05:31");
  EXPECT_EQ(v["input"], "r.json");
  EXPECT_EQ(v["host"], "alpha");
  EXPECT_EQ(v["kernel"], "Linux 6.1.0 x86_64");
  EXPECT_EQ(v["drive_path"], "/srv/bench");
  EXPECT_EQ(v["fs"], "ext4");
  EXPECT_EQ(v["device"], "/dev/sda1");
  EXPECT_EQ(v["mode"], "sync");
  EXPECT_EQ(v["status"], "failed");
  // Compared without tolerance: the number must pass through the record and the CSV with enough
  // digits to give back the very same double.
  EXPECT_EQ(std::stod(v["cpu"]), 1e10 / 1227640);
  EXPECT_EQ(v["disk"], "39140.625");
  EXPECT_EQ(v["write_ns_1"], "1234567");
  // The record still carries read_ns = 2000400 here, but read_measured is false, so the cell stays
  // empty.
  EXPECT_EQ(v["read_ns_100"], "");
  // Ran gives every test a size of 1, so this shows that the columns go by the test's place in the
  // run and not by the size it recorded.
  EXPECT_EQ(v["size_10000"], "1");
  EXPECT_EQ(v["records_1"], "3000");
  EXPECT_EQ(v["step_100"], "read");
  EXPECT_EQ(v["reason_100"], "Input/output error, \"really\"");
  EXPECT_EQ(v["write_p50_ns_1"], "") << "not in this record";
  EXPECT_EQ(v["write_total_ns"], "6172835");
  // One read is missing, so there is no total at all, rather than the 8001600 ns of the other
  // four.
  EXPECT_EQ(v["read_total_ns"], "");
}

// Standard input and a FIFO named on the command line are read once, as
// they come; a FIFO planted as the report file is refused at once.
TEST(HistorySources, StreamsAreReadOnceAndAPlantedFifoDoesNotBlock) {
  vtest::TempDir dir;
  const std::string records =
      Jsonl({Ran("a", "2026-12-22T18:00:00Z", 1000000, 1), Ran("b", "2026-12-22T18:01:00Z", 2000000, 2),
             Ran("c", "2026-12-22T18:02:00Z", 4000000, 3)});
  ASSERT_EQ(::mkfifo("VORLA.LOG", 0600), 0);
  Result planted = History({});
  EXPECT_EQ(planted.code, 1);
  EXPECT_EQ(planted.err, "vorla: VORLA.LOG: not a regular file (name it to read it as a stream)\n");

  // Named, the FIFO is read as its writer writes, slowly.
  std::thread writer([&] {
    int fd = ::open("VORLA.LOG", O_WRONLY);
    for (std::size_t at = 0; at < records.size(); at += 100) {
      std::size_t n = std::min<std::size_t>(100, records.size() - at);
      EXPECT_EQ(::write(fd, records.data() + at, n), static_cast<ssize_t>(n));
      std::this_thread::yield();
    }
    ::close(fd);
  });
  Result fifo = History({"VORLA.LOG"});
  writer.join();
  EXPECT_EQ(fifo.code, 0) << fifo.err;
  EXPECT_EQ(fifo.err, "");
  EXPECT_EQ(Lines(fifo.out).size(), 5u) << fifo.out;

  // Standard input, given as "-", beside a file.
  dir.write("late.json", Jsonl({Ran("d", "2026-12-22T18:01:30Z", 1000000, 1)}));
  Result piped = FromPipe(records, {"-", "late.json"}, true);
  EXPECT_EQ(piped.code, 0) << piped.err;
  std::vector<std::string> rows = Lines(piped.out);
  ASSERT_EQ(rows.size(), 5u) << piped.out;
  EXPECT_NE(rows[3].find(",late.json,"), std::string::npos) << "merged by start time\n" << piped.out;
  EXPECT_NE(rows[1].find(",-,"), std::string::npos) << piped.out;
}

// Records gathered one after another (two files, then one stream) are
// listed by start; a line that is no record stays after the run before it.
TEST(HistorySources, OneStreamOfRecordsIsListedByStart) {
  const std::string a =
      Jsonl({Ran("a", "2026-12-22T18:00:00Z", 1000000, 1), Ran("a", "2026-12-22T18:02:00Z", 1000000, 2)}) +
      "not json\n";
  const std::string b =
      Jsonl({Ran("b", "2026-12-22T18:01:00Z", 1000000, 3), Ran("b", "2026-12-22T18:03:00Z", 1000000, 4)});
  vtest::TempDir dir;
  dir.write("all.json", a + b);
  auto first_lines = [](const std::string& csv) {
    std::vector<std::string> lines = Lines(csv), got;
    for (std::size_t i = 1; i < lines.size(); ++i) {
      // number, origin, input, first_line, ...
      std::size_t at = 0;
      for (int comma = 0; comma < 3; ++comma) at = lines[i].find(',', at) + 1;
      got.push_back(lines[i].substr(at, lines[i].find(',', at) - at));
    }
    return got;
  };
  const std::vector<std::string> by_start = {"1", "4", "2", "3", "5"};
  Result file = History({"all.json"}, true);
  EXPECT_EQ(file.code, 0) << file.err;
  EXPECT_EQ(first_lines(file.out), by_start) << file.out;

  Result piped = FromPipe(a + b, {"-"}, true);
  EXPECT_EQ(piped.code, 0) << piped.err;
  EXPECT_EQ(first_lines(piped.out), by_start) << piped.out;

  // The table of the same, and the medians of the four runs.
  Result table = History({"all.json"});
  std::vector<std::string> lines = Lines(table.out);
  ASSERT_EQ(lines.size(), 7u) << table.out;
  EXPECT_NE(lines[2].find("18:01:00"), std::string::npos) << table.out;
  EXPECT_NE(lines[4].find("unreadable (line 3)"), std::string::npos) << table.out;
}

TEST(HistorySources, NumbersAsPeopleReadThem) {
  EXPECT_EQ(report::Grouped(146642.004, 2), "146,642.00");
  EXPECT_EQ(report::Grouped(8145.7033, 2), "8,145.70");
  EXPECT_EQ(report::Grouped(0.125, 2), "0.13");
  EXPECT_EQ(report::Grouped(999.999, 2), "1,000.00");
  EXPECT_EQ(report::Grouped(1234567.0, 0), "1,234,567");
  EXPECT_EQ(report::Grouped(std::uint64_t{100}), "100");
  EXPECT_EQ(report::MsOfNs(6172835), "6.173");
  EXPECT_EQ(report::MsOfNs(12820000499), "12,820.000");
  EXPECT_EQ(report::MsOfNs(12820000500), "12,820.001");
  EXPECT_EQ(report::MsOfNs(0), "0.000");
  report::Spread s = report::SpreadOf({5, 1, 3});
  EXPECT_EQ(s.count, 3u);
  EXPECT_EQ(s.median, 3);
  EXPECT_EQ(s.lower, 2);
  EXPECT_EQ(s.upper, 4);
  // Found in place, only the ranks it needs put in order: as sorted, for
  // any count, ties and order.
  for (std::size_t n = 1; n <= 40; ++n) {
    std::vector<double> values;
    for (std::size_t i = 0; i < n; ++i) values.push_back(static_cast<double>((i * 37 + n) % 11));
    std::deque<double> in_place(values.begin(), values.end());
    report::Spread want = report::SpreadOf(values), got = report::SpreadInPlace(in_place);
    EXPECT_EQ(got.count, want.count);
    EXPECT_EQ(got.median, want.median) << n;
    EXPECT_EQ(got.lower, want.lower) << n;
    EXPECT_EQ(got.upper, want.upper) << n;
  }
}

}  // namespace

// One input's table is laid out from the rows its first reading kept
// (spilled to a file once they are many); two inputs are read twice. The
// same runs, as one record or split in two, make the same table.
TEST(HistorySources, ATableReadOnceIsTheTableReadTwice) {
  std::string first, second;
  constexpr int kRuns = 9000;
  for (int i = 0; i < kRuns; ++i) {
    char start[32];
    std::snprintf(start, sizeof start, "2026-12-%02dT%02d:%02d:%02dZ", 1 + i / 86400, i / 3600 % 24,
                  i / 60 % 60, i % 60);
    report::RunRecord r = Ran(i / 1000 % 2 ? "beta" : "alpha", start, 900000 + 37u * (i % 1000), 1 + i % 89);
    r.sync = i % 50 == 0;
    if (i % 97 == 0) {
      r.status = report::RunStatus::kFailed;
      r.exit = 1;
      r.tests[2].failed = true;
      r.tests[2].write_measured = r.tests[2].read_measured = false;
      r.tests[2].step = "write";
      r.tests[2].reason = "No space left on device";
      r.disk_measured = false;
    }
    std::string& into = i < kRuns / 2 ? first : second;
    into += report::RecordJson(r) + "\n";
    if (i % 1000 == 999 && i < kRuns / 2) into += "not json\n";  // its line number is the same in both
  }
  vtest::TempDir dir;
  dir.write("all.json", first + second);
  dir.write("first.json", first);
  dir.write("second.json", second);
  for (std::size_t width : {80u, 160u}) {
    Result once = History({"all.json"}, false, width, true);
    Result twice = History({"first.json", "second.json"}, false, width, true);
    ASSERT_EQ(once.code, 0) << once.err;
    ASSERT_EQ(twice.code, 0) << twice.err;
    EXPECT_GT(Lines(once.out).size(), static_cast<std::size_t>(kRuns)) << width;
    EXPECT_TRUE(once.out == twice.out) << "width " << width;
  }
}
