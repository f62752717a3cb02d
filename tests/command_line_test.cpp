// The built program's command line and its report file as a user meets
// them: what each command line prints, exits with and leaves behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "build_info.h"
#include "report/record.h"
#include "tests/support/console_words.h"
#include "tests/support/sample_run.h"
#include "tests/support/test_backend.h"

namespace {

// Runs the built program as a child process through the shell and checks it from outside: exit
// status, text on standard output and standard error, and the files left in a temporary directory.
// A test makes its own directory, sets up the files it needs, passes arguments and piped keys to
// Start, and compares the returned Ran with what it expects. Paths such as VORLA.LOG are used
// bare, so the tests need the temporary directory to be the current one. Tests that depend on a
// file being unwritable take a prefix that drops root's rights, and are skipped where that cannot
// work.
const std::string kProgram = VORLA_BINARY;
const std::string kTry = "Try 'vorla --help' for more information.\n";

struct Ran {
  int code = -1;
  std::string out, err;
};

// Runs the program in the current directory with keys from a pipe, its
// output and errors in files beside it (removed afterwards).
Ran Start(const vtest::TempDir& dir, const std::string& args, const std::string& keys = "",
          const std::string& prefix = "") {
  // The keys are the format string of the shell's printf, which turns \r and \033 into the real
  // bytes, so a single quote or a percent sign in them would not arrive as written. The prefix
  // stands before timeout, so both timeout and the program run under it, while the shell opens
  // .out and .err with the test's own rights. A program that hangs is killed after 120 seconds.
  std::string command =
      "printf '" + keys + "' | " + prefix + "timeout -s KILL 120 " + kProgram + " " + args + " >.out 2>.err";
  int status = std::system(command.c_str());
  Ran r;
  // The shell reports a command ended by a signal as 128+N, and the same form is used here if the
  // shell itself was ended by one: signal 9 gives 137.
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // Both files are read before they are removed, and removed so that Files lists only what the
  // test and the program left.
  r.out = dir.read(".out");
  r.err = dir.read(".err");
  ::unlink(".out");
  ::unlink(".err");
  return r;
}

// Names starting with a dot are listed too. The order is unspecified, so a caller expecting more
// than one name has to sort them.
std::vector<std::string> Files(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.push_back(e.path().filename().string());
  return names;
}

// Searching backwards from position 0 can match only at the start. An empty head matches any
// string.
bool StartsWith(const std::string& s, const std::string& head) { return s.rfind(head, 0) == 0; }

// Root may write anything: a test of a file it may not write runs the
// program as nobody, behind this prefix ("" for anyone else); none when
// nobody cannot run it from where it was built.
std::optional<std::string> UnprivilegedPrefix(const vtest::TempDir& dir) {
  // An empty prefix means the run needs no change of user; nullopt means the test cannot be done
  // at all, so callers must tell the two apart.
  if (::geteuid() != 0) return "";
  // The directory is opened to everyone so that the program, run as nobody, can still create files
  // in it; only the mode of the single file under test then stands in its way.
  if (::chmod(dir.path().c_str(), 0777) != 0) return std::nullopt;
  std::string prefix = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
  // The trial run fails if setpriv cannot change the user, or if nobody cannot reach or execute
  // the program.
  if (std::system((prefix + "test -x " + kProgram).c_str()) != 0) return std::nullopt;
  return prefix;
}

TEST(CommandLine, WhatEachLineGives) {
  const struct {
    std::string args;
    int code;
    std::string out;  // the start of standard output
    std::string err;  // the whole of standard error
  } cases[] = {
      {"--help", 0, "Usage: vorla [option]...\n", ""},
      {"-h", 0, "Usage: vorla [option]...\n", ""},
      {"-h --bogus", 2, "", "vorla: unrecognized option '--bogus'\n" + kTry},
      {"--version", 0, "vorla " VORLA_VERSION "\n", ""},
      {"-V", 0, "vorla " VORLA_VERSION "\n", ""},
      {"--bogus", 2, "", "vorla: unrecognized option '--bogus'\n" + kTry},
      {"-x", 2, "", "vorla: invalid option -- 'x'\n" + kTry},
      {"-C", 2, "", "vorla: option requires an argument -- 'C'\n" + kTry},
      {"--json", 2, "", "vorla: option '--json' requires an argument\n" + kTry},
      {"--directory", 2, "", "vorla: option '--directory' requires an argument\n" + kTry},
      {"now", 2, "", "vorla: unexpected argument 'now'\n" + kTry},
      {"--sync later", 2, "", "vorla: unexpected argument 'later'\n" + kTry},
      {"--csv", 2, "", "vorla: --csv goes with --history\n" + kTry},
      {"-C missing", 2, "", "vorla: cannot enter missing: No such file or directory\n" + kTry},
      {"--metrics=missing/vorla.prom", 2, "",
       "vorla: --metrics: missing/vorla.prom: No such file or directory\n"},
      {"--metrics=.", 2, "", "vorla: --metrics: .: Is a directory\n"},
      {"--metrics=x/", 2, "", "vorla: --metrics: x/: No such file or directory\n"},
      {"--json=", 2, "", "vorla: --json: the file name is empty\n" + kTry},
      {"--metrics=", 2, "", "vorla: --metrics: the file name is empty\n" + kTry},
      {"--json=- --metrics=-", 2, "",
       "vorla: only one of --json, --metrics and --svg may be - (standard output)\n" + kTry},
      // Its temporary's name, beside it, would be too long.
      {"--metrics=" + std::string(250, 'n'), 2, "",
       "vorla: --metrics: " + std::string(250, 'n') + ": File name too long\n"},
      {"--json ''", 2, "", "vorla: --json: the file name is empty\n" + kTry},
      {"--history=", 2, "", "vorla: --history: the file name is empty\n" + kTry},
      {"--json=missing/run.json", 2, "", "vorla: --json: missing/run.json: No such file or directory\n"},
      {"--json=.", 2, "", "vorla: --json: .: Is a directory\n"},
      {"--json=run.json/", 2, "", "vorla: --json: run.json/: No such file or directory\n"},
      {"--help=x", 2, "", "vorla: option '--help' doesn't allow an argument\n" + kTry},
      {"--history", 1, "", "vorla: VORLA.LOG: No such file or directory\n"},
      {"--history=old.log --csv", 1, "", "vorla: old.log: No such file or directory\n"},
      {"--svg=runs.svg", 2, "", "vorla: --svg goes with --history\n" + kTry},
      {"--all", 2, "", "vorla: --all goes with --history\n" + kTry},
      {"--history --csv --svg=runs.svg", 2, "",
       "vorla: --csv and --svg are two forms of the history: give one\n" + kTry},
      // Refused before the history is read: the missing VORLA.LOG is not named.
      {"--history --svg=missing/runs.svg", 2, "",
       "vorla: --svg: missing/runs.svg: No such file or directory\n"},
      {"--history --svg=.", 2, "", "vorla: --svg: .: Is a directory\n"},
      {"--history --svg=", 2, "", "vorla: --svg: the file name is empty\n" + kTry},
      {"--drive=", 2, "", "vorla: --drive: give a drive letter or a directory\n" + kTry},
      {"--describe=Rack", 2, "",
       "vorla: --describe: 'Rack': give a field and its text, as in \"test system=Rack 12\"\n" + kTry},
      {"'--describe=system=Rack'", 2, "",
       "vorla: --describe: no field is named 'system' (the fields: test system, drive type, controller type, "
       "conducted by, remarks, remarks 2, remarks 3)\n" +
           kTry},
      {"--describe=conducted\\ by=" + std::string(38, 'x'), 2, "",
       "vorla: --describe: conducted by: 38 characters; the field holds 37\n" + kTry},
      {"'--describe=remarks=\t'", 2, "",
       "vorla: --describe: remarks: \"\\t\" cannot be typed into the field\n" + kTry},
      {"'--describe=remarks=\xe2\x98\x83'", 2, "",
       "vorla: --describe: remarks: \"\xe2\x98\x83\" cannot be typed into the field\n" + kTry},
      {"'--describe=remarks=\xff'", 2, "",
       "vorla: --describe: remarks: \"\\xff\" cannot be typed into the field\n" + kTry},
      {"--rounds=0", 2, "", "vorla: --rounds: '0': give a whole number from 1 to 1000\n" + kTry},
      {"--rounds=1001", 2, "", "vorla: --rounds: '1001': give a whole number from 1 to 1000\n" + kTry},
      {"--rounds=5x", 2, "", "vorla: --rounds: '5x': give a whole number from 1 to 1000\n" + kTry},
      {"--quiet", 2, "", "vorla: --quiet goes with --batch\n" + kTry},
      {"--compare=old.json", 2, "",
       "vorla: --compare goes with --history (the runs to compare with it)\n" + kTry},
      {"--history --compare=", 2, "", "vorla: --compare: the file name is empty\n" + kTry},
      {"--history --fail-over=5%", 2, "", "vorla: --fail-over goes with --compare\n" + kTry},
      {"--history --compare=old.json --fail-over=5x", 2, "",
       "vorla: --fail-over: '5x': give a slowdown in percent from 0 to 1000, as in 5%\n" + kTry},
      {"--history --compare=old.json --fail-over=-1", 2, "",
       "vorla: --fail-over: '-1': give a slowdown in percent from 0 to 1000, as in 5%\n" + kTry},
      {"--history=- --compare=-", 2, "",
       "vorla: standard input (-) can be read once: give it for one input\n" + kTry},
      {"--history=new.json --compare=old.json --fail-over=5", 1, "",
       "vorla: old.json: No such file or directory\nvorla: new.json: No such file or directory\n"},
  };
  for (const auto& c : cases) {
    vtest::TempDir dir;
    Ran r = Start(dir, c.args, "\\r\\033");
    EXPECT_EQ(r.code, c.code) << c.args;
    EXPECT_TRUE(StartsWith(r.out, c.out)) << c.args << ": " << r.out;
    if (c.out.empty()) {
      EXPECT_EQ(r.out, "") << c.args << ": nothing drawn";
    }
    EXPECT_EQ(r.err, c.err) << c.args;
    EXPECT_EQ(Files(dir.path()), std::vector<std::string>{}) << c.args << ": no file created";
  }
}

TEST(CommandLine, HelpNamesEveryOptionAndTheExitCodes) {
  vtest::TempDir dir;
  std::string help = Start(dir, "--help").out;
  for (const char* part : {"-C, --directory=dir",
                           "--json=file",
                           "--metrics=file",
                           "--sync",
                           "--history[=file]",
                           "--csv",
                           "--svg=file",
                           "--all",
                           "--drive=where",
                           "--describe=field=text",
                           "test system",
                           "remarks 3",
                           "--batch",
                           "--quiet",
                           "--rounds=n",
                           "--compare=base",
                           "--fail-over=x%",
                           "-h, --help",
                           "-V, --version",
                           "VORLA.LOG",
                           "Exit status",
                           "128+n",
                           "Esc"})
    EXPECT_NE(help.find(part), std::string::npos) << part;
  std::size_t start = 0;
  for (std::size_t end; (end = help.find('\n', start)) != std::string::npos; start = end + 1)
    EXPECT_LE(end - start, 79u) << "fits a terminal of 80 columns: " << help.substr(start, end - start);
}

// A --json file the run could not append to at its end is refused before
// anything is drawn; one that is there already is appended to.
TEST(CommandLine, AJsonFileThatCannotBeWrittenIsRefusedBeforeTheRun) {
  vtest::TempDir dir;
  // An ordinary file used as a directory in the path makes the system answer "Not a directory"
  // rather than "No such file or directory".
  dir.write("plain", "");
  dir.write("kept.json", "{}\n");
  dir.write("locked.json", "{}\n");
  ASSERT_EQ(::chmod("locked.json", 0444), 0);
  Ran through_file = Start(dir, "--json=plain/run.json", "\\r\\033");
  EXPECT_EQ(through_file.code, 2);
  EXPECT_EQ(through_file.err, "vorla: --json: plain/run.json: Not a directory\n");
  EXPECT_EQ(through_file.out, "") << "nothing drawn";
  Ran kept = Start(dir, "--json=kept.json", "\\r\\033");
  EXPECT_EQ(kept.code, 0) << kept.err;
  // The old line must still come first, with the new record starting on the line after it.
  EXPECT_TRUE(StartsWith(dir.read("kept.json"), "{}\n{\"")) << dir.read("kept.json");
  std::optional<std::string> unprivileged = UnprivilegedPrefix(dir);
  if (!unprivileged) GTEST_SKIP() << "the program cannot be run as nobody from where it was built";
  const std::string& prefix = *unprivileged;
  // The run with kept.json has already written a report, so the refused run is checked against
  // that text and not against a missing file.
  std::string report = dir.read("VORLA.LOG");
  Ran locked = Start(dir, "--json=locked.json", "\\r\\033", prefix);
  EXPECT_EQ(locked.code, 2);
  EXPECT_EQ(locked.err, "vorla: --json: locked.json: Permission denied\n");
  EXPECT_EQ(locked.out, "") << "nothing drawn";
  EXPECT_EQ(dir.read("VORLA.LOG"), report) << "no run";
}

// --history reads what runs wrote, here or in -C dir, and writes nothing.
TEST(CommandLine, HistoryListsTheRunsOfTheReport) {
  vtest::TempDir dir;
  ASSERT_EQ(::mkdir("there", 0755), 0);
  ASSERT_EQ(Start(dir, "-C there", "\\rFirst\\033").code, 0);
  ASSERT_EQ(Start(dir, "-C there", "\\rSecond\\033").code, 0);
  std::string before = dir.read("there/VORLA.LOG");
  Ran table = Start(dir, "-C there --history");
  EXPECT_EQ(table.code, 0) << table.err;
  EXPECT_NE(table.out.find("First"), std::string::npos) << table.out;
  EXPECT_LT(table.out.find("First"), table.out.find("Second")) << "oldest first";
  // These two bytes begin the UTF-8 form of U+2580 to U+25BF, which includes the block characters.
  EXPECT_EQ(table.out.find("\xe2\x96"), std::string::npos) << "no bars when the output is no terminal";
  Ran csv = Start(dir, "--history=there/VORLA.LOG --csv");
  EXPECT_EQ(csv.code, 0) << csv.err;
  EXPECT_EQ(std::count(csv.out.begin(), csv.out.end(), '\n'), 3) << "a header and two rows\n" << csv.out;
  EXPECT_EQ(dir.read("there/VORLA.LOG"), before) << "the report is not written";
  dir.write("empty.log", "");
  // A file without runs is still a success with a note on standard error, unlike a missing file,
  // which exits with 1.
  Ran empty = Start(dir, "--history=empty.log");
  EXPECT_EQ(empty.code, 0);
  EXPECT_EQ(empty.err, "vorla: empty.log: no runs\n");
}

// Records of runs as a record holds them, each within 2% of the sample's
// times, their writes scaled by a factor.
std::string Records(int count, double writes) {
  std::string lines;
  for (int i = 0; i < count; ++i) {
    report::RunRecord r = vtest::SampleRun();
    double noise = 1 + 0.004 * ((i * 7) % 11 - 5);
    for (report::TestRecord& t : r.tests) {
      t.write_ns = static_cast<std::uint64_t>(static_cast<double>(t.write_ns) * noise * writes);
      t.read_ns = static_cast<std::uint64_t>(static_cast<double>(t.read_ns) * noise);
    }
    r.cpu_figure = *r.cpu_figure * noise;
    r.disk_figure = *r.disk_figure * noise;
    lines += report::RecordJson(r) + "\n";
  }
  return lines;
}

// --compare: a verdict per group and figure, and an exit code a CI job can
// fail on: 3 for a slowdown surely beyond --fail-over, not for noise.
TEST(CommandLine, CompareGivesVerdictsAndFailsOverOnlyARealSlowdown) {
  vtest::TempDir dir;
  dir.write("before.json", Records(10, 1));
  dir.write("after.json", Records(10, 1.10));
  Ran table = Start(dir, "--history=after.json --compare=before.json");
  EXPECT_EQ(table.code, 0) << table.err;
  EXPECT_EQ(table.err, "");
  EXPECT_TRUE(StartsWith(table.out, "Base: before.json (10 runs); new: after.json (10 runs)\n")) << table.out;
  EXPECT_NE(table.out.find("bench1, cached, WDC \"Blue\"\\x01: 10 and 10 runs"), std::string::npos)
      << "the disk's model named, its bytes escaped\n"
      << table.out;
  EXPECT_NE(table.out.find("Verdicts: 7 slower, 0 faster, 8 ~."), std::string::npos) << table.out;
  EXPECT_EQ(Start(dir, "--history=after.json --compare=before.json --fail-over=5%").code, 3);
  EXPECT_EQ(Start(dir, "--history=after.json --compare=before.json --fail-over=15%").code, 0);
  Ran same = Start(dir, "--history=before.json --compare=before.json --fail-over=0%");
  EXPECT_EQ(same.code, 0);
  EXPECT_NE(same.out.find("Verdicts: 0 slower, 0 faster, 15 ~."), std::string::npos) << same.out;

  Ran csv = Start(dir, "--history=after.json --compare=before.json --csv --fail-over=5%");
  EXPECT_EQ(csv.code, 3);
  EXPECT_EQ(std::count(csv.out.begin(), csv.out.end(), '\n'), 1 + 15) << csv.out;
  Ran svg = Start(dir, "--history=after.json --compare=before.json --svg=compare.svg");
  EXPECT_EQ(svg.code, 0) << svg.err;
  EXPECT_EQ(svg.out, "");
  EXPECT_TRUE(StartsWith(dir.read("compare.svg"), "<?xml")) << "replaced whole, as the history's picture";

  // Too few runs on a side: no verdict, a hint.
  dir.write("three.json", Records(3, 1));
  Ran few = Start(dir, "--history=three.json --compare=before.json --fail-over=5%");
  EXPECT_EQ(few.code, 0);
  EXPECT_NE(few.out.find("too few runs (10 and 3): run with --rounds"), std::string::npos) << few.out;
  dir.write("empty.json", "");
  Ran empty = Start(dir, "--history=empty.json --compare=before.json");
  EXPECT_EQ(empty.code, 1);
  EXPECT_EQ(empty.err, "vorla: empty.json: no runs\n");
}

// Device-mode records, each test's phases with their record times; as
// records were written before the open and close were timed apart (no
// open_ns: the first and last record times held them), or as now.
std::string DeviceRecords(int count, bool open_apart) {
  std::string lines;
  for (int i = 0; i < count; ++i) {
    report::RunRecord r = vtest::SampleRun();
    r.sync = true;
    for (report::TestRecord& t : r.tests) {
      report::LatencyRecord l;
      l.count = t.records;
      l.p50_ns = t.write_ns / t.records;
      l.p99_ns = l.max_ns = 2 * l.p50_ns;
      l.open_ns = l.close_ns = 1000;
      t.write_latency = t.read_latency = l;
    }
    nlohmann::json record = nlohmann::json::parse(report::RecordJson(r));
    if (!open_apart)
      for (nlohmann::json& t : record["tests"])
        for (const char* phase : {"write_latency", "read_latency"}) t[phase].erase("open_ns");
    lines += record.dump() + "\n";
  }
  return lines;
}

// Record times with the open and close in them are other times than the
// calls' alone: their runs are a group apart, never compared with newer.
TEST(CommandLine, DeviceRecordsWithTheOpenInTheirRecordTimesAreAGroupApart) {
  vtest::TempDir dir;
  dir.write("old.json", DeviceRecords(7, false));
  dir.write("new.json", DeviceRecords(7, true));
  const std::string device = "bench1, sync, WDC \"Blue\"\\x01",
                    older = device + ", record times with open and close";
  Ran history = Start(dir, "--history=old.json --history=new.json");
  EXPECT_EQ(history.code, 0) << history.err;
  EXPECT_NE(history.out.find("\n" + older + ": 7 runs:\n"), std::string::npos) << history.out;
  EXPECT_NE(history.out.find("\n" + device + ": 7 runs:\n"), std::string::npos) << history.out;

  Ran compared = Start(dir, "--history=new.json --compare=old.json");
  EXPECT_EQ(compared.code, 0) << compared.err;
  EXPECT_NE(compared.out.find(older + ": only in the base\n  (7 runs), not compared"), std::string::npos)
      << "said whole, on two lines\n"
      << compared.out;
  EXPECT_NE(compared.out.find(device + ": only in the new runs (7 runs), not compared"), std::string::npos);
  EXPECT_NE(compared.out.find("Verdicts: 0 slower, 0 faster, 0 ~; 2 groups on one side only."),
            std::string::npos);
}

// Points in the picture of the history, by their series.
std::size_t Points(const std::string& picture, const std::string& series) {
  std::size_t points = 0;
  // The closing quote belongs to the mark, so a series whose name merely begins with this one is
  // not counted.
  std::string mark = "class=\"point " + series + "\"";
  // Stepping one past the start of a match keeps the search from finding the same point again.
  for (std::size_t at = 0; (at = picture.find(mark, at)) != std::string::npos; ++at) ++points;
  return points;
}

// --svg draws the runs in place of the table, into a file put in place
// whole: the exact figures a record holds; of a report only the times
// (its figures are their fields' last digits: gaps).
TEST(CommandLine, HistorySvgDrawsTheRunsIntoAFileReplacedWhole) {
  vtest::TempDir dir;
  ASSERT_EQ(Start(dir, "--json=runs.json", "\\r\\033").code, 0);
  ASSERT_EQ(Start(dir, "--json=runs.json --sync", "\\r\\033").code, 0);
  dir.write("runs.svg", "an older picture");
  // A run on a loaded machine may leave an exact figure undefined: the
  // picture draws the ones the records hold.
  std::size_t figures[2] = {0, 0};
  std::istringstream records(dir.read("runs.json"));
  for (std::string line; std::getline(records, line);) {
    nlohmann::json record = nlohmann::json::parse(line);
    figures[0] += !record["cpu"]["figure"].is_null();
    figures[1] += !record["disk"]["figure"].is_null();
  }
  Ran svg = Start(dir, "--history=runs.json --svg=runs.svg");
  EXPECT_EQ(svg.code, 0) << svg.err;
  EXPECT_EQ(svg.out, "");
  std::string picture = dir.read("runs.svg");
  EXPECT_TRUE(StartsWith(picture, "<?xml")) << picture;
  EXPECT_EQ(Points(picture, "cpu"), figures[0]);
  EXPECT_EQ(Points(picture, "disk"), figures[1]);
  EXPECT_EQ(Points(picture, "test"), 2u * 10);
  EXPECT_NE(picture.find("1 measured with --sync"), std::string::npos);
  Ran report = Start(dir, "--history --svg=runs.svg");
  EXPECT_EQ(report.code, 0) << report.err;
  picture = dir.read("runs.svg");
  EXPECT_EQ(Points(picture, "disk"), 0u);
  EXPECT_EQ(Points(picture, "test"), 2u * 10);
  std::vector<std::string> names = Files(dir.path());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"VORLA.LOG", "runs.json", "runs.svg"}))
      << "no temporary file left";
}

// What a run wrote to standard output after the screen: the bytes after
// the screen's last control sequence.
std::string AfterTheScreen(const std::string& out) {
  std::size_t escape = out.rfind('\x1b');
  if (escape == std::string::npos) return out;
  std::size_t end = out.find_first_of("ABCDHJKm", escape);
  return end == std::string::npos ? "" : out.substr(end + 1);
}

// The files the options name go where the user points: a device, a FIFO
// or a link to nothing is refused before anything is drawn for --metrics
// and --svg, and left as it was; a link the user made has its file
// replaced; "-" is standard output; --json writes a FIFO or a device
// through, and a write that fails at the end is said.
TEST(CommandLine, TheOptionsFilesGoWhereTheUserPoints) {
  const std::string kRefused = "only a regular file is replaced\n";
  const std::string kNull = "mknod null c 1 3 2>/dev/null || ln -s /dev/null null";  // a private one as root
  struct Case {
    std::string setup;  // a shell command run in the directory first
    std::string args;
    int code = 0;
    std::string err = "";    // a part of standard error
    std::string after = "";  // a shell command that must then succeed
    std::string out = "";    // the start of what follows the screen on standard output
  };
  const Case cases[] = {
      {kNull, "--metrics=null", 2, "vorla: --metrics: null: a character device: " + kRefused, "test -c null"},
      {"mkfifo fifo", "--metrics=fifo", 2, "vorla: --metrics: fifo: a FIFO: " + kRefused, "test -p fifo"},
      {"ln -s nowhere link", "--metrics=link", 2, "vorla: --metrics: link: a link to nothing, not followed\n",
       "test -L link && ! test -e nowhere"},
      {"ln -s nowhere link", "--json=link", 2, "vorla: --json: link: a link to nothing, not followed\n",
       "test -L link && ! test -e nowhere"},
      {kNull + " && printf '\\r\\033' | " + kProgram + " --json=runs.json >/dev/null 2>&1",
       "--history=runs.json --svg=null", 2, "vorla: --svg: null: a character device: " + kRefused,
       "test -c null"},
      {"mkdir keep && printf old > keep/vorla.prom && chmod 640 keep/vorla.prom && ln -s keep/vorla.prom m",
       "--metrics=m", 0, "",
       "test -L m && grep -q '^vorla_run_status{status=\"complete\"} 1$' keep/vorla.prom && "
       "test $(stat -c %a keep/vorla.prom) = 640"},
      {"", "--metrics=-", 0, "", "", "# HELP vorla_run_info "},
      {"", "--json=-", 0, "", "", "{\"schema\":1,"},
      // Standard output is a file here: written through it, not over the screen.
      {"", "--json=/dev/stdout", 0, "", "", "{\"schema\":1,"},
      {"", "--metrics=/dev/stdout", 0, "", "", "# HELP vorla_run_info "},
      {"printf '\\r\\033' | " + kProgram + " --json=runs.json >/dev/null 2>&1", "--history=runs.json --svg=-",
       0, "", "", "<?xml"},
      {kNull, "--json=null", 0, "", "test -c null"},
      {"mkfifo fifo && (timeout 60 cat fifo > got &)", "--json=fifo", 0, "",
       "for i in $(seq 50); do grep -q '^{\"schema\":1,.*}$' got && exit 0; sleep 0.1; done; exit 1"},
      {"", "--json=/dev/full", 1, "vorla: /dev/full: No space left on device: the record was not written\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setup + " / " + c.args);
    vtest::TempDir dir;
    if (!c.setup.empty()) {
      ASSERT_EQ(std::system(c.setup.c_str()), 0);
    }
    Ran r = Start(dir, c.args, "\\r\\033");
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    if (c.code == 2) {
      EXPECT_EQ(r.out, "") << "nothing drawn";
    }
    if (!c.after.empty()) {
      EXPECT_EQ(std::system(c.after.c_str()), 0) << c.after;
    }
    if (!c.out.empty()) {
      EXPECT_TRUE(StartsWith(AfterTheScreen(r.out), c.out)) << AfterTheScreen(r.out).substr(0, 200);
    }
  }
}

// However a run is killed (here at random moments while it writes its
// picture), a later one writes the file, and no temporary of a run that
// is gone stays beside it.
TEST(CommandLine, NoRunKilledAtAnyMomentStopsALaterOneFromWriting) {
  vtest::TempDir dir;
  ASSERT_EQ(Start(dir, "--json=runs.json", "\\r\\033").code, 0);
  const char* argv[] = {kProgram.c_str(), "--history=runs.json", "--svg=runs.svg", nullptr};
  auto spawn = [&argv] {
    pid_t child = ::fork();
    if (child == 0) {
      int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
      ::execv(argv[0], const_cast<char* const*>(argv));
      ::_exit(127);
    }
    return child;
  };
  // How long a run takes, to spread the kills over.
  auto started = std::chrono::steady_clock::now();
  int status = 0;
  ::waitpid(spawn(), &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  auto took =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
  std::mt19937 random(20240601);
  for (int kill = 0; kill < 40; ++kill) {
    pid_t child = spawn();
    std::this_thread::sleep_for(std::chrono::microseconds(random() % (took.count() + 1)));
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
  }
  ::waitpid(spawn(), &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::string picture = dir.read("runs.svg");
  EXPECT_TRUE(StartsWith(picture, "<?xml")) << picture.substr(0, 80);
  std::vector<std::string> names = Files(dir.path());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"VORLA.LOG", "runs.json", "runs.svg"}));
}

TEST(CommandLine, DirectoryRunsThereAsIfStartedThere) {
  vtest::TempDir dir;
  ASSERT_EQ(::mkdir("there", 0755), 0);
  Ran r = Start(dir, "-C there", "\\r\\033");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(dir.exists("there/VORLA.LOG"));
  EXPECT_FALSE(dir.exists("VORLA.LOG"));
  r = Start(dir, "--directory=there", "\\r\\033");
  EXPECT_EQ(r.code, 0) << r.err;
  // A row of 80 dashes is what separates a report from the text before it, so finding one shows
  // that the second run appended.
  EXPECT_NE(dir.read("there/VORLA.LOG").find(std::string(80, '-')), std::string::npos) << "a second report";
}

// The report file in the ways a user's directory may hold it.
TEST(ReportFile, LockedByAnotherRunTheRunDoesNotStart) {
  vtest::TempDir dir;
  dir.write("VORLA.LOG", "earlier\r\n");
  // The lock belongs to this open file, and the program opens the file anew, so the two conflict
  // although one is the other's parent. The descriptor has to stay open until Start returns, since
  // closing it earlier would release the lock.
  int fd = ::open("VORLA.LOG", O_RDWR);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);  // this process is the other run
  Ran r = Start(dir, "", "\\r\\033");
  ::close(fd);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "vorla: another vorla run is using VORLA.LOG here\n");
  EXPECT_EQ(r.out, "") << "nothing drawn";
  EXPECT_EQ(dir.read("VORLA.LOG"), "earlier\r\n");
  EXPECT_EQ(Files(dir.path()), std::vector<std::string>{"VORLA.LOG"}) << "nothing created";
}

TEST(ReportFile, ReadOnlyTheRunGoesOnUnrecorded) {
  vtest::TempDir dir;
  dir.write("VORLA.LOG", "earlier\r\n");
  ASSERT_EQ(::chmod("VORLA.LOG", 0444), 0);
  std::optional<std::string> unprivileged = UnprivilegedPrefix(dir);
  if (!unprivileged) GTEST_SKIP() << "the program cannot be run as nobody from where it was built";
  const std::string& prefix = *unprivileged;
  Ran r = Start(dir, "", "\\r\\033", prefix);
  const std::string said = "VORLA.LOG: Permission denied: this run will not be recorded";
  EXPECT_EQ(r.code, 1) << r.err;
  // The exact figures first: the screen is not a terminal; nothing said
  // of a report, which was not written.
  EXPECT_TRUE(vtest::IsFiguresLine(r.err.substr(0, r.err.find('\n')))) << r.err;
  EXPECT_EQ(r.err.find("appended"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.substr(r.err.find("\nvorla: ") + 1), "vorla: " + said + "\n");
  EXPECT_NE(r.out.find(vtest::Row25(said)), std::string::npos) << "said on row 25";
  EXPECT_EQ(dir.read("VORLA.LOG"), "earlier\r\n");
}

TEST(ReportFile, ALinkToAFileElsewhereIsAppendedThroughAndALastLineEnded) {
  vtest::TempDir dir;
  ASSERT_EQ(::mkdir("keep", 0755), 0);
  // The text has no line ending, so the program must add one before its row of dashes; otherwise
  // the dashes would continue the old line.
  dir.write("keep/ALL.LOG", "Time: 17:05:20");  // a report cut short long ago
  ASSERT_EQ(::symlink("keep/ALL.LOG", "VORLA.LOG"), 0);
  Ran r = Start(dir, "", "\\r\\033");
  EXPECT_EQ(r.code, 0) << r.err;
  std::string log = dir.read("keep/ALL.LOG");
  EXPECT_TRUE(StartsWith(
      log, "Time: 17:05:20\r\n" + std::string(80, '-') + "\r\nUVO Disk Subsystem Performance Test\r\n"))
      << log.substr(0, 120);
  struct stat st {};
  // lstat looks at the link itself, where stat would follow it. A program that replaced VORLA.LOG
  // by a new file would leave a regular file here.
  ASSERT_EQ(::lstat("VORLA.LOG", &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

}  // namespace
