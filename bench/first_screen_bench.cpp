// The first screen on a real pseudo-terminal against a small C program
// (frame_painter, beside this one) that writes the same bytes, and the
// whole run's cost and its cached phases against a bare loop (bare_loop
// --round, beside this one), all in one interleaved series: each round
// runs every side once, in the reverse order every other round.
//
// First screen: from the fork that starts the program (the same fork and
// exec for both sides) to the moment the reader on the master side holds
// the frame's last byte. The frame is what the program writes until it
// waits for its first key, taken once before the rounds (read until the
// terminal has been quiet for a while); its last bytes end every round's
// read, and the painter is given the whole of it.
//
// Whole run: from the fork to the program's exit, its keys (Enter, Esc)
// typed once the terminal is in its raw mode, the screen read as it goes,
// a --json record kept; the record's phase times are set against a bare
// round's, as bare_loop does with its screen a pipe.
//
// A figure-printing program, not a test; run it also under `taskset`.
//
//   first_screen_bench [--baseline=other]... vorla [rounds]
//       rounds: interleaved rounds (300) in a new directory here;
//       other: another build of the program (an earlier one, another
//       link) run in the same rounds, its figures beside ours.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "series.h"

extern char** environ;

using bench::LoadAverage;
using bench::Median;

namespace {

constexpr int kTests = 5;
constexpr int kFigures = 2 * kTests + 1;  // write and read of each test, then the five-test wall
constexpr std::size_t kRecords[kTests] = {3000, 2000, 1000, 300, 100};
constexpr std::size_t kTail = 24;  // the frame's last bytes, which end each round's read

[[noreturn]] void Die(const std::string& what) {
  std::fprintf(stderr, "first_screen_bench: %s: %s\n", what.c_str(), std::strerror(errno));
  std::exit(1);
}

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "first_screen_bench: %s\n", what.c_str());
  std::exit(1);
}

void Check(bool ok, const std::string& what) {
  if (!ok) Die(what);
}

std::int64_t Now() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> p;
  for (std::string& s : strings) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

// Ours, less what would change the screen or the program: a plain xterm.
std::vector<std::string> Environment() {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string v = *e;
    if (v.rfind("VORLA_", 0) != 0 && v.rfind("NO_COLOR=", 0) != 0 && v.rfind("TERM=", 0) != 0 &&
        v.rfind("LD_PRELOAD=", 0) != 0)
      env.push_back(v);
  }
  env.push_back("TERM=xterm");
  return env;
}

// A program started on a new 80 x 25 pseudo-terminal of its own.
struct Child {
  pid_t pid = -1;
  int master = -1;
  std::int64_t started = 0;  // just before the fork
};

// Everything is made before the fork; the child only makes the terminal
// its own and execs. `frame`, when not -1, becomes its descriptor 3.
Child Start(const std::vector<std::string>& args, const std::string& dir, int frame) {
  int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  Check(master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0, "posix_openpt");
  char slave[128];
  Check(::ptsname_r(master, slave, sizeof slave) == 0, "ptsname_r");
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  Check(::ioctl(master, TIOCSWINSZ, &ws) == 0, "TIOCSWINSZ");
  std::vector<std::string> argv_s = args;
  std::vector<char*> argv = Pointers(argv_s);
  static std::vector<std::string> env_s = Environment();
  static std::vector<char*> envp = Pointers(env_s);
  Child c;
  c.master = master;
  c.started = Now();
  c.pid = ::fork();
  Check(c.pid >= 0, "fork");
  if (c.pid == 0) {
    // Opened by a session leader with no terminal: it becomes the controlling one.
    int fd = ::setsid() < 0 ? -1 : ::open(slave, O_RDWR);
    if (fd < 0 || ::dup2(fd, 0) < 0 || ::dup2(fd, 1) < 0 || ::dup2(fd, 2) < 0) ::_exit(126);
    if (fd > 2) ::close(fd);
    // (dup2 onto itself would leave it to be closed by the exec)
    if (frame >= 0 && (frame == 3 ? ::fcntl(3, F_SETFD, 0) : ::dup2(frame, 3)) < 0) ::_exit(126);
    if (frame >= 0 && ::lseek(3, 0, SEEK_SET) != 0) ::_exit(126);
    // The frame is the master side's bytes, line ends already made CR LF:
    // the painter's go out as they are, so that both sides' bytes are the same.
    if (frame >= 0) {
      termios t{};
      if (::tcgetattr(0, &t) != 0) ::_exit(126);
      t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
      if (::tcsetattr(0, TCSANOW, &t) != 0) ::_exit(126);
    }
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  return c;
}

// Reads the master side into `out`: false once the terminal has no
// writer left (or nothing came within `ms`, when that is not -1).
bool ReadSome(int master, std::string& out, int ms = -1) {
  if (ms >= 0) {
    pollfd p{master, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0) return false;
  }
  char chunk[16384];
  for (;;) {
    ssize_t n = ::read(master, chunk, sizeof chunk);
    if (n > 0) {
      out.append(chunk, static_cast<std::size_t>(n));
      return true;
    }
    if (n < 0 && errno == EINTR) continue;
    return false;  // EIO: every slave descriptor has been closed
  }
}

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

int Reap(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) Die("waitpid");
  return status;
}

void Stop(Child& c) {
  ::kill(c.pid, SIGKILL);
  Reap(c.pid);
  ::close(c.master);
}

struct Side {
  std::string program;
  std::vector<double> first_ms, whole_ms;
  std::vector<double> phases[kFigures];  // the rounds' ours / bare
  std::vector<double> first_ratio;       // the rounds' first screen / painter's
};

struct Bench {
  std::string dir, painter, bare;
  std::string frame, tail;
  int frame_fd = -1;

  void Clean() const {
    ::unlink((dir + "/VORLA.LOG").c_str());
    ::unlink((dir + "/bench-record.json").c_str());
  }

  // What the program writes until it waits for a key.
  std::string Capture(const std::string& program) {
    Child c = Start({program}, dir, -1);
    std::string out;
    while (ReadSome(c.master, out, 500)) {
    }
    Stop(c);
    Clean();
    return out;
  }

  // ns from the fork to the frame's last byte on the master side.
  double FirstScreen(const std::string& program, bool painted) {
    Child c = painted ? Start({painter}, dir, frame_fd) : Start({program}, dir, -1);
    std::string out;
    out.reserve(frame.size() * 2);
    while (!EndsWith(out, tail))
      if (!ReadSome(c.master, out)) Fail((painted ? painter : program) + " ended before its first screen");
    double ns = static_cast<double>(Now() - c.started);
    Stop(c);
    Clean();
    // The time fields may be a digit shorter or longer than in the frame taken.
    std::size_t slack = painted ? 0 : 8;
    if (out.size() + slack < frame.size() || out.size() > frame.size() + slack)
      Fail((painted ? painter : program) + ": a first screen of " + std::to_string(out.size()) +
           " bytes, not about " + std::to_string(frame.size()));
    return ns;
  }

  // ns from the fork to the exit of a whole run, and the record's times.
  double WholeRun(const std::string& program, std::vector<double>& figures) {
    std::string record = dir + "/bench-record.json";
    Clean();
    Child c = Start({program, "--json", record}, dir, -1);
    std::string out;
    while (!EndsWith(out, tail))
      if (!ReadSome(c.master, out)) Fail(program + " ended before its first screen");
    // Typed once the keys are read one at a time, as a user's would be.
    for (termios t{}; ::tcgetattr(c.master, &t) == 0 && (t.c_lflag & ICANON) != 0;) ::usleep(20);
    Check(::write(c.master, "\r\033", 2) == 2, "write keys");
    while (ReadSome(c.master, out)) {
    }
    int status = Reap(c.pid);
    double ns = static_cast<double>(Now() - c.started);
    ::close(c.master);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
      Fail(program + ": the whole run ended with status " + std::to_string(status));
    std::ifstream in(record);
    std::string line;
    std::getline(in, line);
    nlohmann::json r = nlohmann::json::parse(line, nullptr, false);
    if (r.is_discarded() || r["status"] != "complete") Fail(program + ": the run was not complete: " + line);
    figures.clear();
    for (const auto& t : r["tests"]) {
      figures.push_back(t["write_ns"].get<double>());
      figures.push_back(t["read_ns"].get<double>());
    }
    figures.push_back(r["disk"]["time_ns"].get<double>());
    Clean();
    return ns;
  }

  // One bare round in a process of its own, its times read from a pipe.
  std::vector<double> Bare() const {
    int out[2];
    Check(::pipe2(out, O_CLOEXEC) == 0, "pipe");
    pid_t pid = ::fork();
    Check(pid >= 0, "fork");
    if (pid == 0) {
      if (::dup2(out[1], 1) < 0 || ::chdir(dir.c_str()) != 0) ::_exit(126);
      ::execl(bare.c_str(), bare.c_str(), "--round", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    std::string text;
    char chunk[4096];
    for (ssize_t n; (n = ::read(out[0], chunk, sizeof chunk)) != 0;) {
      if (n < 0 && errno == EINTR) continue;
      Check(n > 0, "read the bare round");
      text.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    int status = Reap(pid);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) Fail("the bare round failed");
    std::istringstream in(text);
    std::vector<double> f(kFigures);
    for (double& x : f)
      if (!(in >> x)) Fail("the bare round's figures");
    return f;
  }
};

std::string Beside(const char* name) {
  char path[4096];
  ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  Check(n > 0, "readlink /proc/self/exe");
  std::string self(path, static_cast<std::size_t>(n));
  return self.substr(0, self.rfind('/') + 1) + name;
}

std::string Real(const char* path) {
  char real[4096];
  Check(::realpath(path, real) != nullptr, path);
  return real;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<Side> sides(1);
  int rounds = 300;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--baseline=", 11) == 0) {
      sides.emplace_back();
      sides.back().program = Real(argv[i] + 11);
    } else if (sides[0].program.empty()) {
      sides[0].program = Real(argv[i]);
    } else {
      rounds = std::atoi(argv[i]);
    }
  }
  if (sides[0].program.empty() || rounds < 1) {
    std::fprintf(stderr, "usage: first_screen_bench [--baseline=other]... vorla [rounds]\n");
    return 2;
  }

  Bench b;
  b.painter = Beside("frame_painter");
  b.bare = Beside("bare_loop");
  // The build's own file system, not /tmp (which may be memory).
  char name[] = "vorla-first-screen-XXXXXX";
  Check(::mkdtemp(name) != nullptr, "mkdtemp");
  b.dir = Real(name);

  b.frame = b.Capture(sides[0].program);
  if (b.frame.size() < kTail) Fail("no first screen came");
  b.tail = b.frame.substr(b.frame.size() - kTail);
  if (b.frame.find(b.tail) != b.frame.size() - kTail) Fail("the frame's last bytes come earlier too");
  for (const Side& s : sides)
    if (!EndsWith(b.Capture(s.program), b.tail)) Fail(s.program + " draws another first screen");
  b.frame_fd = ::memfd_create("frame", MFD_CLOEXEC);
  Check(b.frame_fd >= 0 &&
            ::write(b.frame_fd, b.frame.data(), b.frame.size()) == static_cast<ssize_t>(b.frame.size()),
        "memfd");

  cpu_set_t cpus;
  int cores = ::sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 0;
  std::string load_before = LoadAverage();
  std::vector<double> painted;
  // One round: the painter, then each side's first screen and whole run,
  // and the bare round; every other round the other way round.
  int jobs = 2 + 2 * static_cast<int>(sides.size());
  for (int r = -2; r < rounds; ++r) {  // two rounds to warm up
    double paint = 0;
    std::vector<double> bare, first(sides.size()), whole(sides.size());
    std::vector<std::vector<double>> figures(sides.size());
    for (int k = 0; k < jobs; ++k) {
      int j = r % 2 ? jobs - 1 - k : k;
      if (j == 0) {
        paint = b.FirstScreen("", true);
      } else if (j == 1) {
        bare = b.Bare();
      } else {
        std::size_t s = static_cast<std::size_t>(j - 2) / 2;
        if (j % 2 == 0) first[s] = b.FirstScreen(sides[s].program, false);
        else whole[s] = b.WholeRun(sides[s].program, figures[s]);
      }
    }
    if (r < 0) continue;
    painted.push_back(paint / 1e6);
    for (std::size_t s = 0; s < sides.size(); ++s) {
      sides[s].first_ms.push_back(first[s] / 1e6);
      sides[s].first_ratio.push_back(first[s] / paint);
      sides[s].whole_ms.push_back(whole[s] / 1e6);
      for (int i = 0; i < kFigures; ++i) sides[s].phases[i].push_back(figures[s][i] / bare[i]);
    }
  }
  ::rmdir(b.dir.c_str());

  std::printf("first screen on a pseudo-terminal (80 x 25, TERM=xterm): from the fork to the frame's last\n");
  std::printf("byte read on the master side (%zu bytes); whole run: fork to exit, keys Enter and Esc\n",
              b.frame.size());
  std::printf("%d interleaved rounds on %d processors (load average %s before, %s after)\n", rounds, cores,
              load_before.c_str(), LoadAverage().c_str());
  double paint_ms = Median(painted);
  std::printf("\n%-44s  first screen ms  / painter  whole run ms\n", "");
  std::printf("%-44.44s  %15.3f  %9s\n", b.painter.c_str(), paint_ms, "1");
  for (const Side& s : sides)
    std::printf("%-44.44s  %15.3f  %9.3f  %12.3f\n",
                s.program.size() > 44 ? s.program.substr(s.program.size() - 44).c_str() : s.program.c_str(),
                Median(s.first_ms), Median(s.first_ms) / paint_ms, Median(s.whole_ms));
  std::printf("(/ painter: the ratio of the medians; the median of the rounds' ratios:");
  for (const Side& s : sides) std::printf(" %.3f", Median(s.first_ratio));
  std::printf(")\n");
  for (std::size_t s = 1; s < sides.size(); ++s)
    std::printf("ours / %s: first screen %.3f, whole run %.3f\n", sides[s].program.c_str(),
                Median(sides[0].first_ms) / Median(sides[s].first_ms),
                Median(sides[0].whole_ms) / Median(sides[s].whole_ms));

  std::printf("\ncached phases against a bare loop: the median of the rounds' program / bare%s\n",
              sides.size() > 1 ? " (ours, then each baseline)" : "");
  std::printf("test  records |  write  |  read\n");
  for (int t = 0; t < kTests; ++t) {
    std::printf("%4d  %7zu |", t + 1, kRecords[t]);
    for (int p = 0; p < 2; ++p) {
      for (const Side& s : sides) std::printf("  %5.3f", Median(s.phases[2 * t + p]));
      std::printf(p == 0 ? "  |" : "\n");
    }
  }
  std::printf("five-test wall:");
  for (const Side& s : sides) std::printf(" %.3f", Median(s.phases[kFigures - 1]));
  std::printf("\n");
  return 0;
}
