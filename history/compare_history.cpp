/*
 * Reads both sides into one pool, compares their runs and writes the result as a picture, CSV or a
 * table. An input that fails, or that holds no runs, ends the work before anything is compared or
 * written. The bound on slowdown is checked last, so the output is already written when the exit
 * code reports a regression.
 */
#include "history/compare_history.h"

#include <string>
#include <string_view>

#include "history/compare.h"
#include "history/compare_svg.h"
#include "history/compare_table.h"
#include "os/drives.h"
#include "os/errors.h"
#include "report/file_write.h"

namespace history {

namespace {

// One side's inputs, read one by one so that any that cannot be read is
// known: a comparison with an input missing would say something of runs
// it never saw. Its name for the heading into *name.
int ReadSide(const Inputs& inputs, Pool& pool, KeptRuns& runs, std::string* name, std::FILE* err) {
  std::vector<const char*> paths = inputs.paths;
  // A null path stands for the side's report file, so the loop runs at least once.
  if (paths.empty()) paths.push_back(nullptr);
  int code = 0;
  for (const char* path : paths) {
    const char* shown = !path                                      ? inputs.report_file
                        : std::string_view(path) == kStandardInput ? "standard input"
                                                                   : path;
    if (!name->empty()) *name += ", ";
    *name += shown;
    // The count before the read tells an input that was read without error but added nothing,
    // which is a failure too. The loop goes on after a failure, so that one call names all the bad
    // inputs of the side.
    std::size_t before = runs.runs.size(), read = 0;
    if (ReadInputs({{path}, inputs.report_file}, pool, runs, err, &read) != 0) code = 1;
    else if (runs.runs.size() == before) {
      SayError(err, path ? path : inputs.report_file, "no runs");
      code = 1;
    }
  }
  return code;
}

// Counts runs that are not complete as well, so the heading's number can be above the runs the
// figures rest on.
std::size_t RunsOf(const KeptRuns& kept) {
  std::size_t n = 0;
  for (const Run& r : kept.runs) n += IsRun(r.state);
  return n;
}

}  // namespace

int CompareHistory(const Inputs& base_inputs, const Inputs& after_inputs, const CompareOptions& options,
                   std::FILE* out, std::FILE* err) {
  Pool pool;
  KeptRuns base, after;
  ComparedInputs inputs;
  int code = ReadSide(base_inputs, pool, base, &inputs.base, err);
  // The second side is read even when the first failed, so that its errors are shown too; a
  // success here leaves the first side's code standing.
  if (int c = ReadSide(after_inputs, pool, after, &inputs.after, err)) code = c;
  if (code != 0) return code;
  inputs.base_runs = RunsOf(base);
  inputs.after_runs = RunsOf(after);
  Comparison comparison = Compare(pool, base.runs, after.runs);
  if (options.svg) {
    char why[os::kPathNameSize + 128];
    if (report::ReplaceWithText(options.svg, ComparisonSvg(comparison, inputs), why, sizeof why) !=
        os::kNoError) {
      SayError(err, "--svg", why);
      return 1;
    }
  } else {
    std::string text =
        options.csv ? ComparisonCsv(comparison) : ComparisonTable(comparison, inputs, options.width);
    std::fwrite(text.data(), 1, text.size(), out);
    // Short output may stay in the stream's buffer until now, so a full disk or a closed pipe
    // shows here.
    if (std::fflush(out) != 0) return 1;
  }
  // Tests that a bound was given, not its value: a bound of 0 still applies.
  if (options.fail_over && SlowerBeyond(comparison, *options.fail_over)) return kSlowerBeyondBound;
  return 0;
}

}  // namespace history
