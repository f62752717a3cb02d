// The history's pace and memory against grep -c over the same file: writes
// report files and records of 1,000 to 1,000,000 runs (or up to the count
// given after the program) in a temporary directory (the reports in the
// report's layout and texts, with a failed run, a cut-short run and a
// stray line now and then; the records as the program writes them, from
// two hosts), then runs the program's history over each (as a table and as
// CSV, from the file and from a pipe on standard input, its output a
// drained pipe) and grep -c over the same file, in one interleaved series.
// Prints each median time, their ratio, the program's peak resident
// memory, and the log-log slope of time over the runs. A figure-printing
// program, not a test: usage history_bench vorla [largest [keep]].
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/series.h"
#include "console/messages.h"
#include "report/record.h"
#include "report/texts.h"

namespace {

using Clock = std::chrono::steady_clock;

void Put(std::string& s, console::Text t) { s.append(t.bytes, t.count); }

// Pads with spaces or cuts to exactly width bytes, so what follows on the line keeps its column.
// Code page characters such as \x81 take one byte each, and the count comes out right.
std::string Field(std::string f, std::size_t width) {
  f.resize(width, ' ');
  return f;
}

// Keeps the last six digits and right-aligns them: 1234 becomes two spaces and 1234. The modulo
// also holds d to six characters, without which 6 - d.size() would wrap round.
std::string Six(unsigned long v) {
  std::string d = std::to_string(v % 1000000);
  return std::string(6 - d.size(), ' ') + d;
}

// Report i, as a run writes it.
void Report(std::string& s, unsigned long i) {
  // Failed runs are 7, 57, 107 and so on, cut ones 13, 113, 213. No run is both, since i % 100 ==
  // 13 leaves i % 50 at 13.
  const bool failed = i % 50 == 7, cut = i % 100 == 13;
  Put(s, report::MSG20A);
  s += "Date: " + std::to_string(1 + i % 12) + "/" + std::to_string(1 + i % 28) + "/" +
       std::to_string(90 + i % 10) + "   Time: " + std::to_string(i % 24) + ":0" + std::to_string(i % 10) +
       ":1" + std::to_string(i % 7) + "   Operating System: OS/2 1.30\r\n";
  // Cut runs end at two places in turn: 13, 213 and 413 right after the date line, 113 and 313
  // further down, after the CPU figure.
  if (cut && i % 200 == 13) {
    s += "Run cut short: keyboard input ended\r\n";
    return;
  }
  // Each third report has a name with a byte above 0x7F, a comma and double quotes in it, so the
  // input is not all plain words.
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
    // The figures run from 1000 to 9999, and t * 131 sets the five rows of a run apart. The word
    // "failed" is six characters too, so the column holds.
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
  // Adding 100 before the remainder gives three decimals without padding: run 10 is rated 2.110.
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
  // Run i starts i seconds into the year. Months are taken as 28 days, so each date exists: run
  // 100000 starts at 2026-01-02T03:46:40+01:00.
  std::snprintf(start, sizeof start, "2026-%02lu-%02luT%02lu:%02lu:%02lu+01:00", 1 + i / 86400 / 28 % 12,
                1 + i / 86400 % 28, i / 3600 % 24, i / 60 % 60, i % 60);
  r.start = start;
  // The same runs fail as in Report. The runs that Report cuts short are complete here.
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
    // Whole milliseconds, rounded down: a read of 800000 ns is kept as 0 ms.
    x.write_ms = static_cast<std::uint32_t>(x.write_ns / 1000000);
    x.read_ms = static_cast<std::uint32_t>(x.read_ns / 1000000);
  }
  // The third test fails, as in Report, but at its write step with the write still marked as
  // measured. Such a run gets no disk figure, though its disk time is set below.
  if (r.status == report::RunStatus::kFailed) {
    r.tests[2].failed = true;
    r.tests[2].read_measured = false;
    r.tests[2].step = "write";
    r.tests[2].errname = "ENOSPC";
    r.tests[2].reason = "No space left on device";
  } else {
    // The divisor is the value given to disk_ns below; change the two together or the figure no
    // longer agrees with its time.
    r.disk_figure = 118977700000.0 / static_cast<double>(5000000 + i % 3000000);
    r.disk_shown = "9.673";
  }
  r.disk_measured = true;
  r.disk_ns = 5000000 + i % 3000000;
  // Made from i alone, not from where the report lies in the log files written here.
  r.report_offset = static_cast<std::int64_t>(i) * 1900;
  return r;
}

struct Child {
  double ms = 0;
  long peak_kib = 0;
  int code = -1;
};

// Runs the program with its output into a pipe that is read and thrown
// away; its standard input the file at `piped`, written into a pipe as the
// program reads, when given. Timed from the fork to the wait.
Child Run(const std::vector<std::string>& args, const std::string* piped) {
  // The -1 values matter when there is no piped input: the child's closing loop passes over them.
  int out[2], in[2] = {-1, -1};
  if (::pipe(out) != 0 || (piped && ::pipe(in) != 0)) std::exit(1);
  auto t0 = Clock::now();
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    if (piped) ::dup2(in[0], 0);
    int null = ::open("/dev/null", O_RDONLY);
    // Without piped input the child reads an empty standard input, so it can't sit waiting on the
    // terminal.
    if (!piped) ::dup2(null, 0);
    // The pipes are not close-on-exec. A child that kept in[1] would hold its own input open and
    // never see its end. Descriptors 0 to 2 are spared, as they are its standard ones by now.
    for (int fd : {out[0], out[1], in[0], in[1], null})
      if (fd > 2) ::close(fd);
    // Allocating between fork and exec relies on the parent having one thread at the fork: the
    // feeder starts after it and is joined before Run returns.
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  std::thread feeder;
  if (piped) {
    ::close(in[0]);
    // Input is fed from a second thread while this one drains the output. One thread doing both
    // could block on a full input pipe while the child blocks on a full output pipe. The lambda
    // holds references to locals, so it must be joined before the return.
    feeder = std::thread([&] {
      int fd = ::open(piped->c_str(), O_RDONLY);
      static char chunk[1 << 16];
      // A child that exits early makes the write fail and ends the loop. Closing in[1] afterwards
      // is what tells a reading child that its input is over.
      for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;)
        if (::write(in[1], chunk, static_cast<std::size_t>(n)) != n) break;
      ::close(fd);
      ::close(in[1]);
    });
  }
  static char sink[1 << 16];
  // Drained to the end before the wait; a child with more output than the pipe holds would
  // otherwise never exit.
  while (::read(out[0], sink, sizeof sink) > 0) {
  }
  ::close(out[0]);
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  Child c;
  // Taken before the join, so the feeder's winding up is not counted.
  c.ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  if (feeder.joinable()) feeder.join();
  c.peak_kib = usage.ru_maxrss;
  // A child killed by a signal gives 128 plus its number, so it never passes for an exit code of
  // 0.
  c.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return c;
}

// The slope of log(time) over log(runs), by least squares.
double Slope(const std::vector<double>& runs, const std::vector<double>& ms) {
  // Needs two different run counts at least, or the divisor below is 0, and times above 0 for the
  // logarithm. Times of 2 and 20 ms at 1000 and 10000 runs give a slope of 1.
  double n = static_cast<double>(runs.size()), sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    double x = std::log(runs[i]), y = std::log(ms[i]);
    sx += x, sy += y, sxx += x * x, sxy += x * y;
  }
  return (n * sxy - sx * sy) / (n * sxx - sx * sx);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: history_bench vorla [largest [keep]]\n");
    return 2;
  }
  // Lets the feeder's write return an error instead of killing the benchmark. An ignored signal
  // stays ignored across exec, so the children run with it ignored too.
  std::signal(SIGPIPE, SIG_IGN);
  const std::string vorla = argv[1];
  const unsigned long largest = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 1000000;
  const bool keep = argc > 3 && std::strcmp(argv[3], "keep") == 0;
  std::vector<unsigned long> sizes;
  // Powers of ten only: a largest of 50000 gives 1000 and 10000. Text that is no number reads as
  // 0, leaves the list empty and ends the program below.
  for (unsigned long n = 1000; n <= largest; n *= 10) sizes.push_back(n);
  if (sizes.empty()) return 2;
  const char* base = std::getenv("TMPDIR");
  std::string dir = std::string(base && *base ? base : "/tmp") + "/vorla-history-XXXXXX";
  // mkdtemp writes the final name over the X's in dir itself, so the paths built from dir must
  // come after it.
  if (!::mkdtemp(dir.data())) return 1;

  // Each size's files hold the first runs of the largest's.
  struct Files {
    std::string log, json;
    std::FILE *log_file, *json_file;
    unsigned long long log_bytes = 0, json_bytes = 0;
  };
  std::vector<Files> files;
  // All files are open at once, so each run is made a single time: 1000000 runs in place of
  // 1111000 for the four default sizes.
  for (unsigned long n : sizes) {
    Files f;
    f.log = dir + "/VORLA-" + std::to_string(n) + ".LOG";
    f.json = dir + "/runs-" + std::to_string(n) + ".json";
    f.log_file = std::fopen(f.log.c_str(), "wb");
    f.json_file = std::fopen(f.json.c_str(), "wb");
    if (!f.log_file || !f.json_file) return 1;
    files.push_back(f);
  }
  std::string one, line;
  for (unsigned long i = 0; i < sizes.back(); ++i) {
    one.clear();
    if (i > 0) Put(one, report::MSG21A);
    Report(one, i);
    if (i % 1000 == 999) one += "stray line \x01\x02\xff\r\n";
    line = report::RecordJson(Record(i)) + "\n";
    for (std::size_t k = 0; k < sizes.size(); ++k) {
      // Run 5000 goes to the files of 10000 runs and up, not to that of 1000.
      if (i >= sizes[k]) continue;
      std::fwrite(one.data(), 1, one.size(), files[k].log_file);
      std::fwrite(line.data(), 1, line.size(), files[k].json_file);
      files[k].log_bytes += one.size();
      files[k].json_bytes += line.size();
    }
  }
  // Closing flushes the last buffered bytes, which the children must find when they open the
  // files.
  for (Files& f : files) {
    std::fclose(f.log_file);
    std::fclose(f.json_file);
  }

  // grep counts the line that opens each run.
  const std::string banner(report::MSG20A.bytes, std::strcspn(report::MSG20A.bytes, "\r"));
  const std::string schema = "\"schema\":";
  struct Mode {
    const char* what;
    bool record, csv, piped;
  };
  const Mode modes[] = {
      {"report, table", false, false, false},       {"report, CSV", false, true, false},
      {"report, table, stdin", false, false, true}, {"report, CSV, stdin", false, true, true},
      {"record, table", true, false, false},        {"record, CSV", true, true, false},
      {"record, table, stdin", true, false, true},  {"record, CSV, stdin", true, true, true},
  };
  constexpr int kModes = sizeof modes / sizeof modes[0];
  constexpr int kRounds = 5;
  std::printf("history_bench: %u processors, load %s; grep -c '%s' (reports), grep -c '%s' (records)\n",
              std::thread::hardware_concurrency(), bench::LoadAverage().c_str(), banner.c_str(),
              schema.c_str());
  std::printf("medians of %d rounds, each mode's program and grep interleaved\n", kRounds);
  std::printf("%9s  %-22s %8s %10s %10s %7s %10s\n", "runs", "history of", "MB", "vorla ms", "grep ms",
              "ratio", "peak KiB");
  // times[m][k] is mode m's median at sizes[k]; Slope pairs the two by position.
  std::vector<std::vector<double>> times(kModes);
  for (std::size_t k = 0; k < sizes.size(); ++k) {
    const Files& f = files[k];
    std::vector<std::vector<double>> ours(kModes), greps(kModes), ratios(kModes);
    std::vector<long> peak(kModes, 0);
    std::vector<int> codes(kModes, 0);
    for (int round = 0; round < kRounds; ++round) {
      for (int m = 0; m < kModes; ++m) {
        const Mode& mode = modes[m];
        const std::string& file = mode.record ? f.json : f.log;
        // grep reads the file by name in the piped modes too, so their ratios include the cost of
        // the pipe.
        Child g = Run({"grep", "-c", mode.record ? schema : banner, file}, nullptr);
        std::vector<std::string> args = {vorla, "--history=" + (mode.piped ? std::string("-") : file)};
        if (mode.csv) args.push_back("--csv");
        Child v = Run(args, mode.piped ? &file : nullptr);
        ours[m].push_back(v.ms);
        greps[m].push_back(g.ms);
        // Each ratio pairs neighbouring runs, and the median is taken of these. It can differ from
        // the ratio of the printed medians: 2, 4, 9 ms against 1, 4, 3 gives 2, not 4 / 3.
        ratios[m].push_back(v.ms / g.ms);
        peak[m] = std::max(peak[m], v.peak_kib);
        // Or-ed over the rounds, so one failure is enough to mark the row; the value itself is not
        // a usable code.
        codes[m] |= v.code;
      }
    }
    for (int m = 0; m < kModes; ++m) {
      double bytes = static_cast<double>(modes[m].record ? f.json_bytes : f.log_bytes);
      std::printf("%9lu  %-22s %8.1f %10.1f %10.1f %7.2f %10ld%s\n", sizes[k], modes[m].what, bytes / 1e6,
                  bench::Median(ours[m]), bench::Median(greps[m]), bench::Median(ratios[m]), peak[m],
                  codes[m] ? "  (an exit code was not 0)" : "");
      times[m].push_back(bench::Median(ours[m]));
    }
  }
  // The second slope leaves out the smallest size and still needs two points, hence three sizes at
  // least.
  if (sizes.size() > 2) {
    std::printf("log-log slope of time over runs (1: time per run constant)\n");
    std::vector<double> runs(sizes.begin(), sizes.end());
    for (int m = 0; m < kModes; ++m) {
      std::vector<double> from10k_runs(runs.begin() + 1, runs.end()),
          from10k(times[m].begin() + 1, times[m].end());
      std::printf("  %-22s from %lu: %.2f  from %lu: %.2f\n", modes[m].what, sizes[0], Slope(runs, times[m]),
                  sizes[1], Slope(from10k_runs, from10k));
    }
  }
  if (keep) {
    std::printf("left in %s\n", dir.c_str());
  } else {
    // rmdir removes only an empty directory, so the files go first.
    for (const Files& f : files) {
      std::remove(f.log.c_str());
      std::remove(f.json.c_str());
    }
    ::rmdir(dir.c_str());
  }
  return 0;
}
