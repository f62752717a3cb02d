// The built program in a pseudo-terminal, as a user starts it: what the
// terminal shows, the report it leaves and its exit status.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/console_words.h"
#include "tests/support/pty_run.h"
#include "tests/support/test_backend.h"

extern char** environ;

namespace {

// Waits are generous: the program runs under a sanitizer on a shared,
// possibly loaded machine. They bound a hang; nothing is timed.
constexpr int kWait = 60000;

vtest::PtyOptions Options(const vtest::TempDir& dir, int cols, int rows) {
  vtest::PtyOptions o;
  o.program = VORLA_BINARY;
  o.dir = dir.path();
  o.env = vtest::TerminalEnvironment();
  o.cols = cols;
  o.rows = rows;
  o.timeout_ms = 2 * kWait;
  return o;
}

// Digits, ".", two digits: as the report line has the figure.
bool IsFigure(const std::string& s) {
  std::size_t dot = s.find('.');
  if (dot == std::string::npos || dot < 1 || dot > 3 || s.size() != dot + 3) return false;
  for (std::size_t i = 0; i < s.size(); ++i)
    if (i != dot && (s[i] < '0' || s[i] > '9')) return false;
  return true;
}

std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

TEST(Binary, ARunInAnEightyByTwentyFiveTerminal) {
  vtest::TempDir dir;
  vtest::PtySession run(Options(dir, 80, 25));
  ASSERT_TRUE(run.started()) << run.error();
  // Enter accepts drive C; Esc then ends the form at once.
  ASSERT_TRUE(run.waitForRawInput(kWait)) << run.output();
  run.send("\r");
  ASSERT_TRUE(run.waitForText("OS/2", kWait)) << run.output();
  run.send("\x1b");
  vtest::PtyExit exit = run.finish();
  vtest::VtermScreen screen = run.render();
  std::string shown;
  for (int r = 1; r <= screen.rows(); ++r) shown += screen.row(r) + "\n";

  ASSERT_TRUE(exit.exited && exit.code == 0) << vtest::Describe(exit) << "\n" << shown;
  // The lines of the exact figures and of where the report went came under
  // the box and scrolled its top rows away.
  EXPECT_TRUE(vtest::IsFiguresLine(screen.row(22))) << shown;
  EXPECT_EQ(TrimRight(screen.row(24)), "report appended to VORLA.LOG") << shown;
  int cpu_row = 0;
  for (int r = 1; r <= screen.rows(); ++r)
    if (screen.row(r).find("CPU Speed (relative to 8 MHz 80286):") != std::string::npos) cpu_row = r;
  std::string figure = TrimRight(screen.text(cpu_row, 57, 10));
  EXPECT_TRUE(IsFigure(figure)) << "'" << figure << "'";
  std::string log = dir.read("VORLA.LOG");
  EXPECT_NE(log.find("\r\nCPU Performance (relative to 8 MHz 80286): " + figure + "\r\n"), std::string::npos)
      << log;
  EXPECT_EQ(screen.cursor(), (vtest::Position{25, 1}));
  // What the shell writes next comes out under the box, in the terminal's
  // own colours, and leaves the box whole.
  std::string bottom = screen.row(24);
  screen.feed("$");
  EXPECT_EQ(screen.cell(25, 1), (vtest::Cell{U'$', vtest::kDefaultColour, vtest::kDefaultColour, false}))
      << vtest::Describe(screen.cell(25, 1));
  EXPECT_EQ(screen.row(24), bottom);
}

TEST(Binary, ATerminalTooSmallIsRefusedBeforeAnythingIsDrawn) {
  struct {
    int cols, rows;
  } const sizes[] = {{79, 25}, {80, 23}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.cols) + " x " + std::to_string(size.rows));
    vtest::TempDir dir;
    vtest::PtyResult r = vtest::RunInPty(Options(dir, size.cols, size.rows));
    ASSERT_EQ(r.error, "");
    EXPECT_TRUE(r.exit.exited && r.exit.code == 2) << vtest::Describe(r.exit) << "\n" << r.output;
    EXPECT_NE(TrimRight(r.screen.row(1)), "") << "a message says why";
    EXPECT_NE(
        r.output.find("needs at least 80 x 24\r\nvorla: make the window larger, or run: resize -s 25 80"),
        std::string::npos)
        << r.output;
    EXPECT_EQ(r.output.find('\x1b'), std::string::npos) << r.output;
    EXPECT_FALSE(dir.exists("VORLA.LOG"));
  }
}

}  // namespace
