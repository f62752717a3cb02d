#include "os/terminal.h"

#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "os/console.h"
#include "os/cut.h"
#include "os/input_mode.h"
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

// The program's end of the screen, as it handed it over last: two slots,
// the one in use named by `screen_end_slot`, so that a new end can be set
// while a stop or a cut reads the other.
struct ScreenEnd {
  char bytes[kScreenEndMax];
  std::size_t count = 0;
};
ScreenEnd screen_ends[2];
std::atomic<int> screen_end_slot{0};
std::mutex screen_end_lock;  // between two setters

// The cursor: hidden by the run (`cursor_hidden`), shown whenever the
// terminal is given back, hidden again when it is taken back.
std::atomic<bool> cursor_hidden{false};
constexpr char kHideCursor[] = "\x1b[?25l";
constexpr char kShowCursor[] = "\x1b[?25h";

std::atomic<void (*)()> redraw_handler{nullptr};

void WriteOut(const char* bytes, std::size_t count) {
  ssize_t ignored = ::write(STDOUT_FILENO, bytes, count);
  (void)ignored;
}

// The program's end of the screen, straight to standard output (nothing
// when none was set).
void WriteScreenEnd() {
  const ScreenEnd& e = screen_ends[screen_end_slot.load()];
  if (e.count != 0) WriteOut(e.bytes, e.count);
}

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

// After a continue or a resize: the program's way, or the screen as the
// program drew it.
void Redraw() {
  if (auto handler = redraw_handler.load()) handler();
  else ConsoleRepaint();
}

// Ctrl+Z: the shell gets its terminal back while the run is stopped: the
// screen left as the program's end leaves it, the cursor shown, the
// settings put back, and no other thread drawing until the continue. The
// stop itself is SIGSTOP, since the signal taken here cannot stop the
// process by itself.
void Stop() {
  ConsoleHold();
  // A screen captured in a file is left as it is, and so are the lines
  // under it once the run has given the screen back.
  if (::isatty(STDOUT_FILENO) && !ConsoleGivenBack()) WriteScreenEnd();
  if (cursor_hidden.load()) WriteOut(kShowCursor, sizeof kShowCursor - 1);
  if (raw.load() && have_saved.load()) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
  stop_began_ns.store(NowNs());
  stops.fetch_add(1);
  ::kill(::getpid(), SIGSTOP);
  ConsoleRelease();
}

void Continued() {
  if (std::uint64_t began = stop_began_ns.exchange(0)) {
    timed_stop_ns.fetch_add(NowNs() - began);
    timed_stops.fetch_add(1);
  } else {
    stops.fetch_add(1);
  }
  if (raw.load()) ::tcsetattr(STDIN_FILENO, TCSANOW, &rawmode);
  if (cursor_hidden.load()) WriteOut(kHideCursor, sizeof kHideCursor - 1);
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

bool TerminalSize(int* columns, int* rows) {
  winsize ws{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0) return false;
  *columns = ws.ws_col;
  *rows = ws.ws_row;
  return true;
}

void SetRedrawHandler(void (*handler)()) { redraw_handler.store(handler); }

void TerminalSetScreenEnd(const char* bytes, std::size_t count) {
  std::lock_guard<std::mutex> hold(screen_end_lock);
  int next = 1 - screen_end_slot.load();
  ScreenEnd& e = screen_ends[next];
  e.count = count < kScreenEndMax ? count : kScreenEndMax;
  std::memcpy(e.bytes, bytes, e.count);
  screen_end_slot.store(next);
}

void TerminalHideCursor() {
  if (!::isatty(STDOUT_FILENO) || cursor_hidden.exchange(true)) return;
  WriteOut(kHideCursor, sizeof kHideCursor - 1);
}

void TerminalRestore() {
  // TCSAFLUSH: keys typed while the run did not read them are dropped
  // rather than left for the shell.
  if (raw.exchange(false)) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
  InputModeRestore();
  if (cursor_hidden.exchange(false)) WriteOut(kShowCursor, sizeof kShowCursor - 1);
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

void TerminalEndingOver() {
  if (ending_taken.exchange(false)) ending.unlock();
}

void TerminalCut(int signal) {
  // A run already ending on its own keeps its record, report and code: the
  // cut waits here until that end ends the process.
  ending.lock();
  ConsoleSeal();
  WriteScreenEnd();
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
