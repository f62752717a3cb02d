#include "os/terminal.h"

#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "os/console.h"
#include "os/cut.h"
#include "os/input_mode.h"
#include "os/posix_backend.h"
#include "os/scratch.h"

namespace os {

namespace {

constexpr int kEnding[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Read once, at the first switch; `raw` says the run wants raw input, so
// that a stop gives the shell its settings and a continue takes raw input
// back.
termios saved;
termios rawmode;
std::atomic<bool> have_saved{false};
std::atomic<bool> raw{false};

// The program's end of the screen, as it handed it over.
char screen_end[kScreenEndMax];
std::size_t screen_end_count = 0;

// Held by whoever ends the run: the signal thread for a run cut short, or
// the run's own end from its first step to the process's exit.
std::mutex ending;
std::atomic<bool> ending_taken{false};

std::atomic<std::uint64_t> stops{0}, timed_stops{0}, timed_stop_ns{0};
std::atomic<std::uint64_t> stop_began_ns{0};  // 0: no stop of ours under way

std::uint64_t NowNs() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::uint64_t>(t.tv_sec) * 1000000000u + static_cast<std::uint64_t>(t.tv_nsec);
}

bool IsEnding(int signal) {
  for (int s : kEnding)
    if (s == signal) return true;
  return false;
}

// The terminal's size now; false when it cannot be told (not a terminal).
bool Size(int* columns, int* rows) {
  winsize ws{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0) return false;
  *columns = ws.ws_col;
  *rows = ws.ws_row;
  return true;
}

// After a continue or a resize: the screen as the program drew it, or a
// note while the terminal is too small for it.
void Redraw() {
  int columns = 0, rows = 0;
  if (Size(&columns, &rows) && !ConsoleFits(columns, rows)) {
    char note[160];
    std::snprintf(note, sizeof note,
                  "vorla: the terminal is %d x %d; the benchmark needs 80 x 25 (the run goes on)", columns,
                  rows);
    ConsoleNote(note);
    return;
  }
  ConsoleRepaint();
}

// Ctrl+Z: the shell gets its terminal settings back while the run is
// stopped; the stop itself is SIGSTOP, since the signal taken here cannot
// stop the process by itself.
void Stop() {
  if (raw.load() && have_saved.load()) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
  stop_began_ns.store(NowNs());
  stops.fetch_add(1);
  ::kill(::getpid(), SIGSTOP);
}

void Continued() {
  if (std::uint64_t began = stop_began_ns.exchange(0)) {
    timed_stop_ns.fetch_add(NowNs() - began);
    timed_stops.fetch_add(1);
  } else {
    stops.fetch_add(1);
  }
  if (raw.load()) ::tcsetattr(STDIN_FILENO, TCSANOW, &rawmode);
  Redraw();
}

sigset_t Taken() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kEnding) sigaddset(&set, s);
  sigaddset(&set, SIGTSTP);
  sigaddset(&set, SIGCONT);
  sigaddset(&set, SIGWINCH);
  return set;
}

void* Waiter(void*) {
  sigset_t set = Taken();
  for (;;) {
    int signal = 0;
    if (::sigwait(&set, &signal) != 0) continue;
    if (IsEnding(signal)) TerminalCut(signal);
    if (signal == SIGTSTP) Stop();
    else if (signal == SIGCONT) Continued();
    else if (signal == SIGWINCH) Redraw();
  }
  return nullptr;
}

}  // namespace

void TerminalInstall() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  std::atexit(TerminalRestore);
  sigset_t set = Taken();
  ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
  pthread_attr_t attr;
  ::pthread_attr_init(&attr);
  ::pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  pthread_t thread;
  ::pthread_create(&thread, &attr, Waiter, nullptr);
  ::pthread_attr_destroy(&attr);
}

void TerminalRaw() {
  if (raw.load() || !::isatty(STDIN_FILENO)) return;
  if (!have_saved.load()) {
    if (::tcgetattr(STDIN_FILENO, &saved) != 0) return;
    have_saved.store(true);
  }
  termios t = saved;
  // Keys one at a time without echo; Ctrl+C and friends still interrupt.
  // Ctrl+S, Ctrl+Q and Ctrl+V arrive as keys instead of acting on the line.
  t.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | IEXTEN));
  t.c_lflag |= ISIG;
  t.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL | INLCR | IGNCR));
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  rawmode = t;
  // Marked first: a stop arriving meanwhile then gives the settings back.
  raw.store(true);
  if (::tcsetattr(STDIN_FILENO, TCSANOW, &t) != 0) raw.store(false);
}

void TerminalSetScreenEnd(const char* bytes, std::size_t count) {
  screen_end_count = count < kScreenEndMax ? count : kScreenEndMax;
  std::memcpy(screen_end, bytes, screen_end_count);
}

void TerminalScreenEnd() {
  if (screen_end_count == 0) return;
  ssize_t ignored = ::write(STDOUT_FILENO, screen_end, screen_end_count);
  (void)ignored;
}

void TerminalRestore() {
  // TCSAFLUSH: keys typed while the run did not read them are dropped
  // rather than left for the shell.
  if (raw.exchange(false)) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
  InputModeRestore();
}

TerminalStops TerminalStopsSoFar() {
  TerminalStops s;
  s.timed = timed_stops.load();
  s.timed_ns = timed_stop_ns.load();
  s.count = stops.load();
  return s;
}

void TerminalEnding() {
  if (!ending_taken.exchange(true)) ending.lock();
}

void TerminalCut(int signal) {
  // A run already ending on its own keeps its record, report and code: the
  // cut waits here until that end ends the process.
  ending.lock();
  ConsoleSeal();
  TerminalScreenEnd();
  TerminalRestore();
  ScratchDeleteAll();
  int code = CutExitCode(signal);
  CutHandler(signal, code);
  if (signal == 0) std::_Exit(code);
  // The shell sees the signal itself: its default action, unblocked on
  // this thread alone.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(signal, &dfl, nullptr);
  sigset_t self;
  sigemptyset(&self);
  sigaddset(&self, signal);
  ::pthread_sigmask(SIG_UNBLOCK, &self, nullptr);
  ::raise(signal);
  std::_Exit(code);
}

}  // namespace os
