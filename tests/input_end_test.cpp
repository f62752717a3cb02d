// The built program's keyboard input at its edges: a standard input that
// the caller left non-blocking, and a terminal that hangs up while the
// run waits for a key.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support/pty_run.h"
#include "tests/support/test_backend.h"

namespace {

constexpr int kWaitMs = 60000;  // a bound for a hung program, not a measurement

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The state letter of the process's main thread ('S': asleep, as in a
// read that waits; 'Z': ended, not yet waited for).
char State(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::size_t close = std::getline(stat, line) ? line.rfind(')') : std::string::npos;
  return close == std::string::npos || close + 2 >= line.size() ? 'Z' : line[close + 2];
}

// The window is closed at the drive field or in the form, while the run
// waits for a key. The end of the input that the program then reads races
// the SIGHUP the kernel sends: either way the run ends as a hang-up, so
// it is tried several times.
TEST(InputEnd, ATerminalThatHangsUpEndsTheRunAsAHangUp) {
  for (int attempt = 0; attempt < 12; ++attempt) {
    bool in_form = attempt % 2 == 1;
    SCOPED_TRACE(std::string(in_form ? "in the form" : "at the drive field") + ", try " +
                 std::to_string(attempt));
    vtest::TempDir dir;
    vtest::PtyOptions o;
    o.program = VORLA_BINARY;
    o.dir = dir.path();
    o.env = vtest::TerminalEnvironment();
    o.timeout_ms = 2 * kWaitMs;
    vtest::PtySession s(o);
    ASSERT_TRUE(s.started()) << s.error();
    ASSERT_TRUE(s.waitFor(
        [&](const std::string&) {
          return s.render().cursor() == vtest::Position{11, 57};
        },
        kWaitMs))
        << s.output();
    if (in_form) {
      s.send("\r");
      ASSERT_TRUE(s.waitFor(
          [&](const std::string&) {
            return s.render().cursor() == vtest::Position{13, 28};
          },
          kWaitMs));
    }
    s.hangUp();
    vtest::PtyExit exit = s.finish();
    EXPECT_EQ(exit.signal, SIGHUP) << vtest::Describe(exit);
    std::string report = dir.read("VORLA.LOG");
    EXPECT_TRUE(EndsWith(report, "\r\nRun cut short: the terminal hung up (SIGHUP)\r\n"))
        << report.substr(report.size() - std::min<std::size_t>(report.size(), 80));
  }
}

// Keys through a pipe whose reading end is non-blocking, as a caller may
// leave it: the run waits for them, and however it ends the flag, which
// the caller shares, is set again.
TEST(InputEnd, ANonBlockingInputIsWaitedForAndGivenBack) {
  enum class End { kKeys, kSignal, kInputEnds };
  const struct {
    End end;
    int code;  // exit code, or 128 plus the signal that ended it
  } cases[] = {{End::kKeys, 0}, {End::kSignal, 128 + SIGTERM}, {End::kInputEnds, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.end));
    vtest::TempDir dir;
    int keys[2];
    ASSERT_EQ(::pipe(keys), 0);
    ASSERT_EQ(::fcntl(keys[0], F_SETFL, ::fcntl(keys[0], F_GETFL) | O_NONBLOCK), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::dup2(keys[0], STDIN_FILENO);
      ::close(keys[0]);
      ::close(keys[1]);
      int out = ::open("screen.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int err = ::open("errors.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(out, STDOUT_FILENO);
      ::dup2(err, STDERR_FILENO);
      ::execl(VORLA_BINARY, VORLA_BINARY, static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // Nothing is typed until the program has drawn its screen and sleeps
    // in its read of the first key: a read that did not wait would have
    // ended the run by then.
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    for (char state = State(pid); state != 'Z' && std::chrono::steady_clock::now() < until;
         state = State(pid)) {
      if (state == 'S' && dir.read("screen.out").find("Enter: test this drive") != std::string::npos) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (c.end == End::kKeys) {
      ASSERT_EQ(::write(keys[1], "\r\x1b", 2), 2);
    } else if (c.end == End::kSignal) {
      ::kill(pid, SIGTERM);
    }
    if (c.end != End::kSignal) ::close(keys[1]);  // else the end of the input would race the signal
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    if (c.end == End::kSignal) ::close(keys[1]);
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    EXPECT_EQ(code, c.code);
    const std::string ended = "run cut short: keyboard input ended; report appended to VORLA.LOG\n";
    EXPECT_EQ(dir.read("errors.out").find(ended) != std::string::npos, c.end == End::kInputEnds)
        << dir.read("errors.out");
    EXPECT_NE(::fcntl(keys[0], F_GETFL) & O_NONBLOCK, 0) << "the caller's flag is set again";
    ::close(keys[0]);
  }
}

}  // namespace
