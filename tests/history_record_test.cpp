// Records read back by the history: lines the program's own writer made
// give back every value, lines that are no record of this program give an
// unreadable row and leave the rest to be read.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "history/inputs.h"
#include "history/record_reader.h"
#include "history/start_time.h"
#include "report/record.h"
#include "tests/support/sample_run.h"

namespace {

using history::State;

// The runs read, and the texts they name.
struct Runs {
  // Rows hold TextIds, not text, and an id means something only in the pool the row was read into,
  // so the two travel together.
  history::Pool pool;
  std::deque<history::Run> rows;
  std::string_view Text(history::TextId id) const { return pool.Text(id); }
};

// A failed run on a named host, in the device mode, its drive's disks
// not known, every other value set.
report::RunRecord SampleRun() {
  // The qualifier matters: an unqualified call here would find this function itself and recurse.
  report::RunRecord r = vtest::SampleRun();
  r.version = "9.9.9";
  r.exit = 1;
  r.status = report::RunStatus::kFailed;
  r.sync = true;
  r.host = {"alpha", "Linux", "6.1.0", "x86_64", "Some CPU", 8, 1 << 30};
  r.drive_letter = 'D';
  r.drive.path = "/srv/d";
  r.drive.disks.clear();
  // Byte 0x81 is ü in the DOS code pages 437 and 850. With the two trailing spaces it lets the
  // test see both the conversion to UTF-8 and the trimming.
  r.fields[0] = "M\x81ller's box  ";
  r.cpu_loop_ns = 1227700;
  // The exact figure and the shown text differ, so a reader that took one for the other would be
  // caught.
  r.cpu_figure = 8145.7033;
  r.cpu_shown = "145.70";
  for (int n = 0; n < report::kTestCount; ++n) {
    report::TestRecord& t = r.tests[n];
    // Each test gets its own numbers (3000, 2500, 2000 records and so on), so that values read
    // into the wrong test do not pass unnoticed.
    t.records = 3000u - 500u * n;
    t.write_ns = 1234567ull * (n + 1);
    t.read_ns = 7654321ull * (n + 1);
    // Whole milliseconds, cut and not rounded: the first test's 1234567 ns become 1 and its
    // 7654321 ns become 7.
    t.write_ms = static_cast<std::uint32_t>(t.write_ns / 1000000);
    t.read_ms = static_cast<std::uint32_t>(t.read_ns / 1000000);
  }
  // The third test fails in its read phase only. Its write time stays measured, so a reader must
  // treat the two phases apart.
  report::TestRecord& f = r.tests[2];
  f.read_measured = false;
  f.failed = true;
  f.step = "read";
  f.errname = "EIO";
  f.reason = "Input/output error";
  r.disk_ns = 5000000;
  // Without a value the record has "figure":null. The key is still there, which a later test
  // relies on when it takes that text out.
  r.disk_figure = std::nullopt;
  r.report_offset = 0;
  return r;
}

// The rows of a record fed in pieces of a size, parsed line by line or
// by worker threads in batches.
Runs Read(const std::string& text, std::size_t piece = 0, unsigned workers = 0) {
  // Declared before the reader, which is given this pool, so that the pool is still there when the
  // reader is destroyed.
  Runs runs;
  history::KeptRuns kept;
  // The 3 is the number of the input, which the rows carry back in their input field.
  history::RecordReader reader(runs.pool, kept, 3, workers);
  history::LineReader lines(history::kLongestRecord);
  // A piece of 0 stands for the whole text at once. The step is kept above 0 even for an empty
  // text, for which the loop feeds nothing.
  if (piece == 0) piece = text.size() ? text.size() : 1;
  for (std::size_t at = 0; at < text.size(); at += piece)
    lines.Feed(text.data() + at, std::min(piece, text.size() - at), reader);
  // The order counts: the line reader first hands over a last line that has no line feed, then the
  // record reader finishes what it was given. Only then are the rows complete and can be moved
  // out.
  lines.End(reader);
  reader.End();
  runs.rows = std::move(kept.runs);
  return runs;
}

TEST(HistoryRecord, ALineTheProgramWroteGivesBackItsValues) {
  Runs runs = Read(report::RecordJson(SampleRun()) + "\n");
  ASSERT_EQ(runs.rows.size(), 1u);
  const history::Run& row = runs.rows[0];
  EXPECT_EQ(row.origin, history::Origin::kRecord);
  EXPECT_EQ(row.state, State::kFailed);
  EXPECT_EQ(row.input, 3);
  EXPECT_EQ(row.first_line, 1u);
  EXPECT_TRUE(row.has_mode && row.sync);
  ASSERT_TRUE(row.has_cpu);
  EXPECT_DOUBLE_EQ(row.cpu, 8145.7033);
  EXPECT_FALSE(row.has_disk) << "null where not rated";
  ASSERT_TRUE(row.has_start);
  EXPECT_EQ(row.start_seconds, 1797959131) << "17:05:31 UTC";
  // Date and time are those of the record's own offset: 18:05:31 at +01:00, though the seconds
  // above count from 17:05:31 UTC.
  EXPECT_EQ(history::DateOf(runs.pool, row), "2026-12-22");
  EXPECT_EQ(history::TimeOf(runs.pool, row), "18:05:31");
  EXPECT_EQ(runs.Text(row.host), "alpha");
  // One text joined from three of the host's values: system, release and machine.
  EXPECT_EQ(runs.Text(row.kernel), "Linux 6.1.0 x86_64");
  EXPECT_EQ(row.drive, 'D');
  EXPECT_EQ(runs.Text(row.drive_path), "/srv/d");
  EXPECT_EQ(runs.Text(row.fs), "ext4");
  EXPECT_EQ(runs.Text(row.device), "/dev/sda1");
  EXPECT_EQ(runs.Text(row.fields[0]), "Müller's box");
  EXPECT_EQ(runs.Text(row.cpu_shown), "145.70");
  for (int n = 0; n < report::kTestCount; ++n) {
    SCOPED_TRACE(n);
    const history::RunTest& t = row.tests[n];
    EXPECT_EQ(t.records, 3000u - 500u * n);
    EXPECT_TRUE(t.write.has_ns);
    EXPECT_EQ(t.write.ns, 1234567ull * (n + 1));
    // Only the failed read of the third test has no time; the loop expects a write time for that
    // test too.
    EXPECT_EQ(t.read.has_ns, n != 2);
    EXPECT_EQ(t.failed, n == 2);
  }
  EXPECT_EQ(runs.Text(row.tests[2].step), "read");
  EXPECT_EQ(runs.Text(row.tests[2].reason), "Input/output error");
  // The detail is put together from the test's file, step and reason. The file's number counts
  // from 1, so tests[2] gives 003.
  EXPECT_EQ(runs.Text(row.detail), "VORLA003.TMP: read failed: Input/output error");
  EXPECT_FALSE(row.has_latency);
  EXPECT_EQ(runs.Text(row.disk_model), "");
}

TEST(HistoryRecord, AStoppedRunSaysForHowLong) {
  report::RunRecord run = SampleRun();
  run.status = report::RunStatus::kStopped;
  // Overwrites the failed test with a good one, so that the detail can come only from the stop.
  run.tests[2] = run.tests[1];
  // The duration is shown with one decimal: 10049000000 ns are 10.049 s and give "10.0". Without a
  // duration the phrase is left out, which is why its leading space belongs to the expected text.
  for (auto [ns, says] : {std::pair<std::optional<std::uint64_t>, std::string>{10049000000ull, " for 10.0 s"},
                          {std::nullopt, ""}}) {
    run.stopped_ns = ns;
    Runs runs = Read(report::RecordJson(run));
    ASSERT_EQ(runs.rows.size(), 1u);
    EXPECT_EQ(runs.rows[0].state, State::kStopped);
    EXPECT_EQ(runs.Text(runs.rows[0].detail), "the run was stopped" + says + ": its times include that");
  }
}

TEST(HistoryRecord, FieldsOfLaterWritersAreReadWhenThere) {
  std::string line = report::RecordJson(SampleRun());
  // The drive's disks and each test's latencies, as a later record has them.
  line.insert(line.find("\"path\""), "\"disks\":[{\"model\":\"WD Blue\"},{\"model\":\"other\"}],");
  // Searched for only after the disks went in, since that insertion moves everything behind it.
  // The first match lies in the first test's object, so the latencies belong to test 0.
  std::size_t at = line.find("\"write_ns\"");
  line.insert(
      at, "\"write_latency\":{\"p50_ns\":10,\"p99_ns\":90,\"max_ns\":null},\"read_latency\":{\"max_ns\":7},");
  Runs runs = Read(line);
  ASSERT_EQ(runs.rows.size(), 1u);
  const history::Run& row = runs.rows[0];
  // Of the two disks listed, the row names the first.
  EXPECT_EQ(runs.Text(row.disk_model), "WD Blue");
  const history::TestLatency* l = history::LatencyOf(runs.pool, row, 0);
  ASSERT_NE(l, nullptr);
  // The field is a set of bits, one for each value present. max_ns was null, so its bit must stay
  // clear while p50 and p99 are set.
  EXPECT_EQ(l->phase[0].has, history::PhaseLatency::kP50 | history::PhaseLatency::kP99);
  EXPECT_EQ(l->phase[0].p50_ns, 10u);
  EXPECT_EQ(l->phase[0].p99_ns, 90u);
  EXPECT_EQ(l->phase[1].has, history::PhaseLatency::kMax);
  EXPECT_EQ(l->phase[1].max_ns, 7u);
  // In a row with latencies, a test that has none still gets an entry, with no bits set, rather
  // than a null pointer.
  EXPECT_EQ(history::LatencyOf(runs.pool, row, 1)->phase[0].has, 0);
}

TEST(HistoryRecord, LinesThatAreNoRecordAreUnreadableAndTheRestIsRead) {
  const std::string good = report::RecordJson(SampleRun());
  auto with = [&](const std::string& from, const std::string& to) {
    std::string s = good;
    // Replaces the first match only. A text that is not in the record makes replace throw, so a
    // case can't quietly test the unchanged line.
    s.replace(s.find(from), from.size(), to);
    return s;
  };
  // From "no schema" on, the lines are well-formed JSON and are refused for their schema, status
  // or a value of the wrong type. A key that is merely missing gives a damaged run instead, as the
  // next test shows.
  const struct {
    const char* what;
    std::string line;
  } bad[] = {
      {"not JSON", "hello"},
      {"cut inside", good.substr(0, good.size() / 2)},
      {"two objects on a line", good + good},
      {"an array", "[" + good + "]"},
      {"a bare number", "1"},
      {"no schema", with("\"schema\":1,", "")},
      {"a newer schema", with("\"schema\":1", "\"schema\":2")},
      {"schema 0", with("\"schema\":1", "\"schema\":0")},
      {"schema as text", with("\"schema\":1", "\"schema\":\"1\"")},
      {"a status this program does not know", with("\"status\":\"failed\"", "\"status\":\"odd\"")},
      {"a time of the wrong type", with("\"write_ns\":1234567", "\"write_ns\":\"1234567\"")},
      {"a negative time", with("\"write_ns\":1234567", "\"write_ns\":-1")},
  };
  for (const auto& c : bad) {
    // The whole text at once, byte by byte, and in sevens, so that line ends and keys fall across
    // the pieces.
    for (std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{7}}) {
      SCOPED_TRACE(std::string(c.what) + ", pieces of " + std::to_string(piece));
      Runs runs = Read(good + "\n\n" + c.line + "\r\n" + good, piece, piece == 7 ? 2 : 0);
      ASSERT_EQ(runs.rows.size(), 3u);
      EXPECT_EQ(runs.rows[0].state, State::kFailed);
      EXPECT_EQ(runs.rows[1].state, State::kUnreadable);
      EXPECT_EQ(runs.rows[1].fault_line, 3u);
      EXPECT_EQ(runs.rows[2].state, State::kFailed);
      EXPECT_EQ(runs.rows[2].first_line, 4u);
    }
  }
  // A line longer than any record between others.
  for (unsigned workers : {0u, 3u}) {
    // The overlong line must cost one row and no more: reading resumes at its line feed, with the
    // line count intact.
    Runs runs =
        Read(good + "\n" + std::string(history::kLongestRecord + 5, ' ') + "x\n" + good, 4096, workers);
    ASSERT_EQ(runs.rows.size(), 3u);
    EXPECT_EQ(runs.rows[1].state, State::kUnreadable);
    EXPECT_EQ(runs.rows[1].fault_line, 2u);
    EXPECT_EQ(runs.rows[2].state, State::kFailed);
  }
  // Many batches on worker threads come back in their order.
  std::string many;
  for (int i = 0; i < 3000; ++i) many += (i % 500 == 9 ? std::string("oops") : good) + "\n";
  Runs runs = Read(many, 65536, 4);
  ASSERT_EQ(runs.rows.size(), 3000u);
  for (std::uint32_t i = 0; i < 3000; ++i) {
    EXPECT_EQ(runs.rows[i].first_line, i + 1);
    EXPECT_EQ(runs.rows[i].state, i % 500 == 9 ? State::kUnreadable : State::kFailed) << i;
  }
}

// A line that is JSON of schema 1 with a known status, but without a key
// every record has (or, said complete, contradicts that), is a damaged
// run that names the key: never complete.
TEST(HistoryRecord, ALineWithoutAKeyEveryRecordHasIsDamaged) {
  report::RunRecord ok = SampleRun();
  ok.status = report::RunStatus::kComplete;
  ok.exit = 0;
  ok.tests[2] = ok.tests[1];
  // The disk figure is still null here, yet this line must read as complete: null says not rated,
  // and only a missing key is damage.
  const std::string good = report::RecordJson(ok);
  auto with = [&](const std::string& from, const std::string& to) {
    std::string s = good;
    std::size_t at = s.find(from);
    // Reports a text that is not found and leaves the line unchanged.
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) s.replace(at, from.size(), to);
    return s;
  };
  // The first test's object, and the second's.
  const std::string first = "{\"size\":1,", second = "{\"size\":10,";
  // The "four tests" line drops everything from the first test's object up to the second's, so the
  // array stays valid JSON but is one test short.
  const struct {
    const char* what;
    std::string line;
    // The path of the key as the damage names it, with tests counted from 0. Where several are
    // missing, as in the first case, one is named: exit.
    const char* key;
  } cases[] = {
      {"only the schema and a status", "{\"schema\":1,\"status\":\"complete\"}", "exit"},
      {"no exit", with("\"exit\":0,", ""), "exit"},
      {"no CPU figure", with("\"figure\":8145.7033,", ""), "cpu.figure"},
      {"no disk figure", with("\"figure\":null,", ""), "disk.figure"},
      {"no tests", with("\"tests\":", "\"tested\":"), "tests"},
      {"four tests", good.substr(0, good.find(first)) + good.substr(good.find(second)), "tests"},
      {"a size renamed", with(second, "{\"bytes\":10,"), "tests[1].size"},
      {"a size of 0", with(second, "{\"size\":0,"), "tests[1].size"},
      {"no records", with("\"records\":2500,", ""), "tests[1].records"},
      {"no write_ns", with("\"write_ns\":1234567,", ""), "tests[0].write_ns"},
      {"no status of a test", with("\"status\":\"ok\"", "\"state\":\"ok\""), "tests[0].status"},
      {"complete, but its exit is 1", with("\"exit\":0", "\"exit\":1"), "exit"},
      {"complete, but a test failed", with("\"status\":\"ok\"", "\"status\":\"failed\""), "tests[0].status"},
      {"complete, but a time is null", with("\"read_ns\":7654321,", "\"read_ns\":null,"), "tests[0].read_ns"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The good lines around it show that the damage stays with its own run.
    Runs runs = Read(good + "\n" + c.line + "\n" + good + "\n");
    ASSERT_EQ(runs.rows.size(), 3u);
    EXPECT_EQ(runs.rows[0].state, State::kComplete);
    EXPECT_EQ(runs.rows[1].state, State::kDamaged);
    EXPECT_EQ(history::DamageOf(runs.pool, runs.rows[1]), std::string("line 2: ") + c.key);
    EXPECT_EQ(runs.rows[2].state, State::kComplete);
  }
}

TEST(HistoryRecord, IsoTimesAndTheKindOfAnInput) {
  const struct {
    const char* text;
    bool ok;
    // Seconds since 1970 in UTC, so the offset is taken off: midnight at -05:30 is 05:30 UTC,
    // 951868800 + 19800 = 951888600.
    std::int64_t seconds;
  } times[] = {
      {"1970-01-01T00:00:00Z", true, 0},
      {"1970-01-01T01:00:00+01:00", true, 0},
      {"2000-03-01T00:00:00-05:30", true, 951888600},
      {"2026-12-22T18:05:31+01:00", true, 1797959131},
      {"2026-12-22 18:05:31+01:00", false, 0},
      {"2026-13-22T18:05:31+01:00", false, 0},
      {"2026-12-22T18:05:31", false, 0},
      {"2026-12-22T18:05:31+0100", false, 0},
      {"", false, 0},
  };
  for (const auto& t : times) {
    // Starts at -1 because 0 is a valid answer, the epoch itself, and an untouched result must not
    // pass for it.
    std::int64_t s = -1;
    EXPECT_EQ(history::ParseIsoTime(t.text, &s), t.ok) << t.text;
    if (t.ok) {
      EXPECT_EQ(s, t.seconds) << t.text;
    }
  }
  // A row keeps a record's start as its seconds and offset, and gives
  // back its text; a text it could not give back is kept as it is.
  for (const char* start : {"2026-12-22T18:05:31+01:00", "1999-12-31T23:59:59-05:30", "2000-02-29T00:00:00Z",
                            "1969-07-20T20:17:40+00:00", "2016-12-31T23:59:60+00:00", "soon"}) {
    report::RunRecord run = SampleRun();
    run.start = start;
    Runs runs = Read(report::RecordJson(run));
    ASSERT_EQ(runs.rows.size(), 1u);
    // The text must come back exactly as written: "Z" and "+00:00" mean the same offset but may
    // not be exchanged, and the start in 1969 has negative seconds.
    EXPECT_EQ(history::StartText(runs.pool, runs.rows[0]), start);
    // A leap second, :60, has no count of seconds that would give its text back, so it is treated
    // like "soon": kept as text, without a start to sort by.
    EXPECT_EQ(runs.rows[0].has_start,
              std::string(start) != "soon" && std::string(start).find(":60") == std::string::npos)
        << start;
  }
  using history::InputKind;
  // The length ends the input inside the word schema: the first byte after the white space is
  // enough to tell a record.
  EXPECT_EQ(history::KindOf(" \r\n\t{\"schema\"", 10), InputKind::kRecord);
  // White space alone decides nothing, just like no bytes at all.
  EXPECT_EQ(history::KindOf("\r\n   \r\n", 7), InputKind::kUnknown);
  EXPECT_EQ(history::KindOf("\r\nUVO", 5), InputKind::kReport);
  EXPECT_EQ(history::KindOf("", 0), InputKind::kUnknown);
}

}  // namespace
