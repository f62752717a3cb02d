// The cached mode against a bare loop of the same calls, from outside:
// each round runs the built program once (its keys piped in, its screen a
// pipe this program reads while the run goes on, its times taken from its
// --json record) and, in the other order every other round, a bare round
// in a process of its own: five threads making the same system calls the
// workers make between their stamps (the create with its lock, its size
// and its look at the file, one write per record, the close; the open with
// its lock, one read per record, the close and the deletion) and nothing
// else, while the main thread sleeps until they have ended, as the
// program's does. Prints per phase the medians of ours and bare (us per
// record) and the median of the rounds' ours / bare. A figure-printing
// program, not a test; run it also under `taskset -c 0,1`. The bare process
// is first brought to where the program's is when its tests start: its
// buffers zero-filled, another thread asleep, the calls' code in memory
// (made once on another file), the processor busy as long as the
// program's processor loop keeps it.
//
//   bare_loop [--screen=null] vorla [rounds [dir]]
//                                    rounds: interleaved rounds (300) in dir (a new one
//                                    here); --screen=null: the program's screen goes to
//                                    /dev/null instead, to tell its cost from the calls'.
//                                    vorla may be bare_loop itself: the method's own bias.
//   bare_loop --round                one bare round in the current directory: its
//                                    times in ns (write, read per test, then the wall)
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "series.h"

using bench::LoadAverage;
using bench::Median;

namespace {

struct Shape {
  const char* file;
  std::size_t size, count;
};
constexpr int kTests = 5;
constexpr Shape kShapes[kTests] = {{"VORLA001.TMP", 1, 3000},
                                   {"VORLA002.TMP", 10, 2000},
                                   {"VORLA003.TMP", 100, 1000},
                                   {"VORLA004.TMP", 1000, 300},
                                   {"VORLA005.TMP", 10000, 100}};
constexpr int kFigures = 2 * kTests + 1;  // write and read of each test, then the wall

[[noreturn]] void Die(const char* what) {
  std::fprintf(stderr, "bare_loop: %s: %s\n", what, std::strerror(errno));
  std::exit(1);
}

void Check(bool ok, const char* what) {
  if (!ok) Die(what);
}

std::uint64_t Now() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000u + static_cast<std::uint64_t>(ts.tv_nsec);
}

// ---- the bare round ----

struct Worker {
  int test = 0;
  int dir = -1;
  std::uint64_t write_ns = 0, read_ns = 0;
};

// Each record buffer on lines of its own, zero-filled before the round.
alignas(64) unsigned char record1[1];
alignas(64) unsigned char record2[10];
alignas(64) unsigned char record3[100];
alignas(64) unsigned char record4[1000];
alignas(64) unsigned char record5[10000];
unsigned char* const buffers[kTests] = {record1, record2, record3, record4, record5};
std::atomic<int> running{0};

void* BareTest(void* arg) {
  Worker& w = *static_cast<Worker*>(arg);
  const Shape& s = kShapes[w.test];
  unsigned char* buffer = buffers[w.test];
  std::uint64_t t0 = Now();
  int fd = ::openat(w.dir, s.file, O_RDWR | O_CLOEXEC | O_NONBLOCK | O_CREAT | O_EXCL, 0666);
  Check(fd >= 0, "create");
  Check(::flock(fd, LOCK_EX | LOCK_NB) == 0, "flock");
  Check(::fallocate(fd, 0, 0, static_cast<off_t>(s.size * s.count)) == 0, "fallocate");
  struct stat st {};
  Check(::fstat(fd, &st) == 0, "fstat");
  for (std::size_t i = 0; i < s.count; ++i)
    Check(::write(fd, buffer, s.size) == static_cast<ssize_t>(s.size), "write");
  Check(::close(fd) == 0, "close");
  std::uint64_t t1 = Now();
  std::uint64_t t2 = Now();
  fd = ::openat(w.dir, s.file, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  Check(fd >= 0, "open");
  Check(::flock(fd, LOCK_SH | LOCK_NB) == 0, "flock");
  for (std::size_t i = 0; i < s.count; ++i)
    Check(::read(fd, buffer, s.size) == static_cast<ssize_t>(s.size), "read");
  Check(::close(fd) == 0, "close");
  Check(::unlinkat(w.dir, s.file, 0) == 0, "unlink");
  std::uint64_t t3 = Now();
  w.write_ns = t1 - t0;
  w.read_ns = t3 - t2;
  running.fetch_sub(1, std::memory_order_release);
  running.notify_one();
  return nullptr;
}

// The program's processor loop runs for about this long just before its
// disk tests; the bare round keeps its processor as busy first, so that
// neither side starts on a core that has just woken.
constexpr std::uint64_t kBusyNs = 1200000;

void Busy() {
  volatile std::uint64_t sink = 0;
  for (std::uint64_t end = Now() + kBusyNs; Now() < end;)
    for (int i = 0; i < 1000; ++i) sink = sink + static_cast<std::uint64_t>(i);
}

// The calls made once on a file of another name, so that their code is
// in memory, as the program's is by the time its disk tests start.
void Rehearse(int dir) {
  const char* name = "bare-rehearsal.tmp";
  int fd = ::openat(dir, name, O_RDWR | O_CLOEXEC | O_NONBLOCK | O_CREAT | O_EXCL, 0666);
  Check(fd >= 0, "create");
  struct stat st {};
  Check(::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fallocate(fd, 0, 0, 1) == 0 && ::fstat(fd, &st) == 0 &&
            ::write(fd, record1, 1) == 1 && ::close(fd) == 0,
        "rehearse the writes");
  fd = ::openat(dir, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  Check(fd >= 0 && ::flock(fd, LOCK_SH | LOCK_NB) == 0 && ::read(fd, record1, 1) == 1 && ::close(fd) == 0 &&
            ::unlinkat(dir, name, 0) == 0,
        "rehearse the reads");
}

// The program has a thread of its own asleep (for the signals) while its
// tests run.
void* Asleep(void*) {
  for (;;) ::pause();
}

// One bare round; its times go to standard output, or with `record` as a
// record of the program's would give them (the comparison run against
// itself: `bare_loop bare_loop` shows what the method alone makes of two
// equal sides).
int BareRound(const char* record = nullptr) {
  int dir = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  Check(dir >= 0, "open .");
  for (int i = 0; i < kTests; ++i) std::memset(buffers[i], 0, kShapes[i].size);
  pthread_t sleeper;
  errno = ::pthread_create(&sleeper, nullptr, Asleep, nullptr);
  Check(errno == 0, "pthread_create");
  Rehearse(dir);
  Busy();
  Worker workers[kTests];
  pthread_attr_t attr;
  ::pthread_attr_init(&attr);
  ::pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  std::uint64_t start = Now();
  running.store(kTests, std::memory_order_relaxed);
  for (int i = 0; i < kTests; ++i) {
    workers[i].test = i;
    workers[i].dir = dir;
    pthread_t thread;
    errno = ::pthread_create(&thread, &attr, BareTest, &workers[i]);
    Check(errno == 0, "pthread_create");
  }
  // Asleep until the last worker has ended.
  for (int left; (left = running.load(std::memory_order_acquire)) != 0;)
    running.wait(left, std::memory_order_acquire);
  std::uint64_t wall = Now() - start;
  if (record) {
    nlohmann::json r = {{"status", "complete"}, {"disk", {{"time_ns", wall}}}};
    for (const Worker& w : workers) r["tests"].push_back({{"write_ns", w.write_ns}, {"read_ns", w.read_ns}});
    std::ofstream(record) << r.dump() << "\n";
    return 0;
  }
  for (const Worker& w : workers)
    std::printf("%llu %llu ", static_cast<unsigned long long>(w.write_ns),
                static_cast<unsigned long long>(w.read_ns));
  std::printf("%llu\n", static_cast<unsigned long long>(wall));
  return 0;
}

// ---- the comparison ----

// Runs argv in `dir` with "Enter, Esc" as its keys and its standard output
// a pipe read to its end (or, with `null`, /dev/null); returns what it
// wrote there. `quiet`: its standard error (the program's closing line of
// figures when its screen is not a terminal) goes to /dev/null.
std::string RunPiped(const std::vector<std::string>& args, const std::string& dir, bool quiet,
                     bool null = false) {
  int keys[2], screen[2];
  Check(::pipe2(keys, O_CLOEXEC) == 0 && ::pipe2(screen, O_CLOEXEC) == 0, "pipe");
  pid_t pid = ::fork();
  Check(pid >= 0, "fork");
  if (pid == 0) {
    ::dup2(keys[0], 0);
    int sink = ::open("/dev/null", O_WRONLY);
    if (quiet) ::dup2(sink, 2);
    if (null) {
      ::dup2(sink, 1);
    } else {
      ::dup2(screen[1], 1);
    }
    if (::chdir(dir.c_str()) != 0) _exit(126);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    _exit(127);
  }
  ::close(keys[0]);
  ::close(screen[1]);
  Check(::write(keys[1], "\r\033", 2) == 2, "write keys");
  ::close(keys[1]);
  std::string out;
  char chunk[4096];
  for (ssize_t n; (n = ::read(screen[0], chunk, sizeof chunk)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    Check(n > 0, "read screen");
    out.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(screen[0]);
  int status = 0;
  Check(::waitpid(pid, &status, 0) == pid, "waitpid");
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "bare_loop: %s ended with status %d\n", args[0].c_str(), status);
    std::exit(1);
  }
  return out;
}

using Figures = std::vector<double>;  // kFigures of them, ns

Figures Ours(const std::string& vorla, const std::string& dir, bool null) {
  std::string record = dir + "/bench-record.json";
  ::unlink(record.c_str());
  ::unlink((dir + "/VORLA.LOG").c_str());
  RunPiped({vorla, "--json", record}, dir, true, null);
  std::ifstream in(record);
  std::string line;
  std::getline(in, line);
  nlohmann::json r = nlohmann::json::parse(line, nullptr, false);
  Figures f;
  if (r.is_discarded() || r["status"] != "complete") {
    std::fprintf(stderr, "bare_loop: the program's run was not complete: %s\n", line.c_str());
    std::exit(1);
  }
  for (const auto& t : r["tests"]) {
    f.push_back(t["write_ns"].get<double>());
    f.push_back(t["read_ns"].get<double>());
  }
  f.push_back(r["disk"]["time_ns"].get<double>());
  return f;
}

Figures Bare(const std::string& self, const std::string& dir) {
  std::istringstream out(RunPiped({self, "--round"}, dir, false));
  Figures f(kFigures);
  for (double& x : f) Check(static_cast<bool>(out >> x), "the bare round's figures");
  return f;
}

std::string Self() {
  char path[4096];
  ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  Check(n > 0, "readlink /proc/self/exe");
  return std::string(path, static_cast<std::size_t>(n));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--round") == 0) return BareRound();
  if (argc == 3 && std::strcmp(argv[1], "--json") == 0) return BareRound(argv[2]);
  bool null_screen = argc > 1 && std::strcmp(argv[1], "--screen=null") == 0;
  if (null_screen) {
    --argc;
    ++argv;
  }
  if (argc < 2) {
    std::fprintf(stderr, "usage: bare_loop [--screen=null] vorla [rounds [dir]]\n");
    return 2;
  }
  // Run from the test directory: the path must not depend on ours.
  char program[4096];
  Check(::realpath(argv[1], program) != nullptr, argv[1]);
  std::string vorla = program;
  int rounds = argc > 2 ? std::atoi(argv[2]) : 300;
  std::string dir;
  bool made = argc <= 3;
  if (!made) {
    dir = argv[3];
  } else {
    // The build's own file system, not /tmp (which may be memory).
    char name[] = "vorla-bare-XXXXXX";
    Check(::mkdtemp(name) != nullptr, "mkdtemp");
    char real[4096];
    Check(::realpath(name, real) != nullptr, "realpath");
    dir = real;
  }
  std::string self = Self();
  cpu_set_t cpus;
  int cores = ::sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 0;

  std::string load_before = LoadAverage();
  std::vector<double> ours[kFigures], bare[kFigures], ratio[kFigures];
  for (int r = -2; r < rounds; ++r) {  // two rounds to warm up
    Figures o, b;
    // Alternate the order so that neither side always runs on a warmer cache.
    if (r % 2) b = Bare(self, dir);
    o = Ours(vorla, dir, null_screen);
    if (r % 2 == 0) b = Bare(self, dir);
    if (r < 0) continue;
    for (int i = 0; i < kFigures; ++i) {
      double count = i < 2 * kTests ? static_cast<double>(kShapes[i / 2].count) : 1.0;
      ours[i].push_back(o[i] / 1000.0 / count);
      bare[i].push_back(b[i] / 1000.0 / count);
      ratio[i].push_back(o[i] / b[i]);
    }
  }
  if (made) {
    ::unlink((dir + "/bench-record.json").c_str());
    ::unlink((dir + "/VORLA.LOG").c_str());
    ::rmdir(dir.c_str());
  }

  std::printf("cached mode, ours (%s, its screen %s) against a bare loop, in %s\n", vorla.c_str(),
              null_screen ? "to /dev/null" : "a pipe read as it goes", dir.c_str());
  std::printf("%d interleaved rounds on %d processors (load average %s before, %s after)\n", rounds, cores,
              load_before.c_str(), LoadAverage().c_str());
  std::printf("medians; ratio: median of the rounds' ours / bare\n");
  std::printf(
      "test  rec size  records |  write: ours us  bare us  ratio |   read: ours us  bare us  ratio\n");
  for (int t = 0; t < kTests; ++t) {
    std::printf("%4d  %8zu  %7zu |", t + 1, kShapes[t].size, kShapes[t].count);
    for (int p = 0; p < 2; ++p) {
      int i = 2 * t + p;
      std::printf("  %14.3f  %7.3f  %5.3f %s", Median(ours[i]), Median(bare[i]), Median(ratio[i]),
                  p == 0 ? "|" : "\n");
    }
  }
  int w = kFigures - 1;
  std::printf("five-test wall: ours %.1f us, bare %.1f us, ratio %.3f\n", Median(ours[w]), Median(bare[w]),
              Median(ratio[w]));
  return 0;
}
