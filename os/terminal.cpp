#include "os/terminal.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "os/scratch.h"

namespace os {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Read once, at the first switch; `raw` says the saved settings are to be
// put back. Lock-free atomics, so that a signal handler on any thread may
// take the restore.
termios saved;
termios rawmode;
std::atomic<bool> have_saved{false};
std::atomic<bool> raw{false};

// The end of a run as the program's own end leaves the screen: cursor on
// row 24, column 1, colours reset.
constexpr char kScreenEnd[] = "\x1b[24;01H\x1b[0m";

// Only async-signal-safe calls: write, tcsetattr, unlink, sigaction,
// sigprocmask, raise. Re-raised with the default action, so that the shell
// sees the signal (128 + its number).
void OnSignal(int signal) {
  int saved_errno = errno;
  TerminalScreenEnd();
  TerminalRestore();
  ScratchDeleteAll();
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(signal, &dfl, nullptr);
  sigset_t self;
  sigemptyset(&self);
  sigaddset(&self, signal);
  ::sigprocmask(SIG_UNBLOCK, &self, nullptr);
  ::raise(signal);
  errno = saved_errno;
}

// Ctrl+Z: the terminal goes back to the shell while the run is stopped, and
// returns to raw input when it continues.
void OnStop(int) {
  int saved_errno = errno;
  bool was_raw = raw.load();
  TerminalRestore();
  struct sigaction dfl {}, mine {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(SIGTSTP, &dfl, &mine);
  sigset_t self;
  sigemptyset(&self);
  sigaddset(&self, SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &self, nullptr);
  ::raise(SIGTSTP);
  // Continued.
  ::sigaction(SIGTSTP, &mine, nullptr);
  if (was_raw) {
    raw.store(true);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &rawmode);
  }
  errno = saved_errno;
}

void Install(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  for (int s : kSignals) sigaddset(&action.sa_mask, s);
  sigaddset(&action.sa_mask, SIGTSTP);
  // No SA_RESTART: a blocked read must come back so that a handler run late
  // (as under ThreadSanitizer) runs; the key reader retries after EINTR.
  action.sa_flags = 0;
  struct sigaction before {};
  // A signal ignored by whoever started us (nohup) stays ignored.
  if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) return;
  ::sigaction(signal, &action, nullptr);
}

}  // namespace

void TerminalInstall() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  std::atexit(TerminalRestore);
  for (int s : kSignals) Install(s, OnSignal);
  Install(SIGTSTP, OnStop);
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
  // Mark raw first: a signal arriving meanwhile then restores rather than
  // leaving the new settings behind.
  raw.store(true);
  if (::tcsetattr(STDIN_FILENO, TCSANOW, &t) != 0) raw.store(false);
}

void TerminalScreenEnd() {
  ssize_t ignored = ::write(STDOUT_FILENO, kScreenEnd, sizeof kScreenEnd - 1);
  (void)ignored;
}

void TerminalRestore() {
  // TCSAFLUSH: keys typed while the run did not read them are dropped
  // rather than left for the shell.
  if (raw.exchange(false)) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
}

}  // namespace os
