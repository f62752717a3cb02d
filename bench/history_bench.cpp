// Writes a report file of 100,000 reports and a record of as many runs (or
// the count given as the first argument; "keep" as the second leaves the
// files for a look) in a temporary directory: the reports in the report's
// layout and texts with a failed run, a cut-short run and a stray line now
// and then, the records as the program writes them, from two hosts. Then
// prints how long the history takes over each as a table, as a table with
// bars and as CSV, output thrown away, each time beside a plain read loop
// over the same file (one series, the two interleaved), their ratio, and
// the peak memory so far (the process's own: the CSV, which streams, is
// measured first). A figure-printing program, not a test.
#include <sys/resource.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/messages.h"
#include "history/history.h"
#include "os/posix_backend.h"
#include "report/record.h"
#include "report/texts.h"

namespace {

using Clock = std::chrono::steady_clock;

void Put(std::string& s, console::Text t) { s.append(t.bytes, t.count); }

std::string Field(std::string f, std::size_t width) {
  f.resize(width, ' ');
  return f;
}

std::string Six(unsigned long v) {
  std::string d = std::to_string(v % 1000000);
  return std::string(6 - d.size(), ' ') + d;
}

// Report i, as a run writes it.
void Report(std::string& s, unsigned long i) {
  const bool failed = i % 50 == 7, cut = i % 100 == 13;
  Put(s, report::MSG20A);
  s += "Date: " + std::to_string(1 + i % 12) + "/" + std::to_string(1 + i % 28) + "/" +
       std::to_string(90 + i % 10) + "   Time: " + std::to_string(i % 24) + ":0" + std::to_string(i % 10) +
       ":1" + std::to_string(i % 7) + "   Operating System: OS/2 1.30\r\n";
  if (cut && i % 200 == 13) {
    s += "Run cut short: keyboard input ended\r\n";
    return;
  }
  s += "Test System: " + Field(i % 3 ? "Compaq Deskpro 386/20" : "M\x81ller, \"Tower\" 486", 38) +
       "   Drive: C\r\n";
  s += "Drive Type: " + Field("Quantum ProDrive 105", 39) + "\r\n";
  s += "Controller Type: " + Field("Adaptec 1542", 34) + "\r\n";
  s += "Test Conducted by: " + Field("Fran\x87ois", 37) + "\r\n";
  s += "Remarks: " + Field("run " + std::to_string(i), 42) + "\r\n";
  s += std::string(51, ' ') + "\r\n" + std::string(51, ' ') + "\r\n";
  Put(s, report::MSG32A);
  s += std::to_string(3 + i % 5) + ".0" + std::to_string(i % 10) + "\r\n";
  if (cut) {
    s += "Run cut short: interrupted (SIGINT)\r\n";
    return;
  }
  const console::Text rows[] = {report::MSG34A, report::MSG35A, report::MSG36A, report::MSG37A,
                                report::MSG38A};
  Put(s, report::MSG33A);
  for (int t = 0; t < 5; ++t) {
    Put(s, rows[t]);
    s += failed && t == 2 ? "failed" : Six(1000 + (i * 7 + t * 131) % 9000);
    Put(s, report::MSG02A);
  }
  Put(s, report::MSG39A);
  for (int t = 0; t < 5; ++t) {
    Put(s, rows[t]);
    s += failed && t == 2 ? "      " : Six(800 + (i * 11 + t * 97) % 7000);
    Put(s, report::MSG02A);
  }
  if (failed) s += "VORLA003.TMP: write failed: No space left on device\r\n";
  Put(s, report::MSG40A);
  s += failed ? "not rated (a disk test failed)"
              : std::to_string(1 + i % 9) + "." + std::to_string(100 + i % 900);
  Put(s, report::MSG02A);
  if (i % 4 == 0) Put(s, report::kSyncModeText);
}

// Run i as its record has it.
report::RunRecord Record(unsigned long i) {
  report::RunRecord r;
  r.version = "1.1.0";
  char start[40];
  std::snprintf(start, sizeof start, "2026-%02lu-%02luT%02lu:%02lu:%02lu+01:00", 1 + i / 86400 / 28 % 12,
                1 + i / 86400 % 28, i / 3600 % 24, i / 60 % 60, i % 60);
  r.start = start;
  r.status = i % 50 == 7 ? report::RunStatus::kFailed : report::RunStatus::kComplete;
  r.exit = r.status == report::RunStatus::kComplete ? 0 : 1;
  r.sync = i % 4 == 0;
  r.host = {i % 2 ? "build-01" : "laptop", "Linux", "6.1.0-18-amd64", "x86_64",
            "AMD Ryzen 7 5800X",           16,      33554432000ull};
  r.drive.path = "/home/user/bench";
  r.drive.fs = "ext4";
  r.drive.device = "/dev/nvme0n1p2";
  r.fields[0] = "Compaq Deskpro 386/20";
  r.fields[4] = "run " + std::to_string(i);
  r.cpu_measured = true;
  r.cpu_loop_ns = 1000000 + i % 400000;
  r.cpu_figure = 1e10 / static_cast<double>(r.cpu_loop_ns);
  r.cpu_shown = "0.00";
  const unsigned sizes[] = {1, 10, 100, 1000, 10000}, counts[] = {3000, 2000, 1000, 300, 100};
  for (int t = 0; t < 5; ++t) {
    report::TestRecord& x = r.tests[t];
    x.size = sizes[t];
    x.records = counts[t];
    x.write_measured = x.read_measured = true;
    x.write_ns = 1000000 + (i * 7919 + t * 131) % 9000000;
    x.read_ns = 800000 + (i * 104729 + t * 97) % 7000000;
    x.write_ms = static_cast<std::uint32_t>(x.write_ns / 1000000);
    x.read_ms = static_cast<std::uint32_t>(x.read_ns / 1000000);
  }
  if (r.status == report::RunStatus::kFailed) {
    r.tests[2].failed = true;
    r.tests[2].read_measured = false;
    r.tests[2].step = "write";
    r.tests[2].errname = "ENOSPC";
    r.tests[2].reason = "No space left on device";
  } else {
    r.disk_figure = 118977700000.0 / static_cast<double>(5000000 + i % 3000000);
    r.disk_shown = "9.673";
  }
  r.disk_measured = true;
  r.disk_ns = 5000000 + i % 3000000;
  r.report_offset = static_cast<std::int64_t>(i) * 1900;
  return r;
}

long PeakKiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

double Ms(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// The reference: the file read once, start to end, in the history's pieces.
double PlainRead(const std::string& path) {
  auto t0 = Clock::now();
  int fd = ::open(path.c_str(), O_RDONLY);
  static char chunk[32768];
  unsigned long long sum = 0;
  for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;) sum += static_cast<unsigned char>(chunk[n - 1]);
  ::close(fd);
  double ms = Ms(t0);
  if (sum == 1) std::puts("");  // keeps the loop
  return ms;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  unsigned long reports = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100000;
  const char* base = std::getenv("TMPDIR");
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/vorla-history-XXXXXX";
  if (!mkdtemp(tmpl.data())) return 1;
  std::string path = tmpl + "/VORLA.LOG", json = tmpl + "/run.json";

  std::FILE* log = std::fopen(path.c_str(), "wb");
  std::FILE* rec = std::fopen(json.c_str(), "wb");
  if (!log || !rec) return 1;
  std::string one;
  unsigned long long bytes = 0, json_bytes = 0;
  for (unsigned long i = 0; i < reports; ++i) {
    one.clear();
    if (i > 0) Put(one, report::MSG21A);
    Report(one, i);
    if (i % 1000 == 999) one += "stray line \x01\x02\xff\r\n";
    std::fwrite(one.data(), 1, one.size(), log);
    bytes += one.size();
    one = report::RecordJson(Record(i)) + "\n";
    std::fwrite(one.data(), 1, one.size(), rec);
    json_bytes += one.size();
  }
  std::fclose(log);
  std::fclose(rec);
  std::printf("%lu reports, %.1f MB; %lu records, %.1f MB; peak memory after writing them: %ld KiB\n",
              reports, static_cast<double>(bytes) / 1e6, reports, static_cast<double>(json_bytes) / 1e6,
              PeakKiB());

  os::PosixBackend posix;
  os::InstallBackend(&posix);
  std::FILE* null = std::fopen("/dev/null", "w");
  const struct {
    const char* what;
    const std::string* file;
    bool csv, bars;
  } modes[] = {// The CSV first: streamed, so the peak it leaves is its own.
               {"record, CSV", &json, true, false},    {"report, CSV", &path, true, false},
               {"record, table", &json, false, false}, {"record, table with bars", &json, false, true},
               {"report, table", &path, false, false}, {"report, table with bars", &path, false, true}};
  constexpr int kRounds = 5;
  std::printf("%-24s %10s %10s %7s  (medians of %d interleaved rounds)\n", "history of", "listed ms",
              "read ms", "ratio", kRounds);
  for (const auto& m : modes) {
    std::vector<double> listed, plain, ratio;
    int code = 0;
    for (int round = 0; round < kRounds; ++round) {
      double p = PlainRead(*m.file);
      auto t0 = Clock::now();
      history::Options h{{{m.file->c_str()}, "VORLA.LOG"}, m.csv, m.bars, 80, false, false};
      code |= history::PrintHistory(h, null, stderr);
      double l = Ms(t0);
      listed.push_back(l);
      plain.push_back(p);
      ratio.push_back(l / p);
    }
    std::printf("%-24s %10.1f %10.2f %7.0f  exit %d  peak memory %ld KiB\n", m.what, Median(listed),
                Median(plain), Median(ratio), code, PeakKiB());
  }
  std::fclose(null);
  if (argc > 2 && std::strcmp(argv[2], "keep") == 0) {
    std::printf("left in %s\n", tmpl.c_str());
  } else {
    std::remove(path.c_str());
    std::remove(json.c_str());
    rmdir(tmpl.c_str());
  }
  return 0;
}
