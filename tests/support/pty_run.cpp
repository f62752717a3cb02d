/*
 * Starts a program on a new pseudo-terminal, feeds it input and gathers its output until it ends
 * or its deadline passes. The constructor forks and execs; the wait methods and finish() then pull
 * bytes through readSome() into output_, which render() replays from the start into a fresh
 * emulator. The deadline is fixed once, in the constructor, and cuts short each later wait. exit_
 * is set when the child has been collected, and from then on no signal is sent to its pid.
 * RunInPty() strings these steps together for a run whose input is known beforehand.
 */
#include "tests/support/pty_run.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <sstream>

extern char** environ;

namespace vtest {

namespace {

// Steady clock: a change of the system's date must not move a deadline.
long long NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The pointers lead into the strings' own buffers, so the vector must outlive the result and stay
// unchanged. execve needs the closing null pointer.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> p;
  for (std::string& s : strings) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

// A status that is neither an exit nor a death by signal leaves the defaults, which Describe()
// words as "not ended".
PtyExit FromStatus(int status) {
  PtyExit e;
  if (WIFEXITED(status)) {
    e.exited = true;
    e.code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    e.signal = WTERMSIG(status);
  }
  return e;
}

}  // namespace

std::string Describe(const PtyExit& exit) {
  std::ostringstream s;
  // Tested first: finish() also records the SIGKILL it sent, so a timed-out run would otherwise
  // read as an ordinary death by signal.
  if (exit.timed_out) s << "timed out and killed";
  else if (exit.exited) s << "exit code " << exit.code;
  else if (exit.signal != 0) s << "signal " << exit.signal << " (" << ::strsignal(exit.signal) << ")";
  else s << "not ended";
  return s.str();
}

PtySession::PtySession(PtyOptions options) : options_(std::move(options)) {
  deadline_ms_ = NowMs() + options_.timeout_ms;
  // Everything the child needs is built before the fork: after it, only
  // async-signal-safe calls.
  // A relative program path means from here, not from the child's directory.
  std::string program = options_.program;
  // With "/src" as the current directory, "build/prog" becomes "/src/build/prog". A name without a
  // slash is left as it is; execve does not search PATH for it.
  if (!program.empty() && program[0] != '/' && program.find('/') != std::string::npos) {
    char here[4096];
    if (::getcwd(here, sizeof here) != nullptr) program = std::string(here) + "/" + program;
  }
  std::vector<std::string> argv_s{program};
  argv_s.insert(argv_s.end(), options_.args.begin(), options_.args.end());
  std::vector<char*> argv = Pointers(argv_s);
  std::vector<std::string> env_s;
  std::vector<char*> envp;
  if (options_.env) {
    env_s = *options_.env;
    // envp points into env_s, so both are declared outside this block and live until the exec.
    envp = Pointers(env_s);
  }
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(options_.rows);
  ws.ws_col = static_cast<unsigned short>(options_.cols);
  const char* dir = options_.dir.empty() ? nullptr : options_.dir.c_str();

  int master = -1;
  // The size goes in with the fork, so the program finds its rows and columns already set when it
  // first asks.
  pid_t pid = ::forkpty(&master, nullptr, nullptr, &ws);
  if (pid < 0) {
    error_ = std::string("forkpty: ") + std::strerror(errno);
    return;
  }
  if (pid == 0) {
    if (dir != nullptr && ::chdir(dir) != 0) {
      static const char msg[] = "pty_run: chdir failed\n";
      ssize_t ignored = ::write(STDERR_FILENO, msg, sizeof msg - 1);
      (void)ignored;
      ::_exit(127);
    }
    ::execve(argv[0], argv.data(), options_.env ? envp.data() : environ);
    // Reached when execve has returned, which it does on failure alone. The child's stderr is the
    // terminal, so this message turns up in output(), with exit code 127.
    static const char msg[] = "pty_run: exec failed\n";
    ssize_t ignored = ::write(STDERR_FILENO, msg, sizeof msg - 1);
    (void)ignored;
    ::_exit(127);
  }
  // Set in the parent after a successful fork; until then pid_ is -1 and started() is false. A
  // failed exec still counts as started.
  pid_ = pid;
  master_ = master;
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
}

PtySession::~PtySession() {
  // Once exit_ is set the child has been collected and the system may give its pid to another
  // process, so it must not be signalled again.
  if (pid_ > 0 && !exit_) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (master_ >= 0) ::close(master_);
}

// Never negative: poll takes a negative time as no limit at all.
int PtySession::remainingMs() const {
  long long left = deadline_ms_ - NowMs();
  return left < 0 ? 0 : static_cast<int>(left);
}

void PtySession::send(std::string_view bytes) {
  // The terminal may take part of the bytes at a time, so the rest is offered again. An error
  // other than an interruption drops what is left without a report.
  while (!bytes.empty()) {
    ssize_t n = ::write(master_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void PtySession::signal(int sig) {
  if (pid_ > 0 && !exit_) ::kill(pid_, sig);
}

void PtySession::hangUp() {
  if (master_ >= 0) ::close(master_);
  master_ = -1;
  // Marks the output as finished, so that waits give up at once and finish() goes straight to
  // collecting the child.
  output_ended_ = true;
}

void PtySession::resize(int rows, int cols) {
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  if (master_ >= 0) ::ioctl(master_, TIOCSWINSZ, &ws);
}

std::optional<termios> PtySession::settings() const {
  termios t{};
  if (master_ < 0 || ::tcgetattr(master_, &t) != 0) return std::nullopt;
  return t;
}

int PtySession::readSome(int ms) {
  if (output_ended_ || master_ < 0) return -1;
  pollfd p{master_, POLLIN, 0};
  int n = ::poll(&p, 1, ms);
  // A timeout and a failed or interrupted poll both count as nothing read; the callers' own time
  // limits end the loop.
  if (n <= 0) return 0;
  char buffer[4096];
  ssize_t got = ::read(master_, buffer, sizeof buffer);
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return 0;
  // EIO: every slave descriptor is closed, the program has gone.
  if (got <= 0) {
    output_ended_ = true;
    return -1;
  }
  output_.append(buffer, static_cast<std::size_t>(got));
  return static_cast<int>(got);
}

// Tests the condition before the time, so one that already holds succeeds even with ms at 0. When
// the output ends, the loop comes round once more and the last bytes are still judged.
bool PtySession::waitFor(const std::function<bool(const std::string&)>& ready, int ms) {
  long long until = NowMs() + ms;
  if (until > deadline_ms_) until = deadline_ms_;
  for (;;) {
    if (ready(output_)) return true;
    long long left = until - NowMs();
    if (left <= 0 || output_ended_) return false;
    // Slices of at most 100 ms, because a condition such as waitForRawInput()'s can become true
    // without any output to wake the poll.
    readSome(static_cast<int>(left < 100 ? left : 100));
  }
}

bool PtySession::waitForText(std::string_view utf8, int ms) {
  return waitFor(
      [&](const std::string&) {
        // Renders the whole output anew at each check, so the text is sought as it stands on the
        // screen now. Text that runs over a row's end is not found.
        VtermScreen screen = render();
        for (int r = 1; r <= screen.rows(); ++r)
          if (screen.row(r).find(utf8) != std::string::npos) return true;
        return false;
      },
      ms);
}

bool PtySession::waitForRawInput(int ms) {
  return waitFor(
      [this](const std::string&) {
        std::optional<termios> t = settings();
        return t && (t->c_lflag & ICANON) == 0;
      },
      ms);
}

// True once exit_ is set, false while the child still runs. If waitpid fails for another reason
// than an interruption there is no status to be had, and exit_ gets the defaults so that finish()
// has something to return.
bool PtySession::reap(bool block_until_deadline) {
  for (;;) {
    int status = 0;
    pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      exit_ = FromStatus(status);
      return true;
    }
    if (r < 0 && errno != EINTR) {
      exit_ = PtyExit{};
      return true;
    }
    if (!block_until_deadline || remainingMs() == 0) return false;
    ::usleep(10000);
  }
}

// Reads before it reaps: a program blocked on a full terminal would never reach its end if nobody
// took its output. If the deadline comes first, the child is killed and then waited for without a
// limit.
PtyExit PtySession::finish() {
  if (exit_) return *exit_;
  if (pid_ <= 0) return PtyExit{};
  while (!output_ended_ && remainingMs() > 0) readSome(remainingMs() < 100 ? remainingMs() : 100);
  if (!reap(true)) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    exit_ = FromStatus(status);
    exit_->timed_out = true;
  }
  // Whatever was still in the terminal once the program ended.
  while (readSome(50) > 0) {
  }
  return *exit_;
}

VtermScreen PtySession::render() const {
  VtermScreen screen(options_.rows, options_.cols);
  screen.feed(output_);
  return screen;
}

std::vector<std::string> TerminalEnvironment() {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string v = *e;
    // rfind with position 0 looks at the start alone, so this is a test for a prefix.
    if (v.rfind("VORLA_", 0) != 0 && v.rfind("LD_PRELOAD=", 0) != 0 && v.rfind("NO_COLOR=", 0) != 0 &&
        v.rfind("TERM=", 0) != 0)
      env.push_back(v);
  }
  env.push_back("TERM=xterm");
  return env;
}

PtyResult RunInPty(const PtyOptions& options) {
  PtySession session(options);
  if (!session.started())
    return PtyResult{PtyExit{}, "", VtermScreen(options.rows, options.cols), session.error()};
  for (const PtyInput& in : options.input) {
    // The condition never holds, so this is a pause that keeps reading meanwhile; a plain sleep
    // could leave the program stuck on its output. It ends early if the output ends.
    session.waitFor([](const std::string&) { return false; }, in.delay_ms);
    session.send(in.bytes);
  }
  PtyExit exit = session.finish();
  return PtyResult{exit, session.output(), session.render(), ""};
}

}  // namespace vtest
