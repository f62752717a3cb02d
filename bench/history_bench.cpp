// Writes a report file of 100,000 reports (or the count given as the
// first argument; "keep" as the second leaves the file for a look) in a
// temporary directory, in the report's layout and texts,
// with a failed run, a cut-short run and a stray line now and then; then
// prints how long the history takes over it as a table, as a table with
// bars (two passes) and as CSV, output thrown away, and the peak memory.
// A figure-printing program, not a test.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/messages.h"
#include "os/posix_backend.h"
#include "report/history.h"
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

long PeakKiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned long reports = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100000;
  const char* base = std::getenv("TMPDIR");
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/vorla-history-XXXXXX";
  if (!mkdtemp(tmpl.data())) return 1;
  std::string path = tmpl + "/VORLA.LOG";

  std::FILE* log = std::fopen(path.c_str(), "wb");
  if (!log) return 1;
  std::string one;
  unsigned long long bytes = 0;
  for (unsigned long i = 0; i < reports; ++i) {
    one.clear();
    if (i > 0) Put(one, report::MSG21A);
    Report(one, i);
    if (i % 1000 == 999) one += "stray line \x01\x02\xff\r\n";
    std::fwrite(one.data(), 1, one.size(), log);
    bytes += one.size();
  }
  std::fclose(log);
  std::printf("history of %lu reports, %.1f MB; peak memory after writing it: %ld KiB\n", reports,
              static_cast<double>(bytes) / 1e6, PeakKiB());

  os::PosixBackend posix;
  os::InstallBackend(&posix);
  std::FILE* null = std::fopen("/dev/null", "w");
  const struct {
    const char* what;
    bool csv, bars;
  } modes[] = {{"table", false, false}, {"table with bars", false, true}, {"CSV", true, false}};
  for (const auto& m : modes) {
    for (int round = 0; round < 3; ++round) {
      auto t0 = Clock::now();
      int code = report::PrintHistory({path.c_str(), m.csv, m.bars}, null, stderr);
      double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
      std::printf("%-16s %8.1f ms  %7.1f MB/s  exit %d  peak memory %ld KiB\n", m.what, ms,
                  static_cast<double>(bytes) / 1e3 / ms, code, PeakKiB());
    }
  }
  std::fclose(null);
  if (argc > 2 && std::strcmp(argv[2], "keep") == 0) {
    std::printf("left in %s\n", path.c_str());
  } else {
    std::remove(path.c_str());
    rmdir(tmpl.c_str());
  }
  return 0;
}
