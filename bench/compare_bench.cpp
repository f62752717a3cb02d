// How often --compare's verdicts are wrong, on real runs of this machine:
// the false alarms of a set compared with itself (random halves of its
// first 60 runs, many splits: any faster or slower is noise called a
// change), and the detections of a planted slowdown (two sets drawn apart
// from the runs, the second's writes made 10 % slower by hand: each
// write's time scaled, nothing else), with 15 runs a side and more: how
// often some figure that holds the writes (a test's write time, the writes
// summed, the writes over the reads) is called slower, and each of them.
// Prints each rate and how often --fail-over=5% would fail the comparison.
// A figure-printing program, not a test.
//
//   compare_bench vorla [runs [--sync]]  makes runs (200) runs with the built program,
//                                        in a new directory here (--sync: the device mode,
//                                        about 5 s a run), and measures them
//   compare_bench --records=file         the complete runs of a record made before
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "history/compare.h"
#include "history/inputs.h"
#include "os/posix_backend.h"
#include "series.h"

namespace {

constexpr std::size_t kSelfRuns = 60;  // the set compared with itself, in random halves
constexpr int kSplits = 1000;          // of each kind
constexpr double kSlowdown = 1.10;     // planted on the writes
constexpr double kFailOver = 0.05;     // the --fail-over bound looked at
constexpr std::size_t kSides[] = {15, 30, 50, 100};

// Makes the runs with the program: `VORLA --batch --quiet` in a directory
// of their own, all into one record; its path.
std::string MakeRuns(const char* vorla, int runs, bool sync) {
  char dir[] = "compare_bench.XXXXXX";
  if (!::mkdtemp(dir)) {
    std::perror("compare_bench: mkdtemp");
    std::exit(1);
  }
  std::string record = std::string(dir) + "/runs.json";
  std::string rounds = "--rounds=" + std::to_string(runs), json = "--json=" + record;
  std::string drive = "--drive=" + std::string(dir);
  std::vector<const char*> argv = {vorla, "--batch", "--quiet", drive.c_str(), json.c_str(), rounds.c_str()};
  if (sync) argv.push_back("--sync");
  argv.push_back(nullptr);
  std::fprintf(stderr, "compare_bench: %d %s runs into %s\n", runs, sync ? "device-mode" : "cached",
               record.c_str());
  pid_t pid = ::fork();
  if (pid == 0) {
    ::execv(vorla, const_cast<char* const*>(argv.data()));
    std::_Exit(127);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "compare_bench: %s did not make its runs\n", vorla);
    std::exit(1);
  }
  return record;
}

std::deque<history::Run> CompleteRuns(const char* record, history::Pool& pool) {
  history::KeptRuns kept;
  if (history::ReadInputs({{record}, nullptr}, pool, kept, stderr) != 0) std::exit(1);
  std::deque<history::Run> runs;
  for (const history::Run& r : kept.runs)
    if (r.state == history::State::kComplete && r.origin == history::Origin::kRecord) runs.push_back(r);
  return runs;
}

history::Run SlowerWrites(history::Run r) {
  for (history::RunTest& t : r.tests) {
    t.write.ns = static_cast<std::uint64_t>(std::llround(static_cast<double>(t.write.ns) * kSlowdown));
    t.write.ms = static_cast<std::uint32_t>(std::llround(t.write.ms * kSlowdown));
  }
  return r;
}

// The figures that hold the writes: each test's write time, the five
// summed, and the run's writes over its reads; by their place in the
// rates printed, or -1.
constexpr int kWriteFigures = history::kTestCount + 2;
int WriteFigure(const history::Figure& f) {
  switch (f.kind) {
    case history::Figure::Kind::kTime:
      return f.phase == 0 ? f.test : -1;
    case history::Figure::Kind::kWrites:
      return history::kTestCount;
    case history::Figure::Kind::kWritesOverReads:
      return history::kTestCount + 1;
    default:
      return -1;
  }
}

double Percent(double part, double whole) { return whole > 0 ? 100 * part / whole : 0; }

}  // namespace

int main(int argc, char** argv) {
  std::string record;
  if (argc >= 2 && std::strncmp(argv[1], "--records=", 10) == 0) {
    record = argv[1] + 10;
  } else if (argc >= 2) {
    int runs = argc >= 3 ? std::atoi(argv[2]) : 200;
    record = MakeRuns(argv[1], runs, argc >= 4 && std::strcmp(argv[3], "--sync") == 0);
  } else {
    std::fputs("usage: compare_bench vorla [runs [--sync]] | compare_bench --records=file\n", stderr);
    return 2;
  }
  os::PosixBackend posix;
  os::InstallBackend(&posix);
  history::Pool pool;
  std::deque<history::Run> runs = CompleteRuns(record.c_str(), pool);
  std::printf("compare_bench: %zu complete runs of %s; load average %s\n", runs.size(), record.c_str(),
              bench::LoadAverage().c_str());
  if (runs.size() < 2 * kSides[0]) {
    std::fprintf(stderr, "compare_bench: %zu runs are too few\n", runs.size());
    return 1;
  }
  std::mt19937_64 random(20261230);
  std::vector<std::size_t> order(runs.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;

  // A set with itself: every verdict but ~ is a false alarm.
  std::size_t self = std::min(kSelfRuns, runs.size());
  std::size_t figures = 0, alarms = 0, splits_alarmed = 0, failed_over = 0;
  for (int s = 0; s < kSplits; ++s) {
    std::shuffle(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(self), random);
    std::deque<history::Run> a, b;
    for (std::size_t i = 0; i < self; ++i) (i < self / 2 ? a : b).push_back(runs[order[i]]);
    history::Comparison c = history::Compare(pool, a, b);
    bool any = false;
    for (const history::GroupComparison& g : c.groups)
      for (const history::FigureComparison& f : g.figures) {
        if (!f.Compared()) continue;
        ++figures;
        bool alarm = f.verdict != history::Verdict::kSame;
        alarms += alarm;
        any = any || alarm;
      }
    splits_alarmed += any;
    failed_over += history::SlowerBeyond(c, kFailOver);
  }
  std::printf("false alarms: the first %zu runs against themselves in random halves, %d splits\n", self,
              kSplits);
  std::printf(
      "  faster or slower: %.2f %% of the figures (%zu of %zu); splits with any: %.1f %%; "
      "--fail-over=5%% exit 3: %.1f %%\n",
      Percent(static_cast<double>(alarms), static_cast<double>(figures)), alarms, figures,
      Percent(static_cast<double>(splits_alarmed), kSplits),
      Percent(static_cast<double>(failed_over), kSplits));

  // Two sets apart, the second's writes slower: a write called slower is
  // a detection.
  std::printf("detection: the writes %.0f %% slower (their times scaled), %d draws of two sets apart\n",
              (kSlowdown - 1) * 100, kSplits);
  for (std::size_t side : kSides) {
    if (2 * side > runs.size()) break;
    std::size_t writes = 0, slower = 0, any = 0, all_five = 0, exits = 0, other_alarms = 0, others = 0;
    std::size_t by_figure[kWriteFigures] = {};
    for (int s = 0; s < kSplits; ++s) {
      std::shuffle(order.begin(), order.end(), random);
      std::deque<history::Run> a, b;
      for (std::size_t i = 0; i < side; ++i) a.push_back(runs[order[i]]);
      for (std::size_t i = side; i < 2 * side; ++i) b.push_back(SlowerWrites(runs[order[i]]));
      history::Comparison c = history::Compare(pool, a, b);
      int found = 0, tests_found = 0;
      for (const history::GroupComparison& g : c.groups)
        for (const history::FigureComparison& f : g.figures) {
          if (!f.Compared()) continue;
          int which = WriteFigure(f.figure);
          if (which < 0) {
            ++others;
            other_alarms += f.verdict != history::Verdict::kSame;
            continue;
          }
          bool called = f.verdict == history::Verdict::kSlower;
          by_figure[which] += called;
          found += called;
          if (which < history::kTestCount) {
            ++writes;
            slower += called;
            tests_found += called;
          }
        }
      any += found > 0;
      all_five += tests_found == history::kTestCount;
      exits += history::SlowerBeyond(c, kFailOver);
    }
    std::string tests;
    for (int t = 0; t < history::kTestCount; ++t) {
      char b[32];
      std::snprintf(b, sizeof b, "%sT%d %.1f", t ? ", " : "", t + 1,
                    Percent(static_cast<double>(by_figure[t]), kSplits));
      tests += b;
    }
    std::printf(
        "  %3zu a side: some write %.1f %%: writes/reads %.1f %%, writes %.1f %%, each test's write %.1f %%\n"
        "               (%s), all five tests %.1f %%;\n"
        "               --fail-over=5%% exit 3 %.1f %%; other figures not ~ %.2f %%\n",
        side, Percent(static_cast<double>(any), kSplits),
        Percent(static_cast<double>(by_figure[history::kTestCount + 1]), kSplits),
        Percent(static_cast<double>(by_figure[history::kTestCount]), kSplits),
        Percent(static_cast<double>(slower), static_cast<double>(writes)), tests.c_str(),
        Percent(static_cast<double>(all_five), kSplits), Percent(static_cast<double>(exits), kSplits),
        Percent(static_cast<double>(other_alarms), static_cast<double>(others)));
  }
  return 0;
}
