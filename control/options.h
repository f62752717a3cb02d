// The command line: `vorla [option]...`.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "report/rows.h"

namespace control {

struct Options {
  enum class Action { kRun, kHelp, kVersion, kHistory, kUsage } action = Action::kRun;
  const char* directory = nullptr;  // -C: run as if started there
  const char* json = nullptr;       // --json: the record to append to
  const char* metrics = nullptr;    // --metrics: the metrics file to replace
  bool sync = false;                // --sync: measure the device
  // --history[=FILE], once per input, in the order given; null for the
  // report file itself.
  std::vector<const char*> history;
  // --compare=FILE, once per input: the base the --history inputs are
  // compared with.
  std::vector<const char*> compare;
  std::optional<double> fail_over;  // --fail-over=X%, with --compare: X / 100
  bool csv = false;                 // --csv, with --history
  const char* svg = nullptr;        // --svg, with --history: the picture to write instead of the table
  bool all = false;                 // --all, with --history: the runs cut short at the form too
  // --drive: a letter as typed at the prompt (0 for none given), or a
  // directory, tested as drive C.
  char drive = 0;
  const char* drive_directory = nullptr;
  // --describe, by field: the text in code page 437, as typed into it.
  std::optional<std::string> fields[report::kFieldCount];
  bool batch = false;  // --batch: no keyboard, no screen, plain lines
  bool quiet = false;  // --quiet, with --batch: nothing said unless something failed
  int rounds = 1;      // --rounds
};

inline constexpr int kMostRounds = 1000;
inline constexpr int kMostFailOver = 1000;  // percent

// Whether an output file of the run is standard output ("-").
bool SomeOutputIsStandard(const Options& options);

// Parses the arguments. A usage error is said on err (what was wrong,
// then where to find help) and gives the action kUsage.
Options ParseOptions(int argc, char** argv, std::FILE* err);

// Refuses a --json or --metrics file that the write at the run's end
// would refuse (os/output.h: a directory missing or not one we may write,
// a link to nothing, a device for --metrics, ...), before the run draws
// anything: says why on err and returns false. Called where the run
// starts (after -C).
bool CheckOutputFiles(const Options& options, std::FILE* err);

// The same for the --svg file, before the history is read.
bool CheckSvgFile(const Options& options, std::FILE* err);

// Sets what the options ask of the run.
void ApplyOptions(const Options& options);

// The line that follows every usage error.
void PrintTryHelp(std::FILE* err);

// The texts of --help and --version.
void PrintHelp(std::FILE* out);
void PrintVersion(std::FILE* out);

}  // namespace control
