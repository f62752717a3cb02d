// The real program as a person runs it: in an 80 x 25 pseudo-terminal,
// keys typed as a terminal sends them, the screen rendered by a terminal
// emulator; and with its keys scripted through a pipe.
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/console_words.h"
#include "tests/support/pty_run.h"
#include "tests/support/test_backend.h"

extern char** environ;

namespace {

const char* const kProgram = VORLA_BINARY;
const char* const kHoldWrites = VORLA_HOLD_WRITES;
// The program, linked so that the shim can be preloaded.
const char* const kPreloadable = VORLA_PRELOADABLE;
constexpr int kWaitMs = 60000;  // a bound for a hung program, not a measurement

const char* const kUp = "\x1b[A";
const char* const kDown = "\x1b[B";
const char* const kEsc = "\x1b";

// The settings of a terminal nobody has changed yet.
termios FreshSettings() {
  int master = -1, slave = -1;
  termios t{};
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) == 0) {
    ::tcgetattr(slave, &t);
    ::close(slave);
    ::close(master);
  }
  return t;
}

bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// Waits until the rendered screen has the cursor at (row, col).
bool CursorAt(vtest::PtySession& s, int row, int col) {
  return s.waitFor(
      [&](const std::string&) {
        return s.render().cursor() == vtest::Position{row, col};
      },
      kWaitMs);
}

std::string Pad(const std::string& s, std::size_t width) {
  return (s + std::string(width, ' ')).substr(0, width);
}

std::string DateText(std::time_t t) {
  std::tm tm{};
  ::localtime_r(&t, &tm);
  return std::to_string(tm.tm_mon + 1) + "/" + std::to_string(tm.tm_mday) + "/" +
         std::to_string((tm.tm_year) % 100);
}

// "H:MM:SS" or "HH:MM:SS", then blanks.
bool IsTime(std::string t) {
  t = t.substr(0, t.find(' '));
  if (t.size() == 7) t = "0" + t;
  auto digit = [&](int i, char top) { return t[i] >= '0' && t[i] <= top; };
  return t.size() == 8 && digit(0, '2') && digit(1, '9') && t[2] == ':' && digit(3, '5') && digit(4, '9') &&
         t[5] == ':' && digit(6, '5') && digit(7, '9');
}

std::vector<std::string> TestFiles(const std::string& dir) {
  std::vector<std::string> found;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    std::string name = e.path().filename().string();
    if (name.rfind("VORLA00", 0) == 0) found.push_back(name);
  }
  return found;
}

using vtest::kScreenEnd;
using vtest::kShowCursor;

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The last bytes of a run that ended on its own in a terminal: the screen
// end, the lines of the exact figures and of where the results went under
// the picture, and the cursor shown again.
bool EndsAsARunEnds(const std::string& out, const std::string& screen_end = kScreenEnd) {
  std::size_t end = out.rfind(screen_end);
  if (end == std::string::npos) return false;
  std::string rest = out.substr(end + screen_end.size());
  return EndsWith(rest, "\n" + kShowCursor) && vtest::IsFiguresLine(rest.substr(0, rest.find('\r'))) &&
         rest.find("report appended to VORLA.LOG") != std::string::npos;
}

// What a run cut short wrote after it gave the screen back (the screen end,
// the cursor shown): its line under the picture, as one text (the lines it
// was wrapped into joined, the terminal's "\r\r\n" for a line end dropped).
std::string AfterTheCut(const std::string& out) {
  std::size_t end = out.rfind(kScreenEnd + kShowCursor);
  if (end == std::string::npos) return "(no screen end)";
  std::string rest = out.substr(end + kScreenEnd.size() + kShowCursor.size());
  std::string text;
  for (std::size_t at = 0, next; at < rest.size(); at = next + 1) {
    next = std::min(rest.find('\n', at), rest.size());
    std::string line = rest.substr(at, next - at);
    line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
    if (!text.empty()) text += ' ' + line.substr(2);  // the indent of a wrapped line
    else text = line;
  }
  return text;
}

// Drive C accepted, the form ended: the held disk tests have made their
// first file.
void IntoTheDiskTests(vtest::PtySession& s, const std::string& held) {
  ASSERT_TRUE(s.started()) << s.error();
  ASSERT_TRUE(CursorAt(s, 11, 57)) << s.output();
  s.send("\r");
  ASSERT_TRUE(CursorAt(s, 13, 28));
  s.send(kEsc);
  ASSERT_TRUE(s.waitFor([&](const std::string&) { return !TestFiles(held).empty(); }, kWaitMs));
}

class TerminalRun : public testing::Test {
 protected:
  vtest::PtyOptions Options() {
    vtest::PtyOptions o;
    o.program = std::string(kProgram);  // not = kProgram: g++ 12 -O3 warns of a false overlap
    o.dir = dir_.path();
    o.env = vtest::TerminalEnvironment();
    o.timeout_ms = 3 * kWaitMs;
    return o;
  }
  // The program under a job-control shell, run by a short name: the
  // shell's lines that name the command (its "Stopped" line) then take the
  // same columns wherever the checkout lies.
  vtest::PtyOptions UnderAShell(vtest::PtyOptions o) {
    std::filesystem::create_symlink(o.program, dir_.path() + "/v");
    o.program = "/bin/bash";
    o.args = {"-c", "set -m; ./v; read -r line; fg"};
    return o;
  }
  vtest::TempDir dir_;
  const termios fresh_ = FreshSettings();
};

// The exact figure after `label` in the line of the figures, without its
// separators.
double FigureAfter(const std::string& line, const std::string& label) {
  std::size_t at = line.find(label);
  if (at == std::string::npos) return -1;
  std::string digits;
  for (std::size_t i = at + label.size(); i < line.size() && line[i] != ' '; ++i)
    if (line[i] != ',') digits += line[i];
  return std::atof(digits.c_str());
}

TEST_F(TerminalRun, AUserFillsTheFormAndTheRunCompletes) {
  std::time_t before = std::time(nullptr);
  vtest::PtyOptions o = Options();
  o.args = {"--json", "run.json"};
  vtest::PtySession s(o);
  ASSERT_TRUE(s.started()) << s.error();

  // The drive field waits with "C" after the cursor; Enter takes drive C.
  ASSERT_TRUE(CursorAt(s, 11, 57)) << s.output();
  EXPECT_EQ(s.render().text(11, 56), "C");
  s.send("\r");
  ASSERT_TRUE(CursorAt(s, 13, 28));

  s.send("Sys A");
  ASSERT_TRUE(CursorAt(s, 13, 33));
  s.send(kDown);
  ASSERT_TRUE(CursorAt(s, 14, 27));
  s.send("Drv B");
  ASSERT_TRUE(CursorAt(s, 14, 32));
  s.send(kUp);
  ASSERT_TRUE(CursorAt(s, 13, 33)) << "back in field 1, after its text";
  s.send(kDown);
  ASSERT_TRUE(CursorAt(s, 14, 32));
  s.send(kDown);
  ASSERT_TRUE(CursorAt(s, 15, 32));

  // While the form is open: the header, the fields, and keys neither
  // echoed nor held for a line.
  std::time_t after = std::time(nullptr);
  vtest::VtermScreen screen = s.render();
  std::string date = screen.text(11, 21, 8);
  date = date.substr(0, date.find(' '));
  EXPECT_TRUE(date == DateText(before) || date == DateText(after)) << date;
  EXPECT_TRUE(IsTime(screen.text(11, 38, 8))) << screen.text(11, 38, 8);
  EXPECT_EQ(screen.text(12, 33, 9), "OS/2 1.30");
  EXPECT_EQ(screen.text(13, 28, 38), "Sys A" + std::string(33, '_'));
  EXPECT_EQ(screen.text(14, 27, 39), "Drv B" + std::string(34, '_'));
  std::optional<termios> raw = s.settings();
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->c_lflag & (ICANON | ECHO), 0u);
  EXPECT_NE(raw->c_lflag & ISIG, 0u) << "Ctrl+C still interrupts";

  EXPECT_EQ(s.output().find(vtest::kHideCursor), std::string::npos) << "the cursor shows in the form";
  std::size_t form_end = s.output().size();
  s.send(kEsc);
  vtest::PtyExit exit = s.finish();
  EXPECT_TRUE(exit.exited && exit.code == 0) << vtest::Describe(exit);
  EXPECT_EQ(s.render().cursor(), (vtest::Position{25, 1}));
  EXPECT_NE(s.output().find(vtest::kHideCursor, form_end), std::string::npos) << "hidden for the tests";
  EXPECT_TRUE(EndsAsARunEnds(s.output())) << "and shown at the end";
  // Under the box, the record's figures to the fields' decimals, then where
  // the report and the record went.
  vtest::VtermScreen shown_end = s.render();
  std::string line;
  for (int r = 1; r <= 24; ++r)
    if (vtest::IsFiguresLine(shown_end.row(r))) line = shown_end.row(r) + " " + shown_end.row(r + 1);
  EXPECT_EQ(shown_end.row(24).rfind("report appended to VORLA.LOG, record appended to run.json", 0), 0u)
      << shown_end.row(24);
  nlohmann::json record = nlohmann::json::parse(dir_.read("run.json"));
  for (const char* figure : {"cpu", "disk"}) {
    std::string label = figure == std::string("cpu") ? "CPU " : "disk ";
    if (record[figure]["figure"].is_null())  // a disk faster than the processor's share of it
      EXPECT_NE(line.find(label + "not rated: "), std::string::npos) << line;
    else {
      EXPECT_NEAR(FigureAfter(line, label), record[figure]["figure"].get<double>(), 0.0051) << line;
      std::string digits = line.substr(line.find(label));
      digits = digits.substr(0, digits.find(" x "));
      EXPECT_EQ(digits.size() - digits.find('.') - 1, label == "CPU " ? 2u : 3u)
          << "the field's decimals: " << line;
    }
  }
  std::optional<termios> end = s.settings();
  ASSERT_TRUE(end);
  EXPECT_TRUE(SameSettings(*end, fresh_)) << "the terminal is left as it was found";

  std::string report = dir_.read("VORLA.LOG");
  std::string rows = "Test System: " + Pad("Sys A", 38) + "   Drive: C\r\n" +
                     "Drive Type: " + Pad("Drv B", 39) + "\r\n" + "Controller Type: " + Pad("", 34) + "\r\n" +
                     "Test Conducted by: " + Pad("", 37) + "\r\n" + "Remarks: " + Pad("", 42) + "\r\n" +
                     Pad("", 51) + "\r\n" + Pad("", 51) + "\r\n";
  EXPECT_NE(report.find("Operating System: OS/2 1.30\r\n" + rows + "CPU Performance"), std::string::npos)
      << report;
}

// Letters beyond ASCII typed as a UTF-8 terminal sends them: each one code
// page 437 has is shown as itself and reported as its byte; one it lacks
// rings the bell, enters nothing and is said on row 25 until the next key.
TEST_F(TerminalRun, TypedLettersBeyondAsciiReachTheReportAsCodePageBytes) {
  vtest::PtySession s(Options());
  ASSERT_TRUE(s.started()) << s.error();
  ASSERT_TRUE(CursorAt(s, 11, 57)) << s.output();
  s.send("\r");
  ASSERT_TRUE(CursorAt(s, 13, 28));
  s.send("M\xc3");  // a character split between two reads
  s.send("\xbcller");
  ASSERT_TRUE(CursorAt(s, 13, 34));
  s.send("\xe2\x82\xac");  // the euro sign
  ASSERT_TRUE(s.waitForText("U+20AC is not in code page 437, which the screen and the report use", kWaitMs))
      << "said on row 25: " << s.render().row(25);
  s.send("\xc3\x9f\xe2\x94\x80\xc2\xbd");
  ASSERT_TRUE(CursorAt(s, 13, 37)) << s.output();
  EXPECT_EQ(s.render().row(25).rfind("Enter or Down: next field", 0), 0u) << "the hint back at the next key";
  EXPECT_EQ(s.render().text(13, 28, 10), "Müllerß─½_");
  EXPECT_EQ(std::count(s.output().begin(), s.output().end(), '\a'), 1) << "one bell, for the euro sign";
  s.send(kEsc);
  vtest::PtyExit exit = s.finish();
  EXPECT_TRUE(exit.exited && exit.code == 0) << vtest::Describe(exit);
  EXPECT_NE(
      dir_.read("VORLA.LOG").find("Test System: " + Pad("M\x81ller\xe1\xc4\xab", 38) + "   Drive: C\r\n"),
      std::string::npos)
      << dir_.read("VORLA.LOG");
}

// The run with the hold-writes shim preloaded: writes to the test files
// held for good (us 0) or each slowed by us microseconds; each file written
// is announced in `held`.
vtest::PtyOptions Held(vtest::PtyOptions o, const std::string& held, int us) {
  // The sanitizer runtime need not come first once the shim is preloaded.
  std::string asan = "ASAN_OPTIONS=verify_asan_link_order=0";
  std::vector<std::string> env;
  for (const std::string& v : *o.env) {
    if (v.rfind("ASAN_OPTIONS=", 0) == 0) asan.append(":").append(v, 13);
    else env.push_back(v);
  }
  env.push_back(asan);
  env.push_back(std::string("LD_PRELOAD=") + kHoldWrites);
  env.push_back("VORLA_HOLD_DIR=" + held);
  if (us > 0) env.push_back("VORLA_HOLD_US=" + std::to_string(us));
  o.env = env;
  o.program = std::string(kPreloadable);
  return o;
}

// Runs into the form, ends it, and holds the disk tests at their first
// write; then interrupts.
TEST_F(TerminalRun, InterruptedDuringTheDiskTestsRestoresTheTerminalAndLeavesNoTestFile) {
  std::string held = dir_.path() + "/held";
  ASSERT_EQ(::mkdir(held.c_str(), 0755), 0);
  vtest::PtySession s(Held(Options(), held, 0));
  ASSERT_TRUE(s.started()) << s.error();
  ASSERT_TRUE(CursorAt(s, 11, 57)) << s.output();
  s.send("\r");
  ASSERT_TRUE(CursorAt(s, 13, 28));
  s.send(kEsc);
  ASSERT_TRUE(s.waitFor([&](const std::string&) { return TestFiles(held).size() == 5; }, kWaitMs))
      << "the five tests hold their first write; output: " << s.output();
  EXPECT_EQ(TestFiles(dir_.path()).size(), 5u) << "the test files exist while the tests run";
  // Keys typed meanwhile, then Ctrl+C: the terminal takes them in order, so
  // the keys have arrived (and would have been echoed) before the interrupt.
  s.send("typed meanwhile\r\x03");
  vtest::PtyExit exit = s.finish();
  EXPECT_EQ(exit.signal, SIGINT) << vtest::Describe(exit);
  EXPECT_TRUE(TestFiles(dir_.path()).empty()) << "no test file is left";
  EXPECT_EQ(s.render().cursor(), (vtest::Position{25, 1}));
  EXPECT_EQ(AfterTheCut(s.output()), "run cut short: interrupted (SIGINT); report appended to VORLA.LOG")
      << "nothing drawn after the end but the line that says so: "
      << s.output().substr(s.output().size() > 3000 ? s.output().size() - 3000 : 0);
  EXPECT_EQ(s.render().row(24).substr(0, 15), "run cut short: ") << "over what row 25 held";
  std::optional<termios> end = s.settings();
  ASSERT_TRUE(end);
  EXPECT_TRUE(SameSettings(*end, fresh_));
  EXPECT_EQ(s.output().find("typed meanwhile"), std::string::npos) << "no echo";
  EXPECT_TRUE(EndsWith(dir_.read("VORLA.LOG"), "\r\nRun cut short: interrupted (SIGINT)\r\n"));
}

// A signal at a sweep of moments through the disk tests, their writes
// slowed so that each moment falls inside them: whatever the workers were
// doing, the screen's last bytes are the end, the terminal is as it was,
// no test file is left and the report says the run was cut short.
TEST_F(TerminalRun, ASignalAtAnyMomentOfTheDiskTestsEndsCleanly) {
  const int moments_ms[] = {0, 1, 3, 7, 15, 30, 60, 120, 250};
  for (int ms : moments_ms) {
    SCOPED_TRACE("signal " + std::to_string(ms) + " ms into the disk tests");
    vtest::TempDir dir;
    std::string held = dir.path() + "/held";
    ASSERT_EQ(::mkdir(held.c_str(), 0755), 0);
    vtest::PtyOptions o = Options();
    o.dir = dir.path();
    o.args = {"--json", "run.json"};
    vtest::PtySession s(Held(o, held, 100));
    ASSERT_NO_FATAL_FAILURE(IntoTheDiskTests(s, held));
    s.waitFor([](const std::string&) { return false; }, ms);
    s.signal(ms % 2 ? SIGTERM : SIGINT);
    vtest::PtyExit exit = s.finish();
    EXPECT_EQ(exit.signal, ms % 2 ? SIGTERM : SIGINT) << vtest::Describe(exit);
    EXPECT_EQ(AfterTheCut(s.output()), std::string("run cut short: ") +
                                           (ms % 2 ? "terminated (SIGTERM)" : "interrupted (SIGINT)") +
                                           "; report appended to VORLA.LOG, record appended to run.json")
        << "the last bytes: " << s.output().substr(s.output().size() - 200);
    std::optional<termios> end = s.settings();
    ASSERT_TRUE(end);
    EXPECT_TRUE(SameSettings(*end, fresh_));
    EXPECT_TRUE(TestFiles(dir.path()).empty()) << "no test file is left";
    std::string report = dir.read("VORLA.LOG");
    EXPECT_TRUE(EndsWith(report, ms % 2 ? "\r\nRun cut short: terminated (SIGTERM)\r\n"
                                        : "\r\nRun cut short: interrupted (SIGINT)\r\n"))
        << report.substr(report.size() > 200 ? report.size() - 200 : 0);
    nlohmann::json record = nlohmann::json::parse(dir.read("run.json"));
    EXPECT_EQ(record["status"], "cut short");
    EXPECT_EQ(record["exit"], 128 + (ms % 2 ? SIGTERM : SIGINT));
    EXPECT_EQ(record["report_offset"], 0);
  }
}

// A signal while the run's own end writes its record (held there by the
// shim) waits for that end: one record, the run's own, no cut short line,
// and the process ends with the run's code.
TEST_F(TerminalRun, ASignalDuringTheEndLeavesTheRunsOwnEnding) {
  std::string held = dir_.path() + "/held";
  ASSERT_EQ(::mkdir(held.c_str(), 0755), 0);
  vtest::PtyOptions o = Options();
  o.args = {"--json", "run.json"};
  o = Held(o, held, 1);
  o.env->push_back("VORLA_HOLD_FILE=run.json");
  o.env->push_back("VORLA_HOLD_FILE_MS=1500");
  vtest::PtySession s(o);
  ASSERT_TRUE(s.started()) << s.error();
  ASSERT_TRUE(CursorAt(s, 11, 57)) << s.output();
  s.send("\r");
  ASSERT_TRUE(CursorAt(s, 13, 28));
  s.send(kEsc);
  ASSERT_TRUE(s.waitFor([&](const std::string&) { return std::filesystem::exists(held + "/run.json.held"); },
                        kWaitMs))
      << s.output();
  s.signal(SIGINT);
  vtest::PtyExit exit = s.finish();
  EXPECT_TRUE(exit.exited && exit.code == 0) << vtest::Describe(exit);
  std::string records = dir_.read("run.json");
  ASSERT_EQ(std::count(records.begin(), records.end(), '\n'), 1) << records;
  EXPECT_EQ(nlohmann::json::parse(records)["status"], "complete");
  EXPECT_EQ(dir_.read("VORLA.LOG").find("Run cut short"), std::string::npos);
  EXPECT_TRUE(EndsAsARunEnds(s.output())) << s.output().substr(s.output().size() - 200);
}

// Stopped during the disk tests (our own SIGTSTP, then SIGCONT): the run
// says so on row 25, in the report and the record, leaves the disk figure
// unrated and fails.
TEST_F(TerminalRun, StoppedDuringTheDiskTestsSaysSoAndIsNotRated) {
  std::string held = dir_.path() + "/held";
  ASSERT_EQ(::mkdir(held.c_str(), 0755), 0);
  vtest::PtyOptions o = Options();
  o.args = {"--json", "run.json"};
  vtest::PtySession s(Held(o, held, 100));
  ASSERT_NO_FATAL_FAILURE(IntoTheDiskTests(s, held));
  s.signal(SIGTSTP);
  // Stopped once the terminal has its own settings back; then held stopped
  // for a while that the record must count.
  ASSERT_TRUE(s.waitFor(
      [&](const std::string&) {
        std::optional<termios> now = s.settings();
        return now && SameSettings(*now, fresh_);
      },
      kWaitMs));
  s.waitFor([](const std::string&) { return false; }, 500);
  s.signal(SIGCONT);
  vtest::PtyExit exit = s.finish();
  EXPECT_TRUE(exit.exited && exit.code == 1) << vtest::Describe(exit);
  const std::string said = "during the disk tests: its times include that";
  EXPECT_NE(s.output().find(said), std::string::npos) << "row 25 and standard error";
  std::string report = dir_.read("VORLA.LOG");
  std::size_t stop = report.find("the run was stopped for ");
  ASSERT_NE(stop, std::string::npos) << report;
  EXPECT_EQ(report.compare(report.find("\r\n", stop) - said.size(), said.size(), said), 0) << report;
  EXPECT_NE(report.rfind("not rated (the run was stopped)\r\n", stop), std::string::npos) << report;
  // The history reads the report back as a stopped run.
  std::string history = "cd '" + dir_.path() + "' && '" + kProgram + "' --history --csv > history.csv";
  ASSERT_EQ(std::system(history.c_str()), 0);
  EXPECT_NE(dir_.read("history.csv").find(",stopped,"), std::string::npos) << dir_.read("history.csv");
  nlohmann::json record = nlohmann::json::parse(dir_.read("run.json"));
  EXPECT_EQ(record["status"], "stopped");
  EXPECT_EQ(record["exit"], 1);
  EXPECT_GE(record["stopped_ns"].get<std::uint64_t>(), 400000000u);
  EXPECT_TRUE(record["disk"]["figure"].is_null());
}

TEST_F(TerminalRun, EndedBySignalAtTheForm) {
  // SIGQUIT would leave a core file.
  rlimit core{};
  ASSERT_EQ(::getrlimit(RLIMIT_CORE, &core), 0);
  core.rlim_cur = 0;
  ASSERT_EQ(::setrlimit(RLIMIT_CORE, &core), 0);
  for (int sig : {SIGTERM, SIGHUP, SIGQUIT}) {
    vtest::PtySession s(Options());
    ASSERT_TRUE(s.started()) << s.error();
    ASSERT_TRUE(CursorAt(s, 11, 57)) << s.output();
    s.send("\r");
    ASSERT_TRUE(CursorAt(s, 13, 28));
    s.signal(sig);
    vtest::PtyExit exit = s.finish();
    EXPECT_EQ(exit.signal, sig) << vtest::Describe(exit);
    EXPECT_EQ(s.render().cursor(), (vtest::Position{25, 1})) << sig;
    std::optional<termios> end = s.settings();
    ASSERT_TRUE(end);
    EXPECT_TRUE(SameSettings(*end, fresh_)) << sig;
  }
}

// Ctrl+Z at the form gives the shell its terminal back; when the run is
// continued it reads keys again and completes. A job-control shell runs it,
// as a user's would: a stop only takes effect in such a process group.
TEST_F(TerminalRun, SuspendedAtTheFormResumesWithRawInput) {
  vtest::PtySession s(UnderAShell(Options()));
  ASSERT_TRUE(s.started()) << s.error();
  ASSERT_TRUE(CursorAt(s, 11, 57)) << s.output();
  s.send("\r");
  ASSERT_TRUE(CursorAt(s, 13, 28));
  s.send("\x1a");  // Ctrl+Z
  bool given_back = s.waitFor(
      [&](const std::string&) {
        std::optional<termios> now = s.settings();
        return now && SameSettings(*now, fresh_);
      },
      kWaitMs);
  EXPECT_TRUE(given_back) << "the terminal is the shell's while the run is stopped";
  // Once the shell has it: a line typed before the stop took hold would
  // reach the run.
  ASSERT_TRUE(
      s.waitFor([](const std::string& out) { return out.find("Stopped") != std::string::npos; }, kWaitMs));
  s.send("\n");  // the shell's read, then fg
  ASSERT_TRUE(s.waitForRawInput(kWaitMs));
  s.send("Box");
  s.send(kEsc);
  vtest::PtyExit exit = s.finish();
  EXPECT_TRUE(exit.exited && exit.code == 0) << vtest::Describe(exit);
  EXPECT_NE(dir_.read("VORLA.LOG").find("Test System: Box "), std::string::npos);
  std::optional<termios> end_settings = s.settings();
  ASSERT_TRUE(end_settings);
  EXPECT_TRUE(SameSettings(*end_settings, fresh_));
}

// Ctrl+Z while the disk tests run, under a job-control shell: before the
// stop the screen is left as the end leaves it (colours reset, the cursor
// under the picture and shown), so that the shell's lines come under the
// box in its own colours; `fg` draws the screen again, hides the cursor and
// the run goes on to its end.
TEST_F(TerminalRun, SuspendedDuringTheTestsTheShellWritesUnderThePicture) {
  std::string held = dir_.path() + "/held";
  ASSERT_EQ(::mkdir(held.c_str(), 0755), 0);
  vtest::PtySession s(UnderAShell(Held(Options(), held, 1000)));
  ASSERT_NO_FATAL_FAILURE(IntoTheDiskTests(s, held));
  std::size_t at = s.output().size();
  s.send("\x1a");  // Ctrl+Z
  ASSERT_TRUE(s.waitFor([&](const std::string& out) { return out.find("Stopped", at) != std::string::npos; },
                        kWaitMs))
      << s.output().substr(at);
  std::size_t stopped = s.output().find("Stopped", at);
  EXPECT_NE(s.output().substr(at, stopped - at).find(kScreenEnd + kShowCursor), std::string::npos)
      << "the screen's end before the shell's line: " << s.output().substr(at, stopped - at);
  vtest::VtermScreen screen = s.render();
  int row = 0;
  for (int r = 1; r <= 25; ++r)
    if (screen.row(r).find("Stopped") != std::string::npos) row = r;
  EXPECT_GE(row, 24) << "under the picture";
  int col = static_cast<int>(screen.row(row).find("Stopped")) + 1;  // ASCII before it
  EXPECT_EQ(screen.cell(row, col), (vtest::Cell{U'S', vtest::kDefaultColour, vtest::kDefaultColour, false}))
      << vtest::Describe(screen.cell(row, col));
  at = s.output().size();
  s.send("\n");  // the shell's read, then fg
  ASSERT_TRUE(s.waitFor(
      [&](const std::string& out) { return out.find(vtest::kHideCursor, at) != std::string::npos; }, kWaitMs))
      << "hidden again for the rest of the tests";
  vtest::PtyExit exit = s.finish();
  EXPECT_TRUE(exit.exited && exit.code == 1) << vtest::Describe(exit) << ": a stop is in the times";
  EXPECT_TRUE(EndsWith(s.output(), kShowCursor));
  EXPECT_NE(s.output().find("; disk not rated: stopped during the tests"), std::string::npos);
}

// Whether a row of the screen is one of the picture's: the frame's left
// side begins every one of them.
bool PictureRow(const vtest::VtermScreen& v, int r) {
  char32_t c = v.cell(r, 1).code;
  return c == U'╔' || c == U'╠' || c == U'╚';
}

// "" when every cell outside the picture (right of column 80, and every
// row that is not the picture's) is in the terminal's own background.
std::string PaintOutsideThePicture(const vtest::VtermScreen& v) {
  for (int r = 1; r <= v.rows(); ++r)
    for (int c = PictureRow(v, r) ? 81 : 1; c <= v.cols(); ++c)
      if (v.cell(r, c).bg != vtest::kDefaultColour)
        return "row " + std::to_string(r) + " col " + std::to_string(c) + ": " +
               vtest::Describe(v.cell(r, c));
  return "";
}

// In a terminal larger than the picture, with a shell's lines on it before
// the run: those lines go to the scrollback before the first drawing, and
// after the run's end, a Ctrl+C, a Ctrl+Z and a resize to a larger window
// nothing outside the picture is left painted.
TEST_F(TerminalRun, ALargerTerminalIsLeftInItsOwnColoursBeyondThePicture) {
  const std::string before = "$ make\r\nbuilt\r\n$ vorla\r\n";
  enum Way { kEnd, kInterrupt, kSuspend, kResize };
  for (Way way : {kEnd, kInterrupt, kSuspend, kResize}) {
    const char* names[] = {"the run's end", "Ctrl+C", "Ctrl+Z", "a resize"};
    SCOPED_TRACE(names[way]);
    vtest::TempDir dir;
    vtest::PtyOptions o = Options();
    o.dir = dir.path();
    if (way == kSuspend) {
      std::filesystem::create_symlink(kProgram, dir.path() + "/v");
      o.program = "/bin/bash";
      o.args = {"-c", "set -m; ./v; read -r line; fg"};
    }
    o.rows = way == kResize ? 30 : 40;
    o.cols = way == kResize ? 100 : 120;
    vtest::PtySession s(o);
    ASSERT_TRUE(s.started()) << s.error();
    ASSERT_TRUE(s.waitForRawInput(kWaitMs)) << s.output();
    s.send("\r");
    ASSERT_TRUE(s.waitFor(
        [](const std::string& out) {
          return out.find("Enter or Down") == std::string::npos && out.find("drive C: ") != std::string::npos;
        },
        kWaitMs));
    std::size_t resized = std::string::npos;  // where the output was when the window grew
    auto shown = [&] {
      vtest::VtermScreen v(o.rows, o.cols);
      v.feed(before);
      v.feed(s.output().substr(0, resized));
      if (resized != std::string::npos) {
        v.resize(40, 120);
        v.feed(s.output().substr(resized));
      }
      return v;
    };
    switch (way) {
      case kEnd:
        s.send(kEsc);
        break;
      case kInterrupt:
        s.signal(SIGINT);
        break;
      case kSuspend:
        s.send("\x1a");
        ASSERT_TRUE(s.waitFor([](const std::string& out) { return out.find("Stopped") != std::string::npos; },
                              kWaitMs));
        EXPECT_EQ(PaintOutsideThePicture(shown()), "") << "while stopped";
        s.send("\n");  // the shell's read, then fg
        ASSERT_TRUE(s.waitForRawInput(kWaitMs));
        s.send(kEsc);
        break;
      case kResize: {
        resized = s.output().size();
        s.resize(40, 120);
        ASSERT_TRUE(s.waitFor(
            [&](const std::string& out) { return out.find("\x1b[0m\x1b[2J", resized) != std::string::npos; },
            kWaitMs));
        s.send(kEsc);
        break;
      }
    }
    vtest::PtyExit exit = s.finish();
    EXPECT_TRUE(exit.exited || exit.signal == SIGINT) << vtest::Describe(exit);
    vtest::VtermScreen v = shown();
    EXPECT_EQ(PaintOutsideThePicture(v), "");
    int picture = 0;
    for (int r = 1; r <= v.rows(); ++r) picture += PictureRow(v, r);
    EXPECT_EQ(picture, 24) << "the picture whole";
    ASSERT_GE(v.scrollback().size(), 3u);
    EXPECT_EQ(std::vector<std::string>(v.scrollback().begin(), v.scrollback().begin() + 3),
              (std::vector<std::string>{"$ make", "built", "$ vorla"}))
        << "the screen before the run";
  }
}

// The frame's bottom row (row 24 of the picture).
std::string FrameBottom() {
  std::string row = "╚";
  for (int i = 0; i < 38; ++i) row += "═╩";
  return row + "═╝ ";
}

// In 80 x 24 the picture fills the terminal: row 25's hints and messages
// stand over row 24 and row 24 comes back when they go; at the end the
// picture scrolls up, the figures under it and the prompt under them.
TEST_F(TerminalRun, AnEightyByTwentyFourTerminalShowsRow25OverRow24) {
  std::string held = dir_.path() + "/held";
  ASSERT_EQ(::mkdir(held.c_str(), 0755), 0);
  vtest::PtyOptions o = Held(Options(), held, 100);
  o.rows = 24;
  vtest::PtySession s(o);
  ASSERT_TRUE(s.started()) << s.error();
  ASSERT_TRUE(CursorAt(s, 11, 57)) << s.output();
  EXPECT_EQ(s.render().row(1).substr(0, 9), "╔═╦") << "the top row stays";
  EXPECT_EQ(s.render().text(24, 1, 22), "Enter: test this drive");
  s.send(
      "\x7f"
      "d\r");
  ASSERT_TRUE(s.waitFor(
      [&](const std::string&) {
        return s.render().row(24).rfind("drive d: VORLA_DRIVE_D is not set", 0) == 0;
      },
      kWaitMs))
      << s.render().row(24);
  s.send("c\r");  // over the refused letter
  ASSERT_TRUE(CursorAt(s, 13, 28));
  EXPECT_EQ(s.render().row(24).rfind("drive c: /", 0), 0u) << "its directory: " << s.render().row(24);
  s.send("x");
  ASSERT_TRUE(CursorAt(s, 13, 29));
  EXPECT_EQ(s.render().text(24, 1, 25), "Enter or Down: next field") << "from the form's first key";
  s.send(kEsc);
  ASSERT_TRUE(s.waitFor([&](const std::string&) { return !TestFiles(held).empty(); }, kWaitMs));
  EXPECT_EQ(s.render().row(24), FrameBottom()) << "row 24 back from the kept screen";
  vtest::PtyExit exit = s.finish();
  EXPECT_TRUE(exit.exited && exit.code == 0) << vtest::Describe(exit);
  // The screen's end scrolled a row in under the picture for the figures
  // (messages may follow them on standard error).
  const std::string sent = vtest::kFoldedScreenEnd.substr(0, vtest::kFoldedScreenEnd.size() - 1) + "\r\n";
  std::size_t folded = s.output().rfind(sent);  // the terminal sends "\n" as "\r\n"
  ASSERT_NE(folded, std::string::npos) << s.output().substr(s.output().size() - 300);
  std::string after = s.output().substr(folded + sent.size());
  EXPECT_TRUE(vtest::IsFiguresLine(after.substr(0, after.find('\r')))) << after;
  vtest::VtermScreen end = s.render();
  int figures = 0;
  for (int r = 1; r <= 24; ++r)
    if (vtest::IsFiguresLine(end.row(r))) figures = r;
  ASSERT_GT(figures, 1);
  EXPECT_LT(figures, 24) << "the prompt comes under the figures";
  EXPECT_EQ(end.row(figures - 1), FrameBottom()) << "the figures come under the picture";
}

// Made too small during the disk tests: the note stands; large enough
// again before the end, the end is drawn whole; still too small at the
// end, the note's line is ended and the results come as plain lines.
TEST_F(TerminalRun, ARunThatEndsWhileTheTerminalIsTooSmallSaysItsResults) {
  for (bool again : {true, false}) {
    SCOPED_TRACE(again ? "large enough again" : "too small at the end");
    vtest::TempDir dir;
    std::string held = dir.path() + "/held";
    ASSERT_EQ(::mkdir(held.c_str(), 0755), 0);
    vtest::PtyOptions o = Options();
    o.dir = dir.path();
    vtest::PtySession s(Held(o, held, 1000));
    ASSERT_NO_FATAL_FAILURE(IntoTheDiskTests(s, held));
    std::size_t at = s.output().size();
    s.resize(20, 70);
    const std::string note = "the terminal is 70 x 20; the benchmark needs 80 x 24 (the run goes on)";
    ASSERT_TRUE(
        s.waitFor([&](const std::string& out) { return out.find(note, at) != std::string::npos; }, kWaitMs));
    if (again) s.resize(25, 80);
    vtest::PtyExit exit = s.finish();
    EXPECT_TRUE(exit.exited && exit.code == 0) << vtest::Describe(exit);
    if (again) {
      vtest::VtermScreen end = s.render();
      EXPECT_TRUE(EndsAsARunEnds(s.output()));
      EXPECT_EQ(end.text(8, 19, 36), "CPU Speed (relative to 8 MHz 80286):") << "scrolled up by the lines";
      EXPECT_TRUE(vtest::IsFiguresLine(end.row(22))) << end.row(22);
      continue;
    }
    std::string rest = s.output().substr(s.output().rfind(note) + note.size());
    std::vector<std::string> lines;
    for (std::size_t from = 0, to; (to = rest.find('\n', from)) != std::string::npos; from = to + 1) {
      std::string line = rest.substr(from, to - from);
      line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
      lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), 14u) << rest;
    EXPECT_EQ(lines[0], "") << "the note's line ends";
    EXPECT_NE(lines[1].find("CPU Speed (relative to 8 MHz 80286):"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("Write Test"), std::string::npos) << lines[2];
    for (int test = 0; test < 5; ++test)
      EXPECT_EQ(std::count(lines[4 + test].begin(), lines[4 + test].end(), ' ') < 40, true)
          << lines[4 + test];
    EXPECT_NE(lines[9].find("Disk Subsystem Speed (relative to type 1):"), std::string::npos) << lines[9];
    EXPECT_EQ(lines[10], "Status: complete");
    EXPECT_TRUE(vtest::IsFiguresLine(lines[11])) << lines[11];
    EXPECT_EQ(lines[13], "report appended to VORLA.LOG");
    EXPECT_EQ(rest.substr(rest.rfind('\n') + 1), kShowCursor) << "nothing drawn";
  }
}

// `printf ... | vorla`: a pipe scripts the keys.
TEST(PipedRun, ScriptedKeys) {
  // Where standard output goes: a file; nowhere, closed by the caller; a
  // pipe whose reader has gone, so that every screen write fails.
  enum Screen { kFile, kClosed, kUnread };
  struct Case {
    const char* printf_format;
    int code;
    const char* drive_row;  // start of report row 4, "" when no report rows
    const char* message;
    Screen screen = kFile;
  };
  const Case cases[] = {
      {"\\r\\033", 0, "Test System: ", ""},
      // A refusal a later drive answered is not said again (a letter typed
      // after it takes its place); one that stood at the end is.
      {"\\177d\\rc\\rHello\\033[B  World\\033", 0, "Test System: Hello ", ""},
      {"\\177d\\r", 2, "",
       "run cut short: keyboard input ended; report appended to VORLA.LOG\n"
       "vorla: drive d: VORLA_DRIVE_D is not set\n"},
      {"", 2, "", "run cut short: keyboard input ended; report appended to VORLA.LOG\n"},
      {"\\r", 2, "", "run cut short: keyboard input ended; report appended to VORLA.LOG\n"},
      {"\\r\\033", 0, "Test System: ", "", kClosed},
      {"\\r\\033", 0, "Test System: ", "", kUnread},
  };
  const char* const setups[] = {"", "", "mkfifo unread && exec 3<>unread 4>unread 3<&- && "};
  const char* const redirections[] = {" >screen.out", " >&-", " >&4 4>&-"};
  for (const Case& c : cases) {
    vtest::TempDir dir;
    std::string command = std::string(setups[c.screen]) + "printf '" + c.printf_format +
                          "' | timeout -s KILL 120 " + kProgram + redirections[c.screen] + " 2>errors.out";
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << command;
    EXPECT_EQ(WEXITSTATUS(status), c.code) << command;
    std::string errors = dir.read("errors.out");
    if (c.code == 0) {
      // A run that got as far as the figures says them first, there: the
      // screen's stream is not a terminal; then where the report went.
      EXPECT_TRUE(vtest::IsFiguresLine(errors.substr(0, errors.find('\n')))) << command << ": " << errors;
      EXPECT_EQ(errors.find("above"), std::string::npos) << "no screen stood above: " << errors;
      const std::string went = "report appended to VORLA.LOG\n";
      std::size_t at = errors.find(went);
      ASSERT_NE(at, std::string::npos) << errors;
      errors.erase(0, at + went.size());
    }
    EXPECT_EQ(errors, c.message) << command;
    if (c.screen == kFile) {
      std::string screen = dir.read("screen.out");
      EXPECT_EQ(screen.substr(screen.size() - std::min(screen.size(), kScreenEnd.size())), kScreenEnd)
          << command << ": however the run ends, the cursor is on row 24 with colours reset";
    }
    std::string report = dir.read("VORLA.LOG");
    EXPECT_EQ(report.find('\x1b'), std::string::npos) << command << ": screen bytes in the report";
    if (*c.drive_row) {
      EXPECT_NE(report.find(c.drive_row), std::string::npos) << report;
    } else {
      EXPECT_EQ(report.find("Test System: "), std::string::npos) << report;
      const std::string cut = "\r\nRun cut short: keyboard input ended\r\n";
      EXPECT_EQ(report.substr(report.size() - std::min(report.size(), cut.size())), cut) << report;
    }
  }
}

}  // namespace
