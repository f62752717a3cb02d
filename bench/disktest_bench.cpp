// Runs the program's five disk tests in a directory (a temporary one in
// the build's file system, or the one given) and, in the same process run,
// a bare loop of the same system calls on five threads; for the cached
// mode and the device mode (--sync), prints each phase's time in
// microseconds per record, ours and bare, and their ratio, and for the
// device mode also our records' median and 99th percentile from the
// histograms its workers fill. The program's
// own times come from its stamps (nanoseconds of the same readings as its
// milliseconds). A figure-printing program, not a test.
//
//   disktest_bench [dir [cached_rounds [sync_rounds]]]
#include <fcntl.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "disktest/disktest.h"
#include "disktest/latency.h"
#include "disktest/tdata.h"
#include "disktest/test_setup.h"
#include "os/posix_backend.h"
#include "report/report.h"

namespace {

struct Shape {
  const char* file;
  std::size_t size, count;
};
constexpr Shape kShapes[5] = {{"VORLA001.TMP", 1, 3000},
                              {"VORLA002.TMP", 10, 2000},
                              {"VORLA003.TMP", 100, 1000},
                              {"VORLA004.TMP", 1000, 300},
                              {"VORLA005.TMP", 10000, 100}};

// Nanoseconds of one phase pair: write, read; in the device mode also our
// records' median and 99th percentile of each.
struct Phases {
  double write = 0, read = 0;
  double p50[2] = {}, p99[2] = {};
};

// The real services with the screen thrown away: the same one call of the
// table per service as the program makes.
class Quiet : public os::PosixBackend {
 public:
  std::uint16_t DosWrite(os::FileHandle h, const void* b, std::uint16_t n, std::uint16_t* a) override {
    if (h != os::kStdout) return os::PosixBackend::DosWrite(h, b, n, a);
    *a = n;
    return os::kNoError;
  }
};

// One run of the program's disk tests.
void Ours(bool sync, Phases out[5]) {
  Quiet quiet;
  os::Backend* previous = os::InstallBackend(&quiet);
  unsigned char fs[18];
  os::DosQFSInfo(3, 1, fs, sizeof fs);  // drive C accepted, as the run does first
  os::Selector global = 0, local = 0;
  os::DosGetInfoSeg(&global, &local);
  report::ResetReport();
  disktest::ResetTests();
  disktest::device_mode = sync;
  disktest::RunDiskTests(os::InfoSegmentOf(global));
  disktest::device_mode = false;
  os::InstallBackend(previous);
  if (disktest::AnyTestFailed()) {
    std::fprintf(stderr, "a disk test failed\n");
    std::exit(1);
  }
  for (int i = 0; i < 5; ++i) {
    const disktest::TDATA& d = disktest::test_data[i];
    out[i] = {static_cast<double>(d.t1_ns - d.t0_ns), static_cast<double>(d.t3_ns - d.t2_ns)};
    if (!sync) continue;
    for (int p = 0; p < 2; ++p) {
      const disktest::LatencyHistogram& h = disktest::PhaseLatency(i, p == 1);
      out[i].p50[p] = static_cast<double>(h.Percentile(0.5));
      out[i].p99[p] = static_cast<double>(h.Percentile(0.99));
    }
  }
}

double Now() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) * 1e9 + static_cast<double>(ts.tv_nsec);
}

void Check(bool ok, const char* what) {
  if (!ok) {
    std::perror(what);
    std::exit(1);
  }
}

// The same system calls with nothing else: the create with its lock and
// its size, one call per record, the close; the read open with its lock,
// one call per record, the close and the deletion. In the device mode the
// writes are synchronous and the file is flushed and dropped from the
// cache between the phases, outside both.
void Bare(const Shape& s, bool sync, Phases& out) {
  std::vector<char> rec(s.size, 0);
  int dsync = sync ? O_DSYNC : 0;
  double t0 = Now();
  int fd = ::open(s.file, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | dsync, 0666);
  Check(fd >= 0, "open");
  Check(::flock(fd, LOCK_EX | LOCK_NB) == 0, "flock");
  Check(::fallocate(fd, 0, 0, static_cast<off_t>(s.size * s.count)) == 0, "fallocate");
  for (std::size_t i = 0; i < s.count; ++i)
    Check(::write(fd, rec.data(), s.size) == ssize_t(s.size), "write");
  ::close(fd);
  double t1 = Now();
  if (sync) {
    fd = ::open(s.file, O_RDONLY | O_CLOEXEC | dsync);
    Check(fd >= 0 && ::fdatasync(fd) == 0 && ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0, "drop");
    ::close(fd);
  }
  double t2 = Now();
  fd = ::open(s.file, O_RDONLY | O_CLOEXEC | dsync);
  Check(fd >= 0, "open");
  Check(::flock(fd, LOCK_SH | LOCK_NB) == 0, "flock");
  for (std::size_t i = 0; i < s.count; ++i) Check(::read(fd, rec.data(), s.size) == ssize_t(s.size), "read");
  ::close(fd);
  ::unlink(s.file);
  double t3 = Now();
  out = {t1 - t0, t3 - t2};
}

void BareRun(bool sync, Phases out[5]) {
  std::vector<std::thread> threads;
  for (int i = 0; i < 5; ++i) threads.emplace_back(Bare, std::cref(kShapes[i]), sync, std::ref(out[i]));
  for (auto& t : threads) t.join();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void Mode(bool sync, int rounds) {
  std::vector<double> ours[5][2], bare[5][2], ratio[5][2], p50[5][2], p99[5][2];
  for (int r = -1; r < rounds; ++r) {  // one round to warm up
    Phases o[5], b[5];
    // Alternate the order so that neither side always runs on a warmer cache.
    if (r % 2) BareRun(sync, b);
    Ours(sync, o);
    if (r % 2 == 0) BareRun(sync, b);
    if (r < 0) continue;
    for (int i = 0; i < 5; ++i) {
      double od[2] = {o[i].write, o[i].read}, bd[2] = {b[i].write, b[i].read};
      for (int p = 0; p < 2; ++p) {
        ours[i][p].push_back(od[p] / 1000.0 / static_cast<double>(kShapes[i].count));
        bare[i][p].push_back(bd[p] / 1000.0 / static_cast<double>(kShapes[i].count));
        ratio[i][p].push_back(od[p] / bd[p]);
        p50[i][p].push_back(o[i].p50[p] / 1000.0);
        p99[i][p].push_back(o[i].p99[p] / 1000.0);
      }
    }
  }
  std::printf("\n%s, %d rounds; medians; us per record; ratio: median of the rounds' ours / bare\n",
              sync ? "device mode (--sync)" : "cached mode", rounds);
  std::printf(
      "test  rec size  records |  write: ours us  bare us  ratio |   read: ours us  bare us  ratio\n");
  for (int i = 0; i < 5; ++i) {
    std::printf("%4d  %8zu  %7zu |", i + 1, kShapes[i].size, kShapes[i].count);
    for (int p = 0; p < 2; ++p)
      std::printf("  %14.3f  %7.3f  %5.3f %s", Median(ours[i][p]), Median(bare[i][p]), Median(ratio[i][p]),
                  p == 0 ? "|" : "\n");
  }
  if (!sync) return;
  // The records' own times, from the histograms the device mode fills.
  std::printf("our record times, us (medians of the rounds)\n");
  std::printf("test  rec size  records |  write: p50       p99 |   read: p50       p99\n");
  for (int i = 0; i < 5; ++i)
    std::printf("%4d  %8zu  %7zu |  %12.1f  %8.1f |  %11.1f  %8.1f\n", i + 1, kShapes[i].size,
                kShapes[i].count, Median(p50[i][0]), Median(p99[i][0]), Median(p50[i][1]), Median(p99[i][1]));
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir;
  if (argc > 1) {
    dir = argv[1];
  } else {
    // The build's own file system, not /tmp (which may be memory).
    std::string tmpl = "vorla-bench-XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    Check(::mkdtemp(name.data()) != nullptr, "mkdtemp");
    dir = name.data();
  }
  Check(::chdir(dir.c_str()) == 0, "chdir");
  int cached = argc > 2 ? std::atoi(argv[2]) : 101;
  int sync = argc > 3 ? std::atoi(argv[3]) : 5;
  std::printf("in %s, %u processors online\n", dir.c_str(), std::thread::hardware_concurrency());
  Mode(false, cached);
  if (sync > 0) Mode(true, sync);
  if (argc <= 1) {
    Check(::chdir("..") == 0, "chdir");
    ::rmdir(dir.c_str());
  }
  return 0;
}
