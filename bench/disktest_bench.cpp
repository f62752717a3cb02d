// Runs the five disk tests in a temporary directory (or the directory given
// as the argument) and, in the same run, a bare loop of the same system
// calls on five threads; prints each test's times and the ratio of ours to
// the bare loop. A figure-printing program, not a test.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "control/data.h"
#include "disktest/disktest.h"
#include "disktest/tdata.h"
#include "os/posix_backend.h"
#include "report/report.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Shape {
  const char* file;
  std::size_t size, count;
};
constexpr Shape kShapes[5] = {{"VORLA001.TMP", 1, 3000},
                              {"VORLA002.TMP", 10, 2000},
                              {"VORLA003.TMP", 100, 1000},
                              {"VORLA004.TMP", 1000, 300},
                              {"VORLA005.TMP", 10000, 100}};

// Microseconds of one phase pair: write, read.
struct Phases {
  double write = 0, read = 0;
};

double Micros(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::micro>(b - a).count();
}

// The real services, the screen thrown away, and each worker's four clock
// reads also kept in microseconds (the program's own are milliseconds).
class Timed : public os::ForwardingBackend {
 public:
  Phases phases[5];

  Timed() : os::ForwardingBackend(posix_) {}
  os::USHORT DosWrite(os::HFILE h, const void* b, os::USHORT n, os::USHORT* a) override {
    if (h != os::STDOUT) return posix_.DosWrite(h, b, n, a);
    *a = n;
    return os::NO_ERROR;
  }
  os::USHORT DosOpen(const char* name, os::HFILE* h, os::USHORT* action, os::ULONG size, os::USHORT attr,
                     os::USHORT flags, os::USHORT mode) override {
    test_ = name[9] - '1';
    return posix_.DosOpen(name, h, action, size, attr, flags, mode);
  }
  os::ULONG msecs() override {
    if (std::this_thread::get_id() == main_) return posix_.msecs();
    stamps_[reads_++] = Clock::now();
    if (reads_ == 4) phases[test_] = {Micros(stamps_[0], stamps_[1]), Micros(stamps_[2], stamps_[3])};
    return posix_.msecs();
  }

 private:
  os::PosixBackend posix_;
  std::thread::id main_ = std::this_thread::get_id();
  static thread_local Clock::time_point stamps_[4];
  static thread_local int reads_;
  static thread_local int test_;
};
thread_local Clock::time_point Timed::stamps_[4];
thread_local int Timed::reads_ = 0;
thread_local int Timed::test_ = 0;

// One run of the program's disk tests; their times in microseconds, and
// the program's own figures in milliseconds.
void Ours(Phases out[5], os::ULONG ms[5][2]) {
  Timed timed;
  os::Backend* previous = os::InstallBackend(&timed);
  unsigned char fs[18];
  os::DosQFSInfo(3, 1, fs, sizeof fs);  // drive C accepted, as the run does first
  control::DATINI();
  os::DosGetInfoSeg(&control::GDTSEG, &control::LDTSEG);
  control::GINFO = os::MAKEPGINFOSEG(control::GDTSEG);
  report::LOGINI();
  disktest::TSTINI();
  disktest::DSKTST();
  os::InstallBackend(previous);
  if (disktest::TSTBAD()) {
    std::fprintf(stderr, "a disk test failed\n");
    std::exit(1);
  }
  for (int i = 0; i < 5; ++i) {
    out[i] = timed.phases[i];
    const disktest::TDATA& d = disktest::TDATAS[i];
    ms[i][0] = d.T1 - d.T0;
    ms[i][1] = d.T3 - d.T2;
  }
}

void Check(bool ok, const char* what) {
  if (!ok) {
    std::perror(what);
    std::exit(1);
  }
}

// The same system calls with nothing else.
void Bare(const Shape& s, Phases& out) {
  std::vector<char> rec(s.size, 0);
  auto t0 = Clock::now();
  int fd = ::open(s.file, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  Check(fd >= 0, "open");
  Check(::fallocate(fd, 0, 0, static_cast<off_t>(s.size * s.count)) == 0, "fallocate");
  for (std::size_t i = 0; i < s.count; ++i) Check(::write(fd, rec.data(), s.size) == ssize_t(s.size), "write");
  ::close(fd);
  auto t1 = Clock::now();
  auto t2 = Clock::now();
  fd = ::open(s.file, O_RDONLY | O_CLOEXEC);
  Check(fd >= 0, "open");
  for (std::size_t i = 0; i < s.count; ++i) Check(::read(fd, rec.data(), s.size) == ssize_t(s.size), "read");
  ::close(fd);
  ::unlink(s.file);
  auto t3 = Clock::now();
  out = {Micros(t0, t1), Micros(t2, t3)};
}

void BareRun(Phases out[5]) {
  std::vector<std::thread> threads;
  for (int i = 0; i < 5; ++i) threads.emplace_back(Bare, std::cref(kShapes[i]), std::ref(out[i]));
  for (auto& t : threads) t.join();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir;
  if (argc > 1) {
    dir = argv[1];
  } else {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/vorla-bench-XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    Check(::mkdtemp(name.data()) != nullptr, "mkdtemp");
    dir = name.data();
  }
  Check(::chdir(dir.c_str()) == 0, "chdir");
  int rounds = argc > 2 ? std::atoi(argv[2]) : 101;

  std::vector<double> ours[5][2], bare[5][2], ratio[5][2];
  std::vector<os::ULONG> ms[5][2];
  for (int r = -3; r < rounds; ++r) {  // three rounds to warm up
    Phases o[5], b[5];
    os::ULONG m[5][2];
    // Alternate the order so that neither side always runs on a warmer cache.
    if (r % 2) BareRun(b);
    Ours(o, m);
    if (r % 2 == 0) BareRun(b);
    if (r < 0) continue;
    for (int i = 0; i < 5; ++i) {
      ratio[i][0].push_back(o[i].write / b[i].write);
      ratio[i][1].push_back(o[i].read / b[i].read);
      ours[i][0].push_back(o[i].write);
      ours[i][1].push_back(o[i].read);
      bare[i][0].push_back(b[i].write);
      bare[i][1].push_back(b[i].read);
      ms[i][0].push_back(m[i][0]);
      ms[i][1].push_back(m[i][1]);
    }
  }
  std::printf("%d rounds in %s; medians; ms as the program shows them; ratio: median of\n"
              "the rounds' ratios of ours to bare\n\n",
              rounds, dir.c_str());
  std::printf("test  rec size  records |  write: ms  ours us  bare us  ratio |   read: ms  ours us  bare us  ratio\n");
  for (int i = 0; i < 5; ++i) {
    std::printf("%4d  %8zu  %7zu |", i + 1, kShapes[i].size, kShapes[i].count);
    for (int p = 0; p < 2; ++p) {
      std::vector<double> msd(ms[i][p].begin(), ms[i][p].end());
      std::printf("  %9.0f  %7.0f  %7.0f  %5.3f %s", Median(msd), Median(ours[i][p]), Median(bare[i][p]),
                  Median(ratio[i][p]), p == 0 ? "|" : "\n");
    }
  }
  if (argc <= 1) ::rmdir(dir.c_str());
  return 0;
}
