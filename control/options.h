// The command line: `vorla [OPTION]...`.
#pragma once

#include <cstdio>

namespace control {

struct OPTIONS {
  enum ACTION { RUN, HELP, VERSION, HISTORY, USAGE } action = RUN;
  const char* directory = nullptr;  // -C: run as if started there
  const char* json = nullptr;       // --json: the record to append to
  bool sync = false;                // --sync: measure the device
  const char* history = nullptr;    // --history=FILE, null for the report itself
  bool csv = false;                 // --csv, with --history
};

// Parses the arguments. A usage error is said on err (what was wrong,
// then where to find help) and gives the action USAGE.
OPTIONS OPTPRS(int argc, char** argv, std::FILE* err);

// Sets what the options ask of the run.
void OPTSET(const OPTIONS& options);

// --history: lists the runs of the report file; the exit code.
int HISTORY(const OPTIONS& options);

// The line that follows every usage error.
void OPTTRY(std::FILE* err);

// The texts of --help and --version.
void OPTHLP(std::FILE* out);
void OPTVER(std::FILE* out);

}  // namespace control
