/*
 * Turns the command line into an Options value, checks that its parts go together, and later hands
 * the result to the run. Parsing only reads the arguments and reports on the stream it is given;
 * the run's shared settings change in a separate step, ApplyOptions, so a refused command line
 * leaves them untouched. Options that can be judged alone are checked as they are met, and
 * combinations once all have been read, so their order on the line does not matter. The checks of
 * output files are separate calls, because a relative path has to be judged after the change to
 * the -C directory.
 */
#include "control/options.h"

#include <getopt.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "build_info.h"
#include "control/fields.h"
#include "control/record.h"
#include "disktest/test_setup.h"
#include "os/cp437.h"
#include "os/drives.h"
#include "os/errors.h"
#include "os/output.h"
#include "os/terminal_text.h"
#include "os/utf8.h"

namespace control {

namespace {

// Long options without a short form start at 256, above any character code, so what getopt_long
// returns for them cannot be mistaken for 'h', 'V', 'C', ':' or '?'.
enum : int {
  kJson = 256,
  kMetrics,
  kSync,
  kHistory,
  kCsv,
  kSvg,
  kAll,
  kDrive,
  kDescribe,
  kBatch,
  kQuiet,
  kRounds,
  kCompare,
  kFailOver
};

// An option with a short form carries that letter as its value, so one case serves both spellings.
// The row of nulls ends the table for getopt_long and has to stay last. An optional argument is
// taken only when joined by '=': in "--history runs.log" the second word is not the option's file.
constexpr option kLongOptions[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {"directory", required_argument, nullptr, 'C'},
    {"json", required_argument, nullptr, kJson},
    {"metrics", required_argument, nullptr, kMetrics},
    {"sync", no_argument, nullptr, kSync},
    {"history", optional_argument, nullptr, kHistory},
    {"csv", no_argument, nullptr, kCsv},
    {"svg", required_argument, nullptr, kSvg},
    {"all", no_argument, nullptr, kAll},
    {"drive", required_argument, nullptr, kDrive},
    {"describe", required_argument, nullptr, kDescribe},
    {"batch", no_argument, nullptr, kBatch},
    {"quiet", no_argument, nullptr, kQuiet},
    {"rounds", required_argument, nullptr, kRounds},
    {"compare", required_argument, nullptr, kCompare},
    {"fail-over", required_argument, nullptr, kFailOver},
    {nullptr, 0, nullptr, 0},
};

// The limits and field names are written out here by hand: a change to kMostRounds or to a label
// in kFormFields has to be made in this text too.
constexpr char kHelpText[] =
    "Usage: vorla [option]...\n"
    "Rate this machine's disk subsystem: a full-screen benchmark in the terminal.\n"
    "\n"
    "One start is one run. Confirm the drive to test, describe the test system in\n"
    "seven fields, then a processor loop is timed and rated against an 8 MHz 80286,\n"
    "five file tests (records of 1 to 10,000 bytes) run at the same time on the\n"
    "drive, and one figure rates the drive against a reference disk. Everything is\n"
    "appended to the report VORLA.LOG in the current directory.\n"
    "\n"
    "Options:\n"
    "  -C, --directory=dir  run as if started in dir (the report and drive C there)\n"
    "      --json=file      also append a precise record of the run (one JSON object\n"
    "                       per line, nanosecond times, exact figures) to file\n"
    "      --metrics=file   write the run's figures and times to file for the\n"
    "                       Prometheus node exporter's textfile collector\n"
    "      --sync           measure the device instead of the file cache: every\n"
    "                       write reaches the disk before it returns; each file is\n"
    "                       read back cold, in order, with the system's readahead:\n"
    "                       its first read waits for the disk, most others are\n"
    "                       copies from memory, and the bytes the disk delivered\n"
    "                       are counted (much slower on a slow disk)\n"
    "      --history[=file] list every run of VORLA.LOG, or of file (a report or a\n"
    "                       --json record; - for standard input), side by side;\n"
    "                       once per file to merge several by start time\n"
    "      --compare=base   with --history: the runs of base (a report or a record,\n"
    "                       once per file) against those of --history, group by\n"
    "                       group and figure: medians, their ratio with a 95%\n"
    "                       interval, a rank test, and faster, slower or ~\n"
    "      --fail-over=x%   with --compare: exit 3 when a figure is surely slower\n"
    "                       by more than x% (its whole interval beyond)\n"
    "      --csv            with --history: every value of the rows as CSV\n"
    "      --svg=file       with --history: draw the runs' figures and times as an\n"
    "                       SVG picture in file instead\n"
    "      --all            with --history: list the runs cut short at the form too\n"
    "                       (the CSV always has them)\n"
    "      --drive=where    the drive to test: a letter, as typed at the prompt, or\n"
    "                       a directory, tested as drive C\n"
    "      --describe=field=text  the text of a field of the form, once per field;\n"
    "                       field is one of: test system, drive type, controller\n"
    "                       type, conducted by, remarks, remarks 2, remarks 3\n"
    "                       (any case); the prompt and the form show what is given\n"
    "      --batch          no keyboard, no screen: the drive as given (or C), the\n"
    "                       fields as given (or blank), plain lines on standard\n"
    "                       output as the run goes; the report and the record are\n"
    "                       those of a run typed in\n"
    "      --quiet          with --batch: say nothing unless something failed\n"
    "      --rounds=n       n runs in one start (1 to 1000), the form filled once,\n"
    "                       then the median, interquartile range, lowest and\n"
    "                       highest of each exact figure; a failed round ends them\n"
    "  -h, --help           show this help and exit\n"
    "  -V, --version        show the version and exit\n"
    "\n"
    "Files: a missing file is made. --metrics and --svg replace a regular file\n"
    "whole (through a link, the file it leads to) and refuse a device, a FIFO or a\n"
    "link to nothing; --json appends to a regular file and writes a FIFO or a\n"
    "device (such as /dev/null) straight through. - is standard output, for one\n"
    "of the three. A file the run could not write at its end is refused before\n"
    "it starts.\n"
    "\n"
    "Keys: the drive field holds C; Backspace, a letter and Enter choose another\n"
    "(drive L is the directory named by VORLA_DRIVE_L). In the form, Enter or Down\n"
    "goes to the next field, Up to the one before, Esc ends the form. Ctrl+C stops\n"
    "the run, Ctrl+Z suspends it.\n"
    "\n"
    "Exit status: 0 a complete run; 1 the run finished but something failed (a disk\n"
    "test, the report, the record), another run is using VORLA.LOG, or --history\n"
    "could not read its file (or write its --svg picture); 2 a usage error, or the\n"
    "run could not start or its keyboard input ended; 3 --fail-over found a figure\n"
    "slower beyond its bound; 128+n ended by signal n.\n"
    "\n"
    "See vorla(1) for more.\n";

// The caller has already said what was wrong; this adds the hint about help. It returns fresh
// Options, so nothing parsed before the error reaches the caller, only the action kUsage.
Options UsageError(std::FILE* err) {
  PrintTryHelp(err);
  Options o;
  o.action = Options::Action::kUsage;
  return o;
}

// Plain ASCII ranges, so the answer does not vary with the locale and a byte above 0x7F, negative
// where char is signed, is simply no letter.
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// --drive: one letter is a drive letter, as typed at the prompt;
// anything else a directory.
bool ParseDrive(const char* given, Options& o, std::FILE* err) {
  // An empty argument is neither a letter nor a usable directory; without this test it would be
  // kept as a directory with an empty name.
  if (!*given) {
    std::fputs("vorla: --drive: give a drive letter or a directory\n", err);
    return false;
  }
  // Both are cleared first so that a repeated --drive leaves only the last one in force:
  // "--drive=D --drive=/mnt" ends with no letter and the directory /mnt. At most one of the two is
  // ever set.
  o.drive = 0;
  o.drive_directory = nullptr;
  // Only a letter standing alone counts: "D" is a drive, while "D:" and "./D" are directories.
  if (IsLetter(given[0]) && given[1] == '\0') o.drive = given[0];
  else o.drive_directory = given;
  return true;
}

// Only the given text is folded to lower case, so the labels in kFormFields must be lower case
// themselves; a capital in one could never match. The view is not null-terminated at the label's
// end, hence the comparison by length first.
bool SameLabel(std::string_view given, const char* label) {
  if (given.size() != std::strlen(label)) return false;
  for (std::size_t i = 0; i < given.size(); ++i) {
    char c = given[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != label[i]) return false;
  }
  return true;
}

// --describe=LABEL=TEXT: the field by the label of the form (any case),
// its text as the form takes it typed: printable ASCII and the letters of
// code page 437, at most the field's width.
bool ParseDescribe(const char* arg, Options& o, std::FILE* err) {
  // The first '=' divides label from text, so the text may contain more of them: "remarks=a=b"
  // sets remarks to "a=b".
  const char* equals = std::strchr(arg, '=');
  if (!equals) {
    std::fprintf(err, "vorla: --describe: '%s': give a field and its text, as in \"test system=Rack 12\"\n",
                 os::TerminalSafe(arg).c_str());
    return false;
  }
  std::string_view label(arg, static_cast<std::size_t>(equals - arg));
  // The search stops at the first match; field equal to kFieldCount afterwards means that no label
  // matched, and kFormFields must not be indexed with it.
  int field = 0;
  while (field < report::kFieldCount && !SameLabel(label, kFormFields[field].label)) ++field;
  if (field == report::kFieldCount) {
    std::string names;
    for (const FormField& f : kFormFields) names.append(names.empty() ? "" : ", ").append(f.label);
    std::fprintf(err, "vorla: --describe: no field is named '%s' (the fields: %s)\n",
                 os::TerminalSafe(label).c_str(), names.c_str());
    return false;
  }
  const FormField& f = kFormFields[field];
  std::string text;
  // Unsigned bytes, so that the comparison with 0x80 below holds for non-ASCII text even where
  // char is signed.
  const auto* p = reinterpret_cast<const unsigned char*>(equals + 1);
  for (std::size_t left = std::strlen(equals + 1); left > 0;) {
    // Zero stands for a character the field cannot take. Control codes and 0x7F get it at once;
    // bytes from 0x80 up get it until a whole UTF-8 sequence is read and converted.
    unsigned char byte = *p >= 0x20 && *p < 0x7F ? *p : 0;
    std::size_t length = 1;
    if (*p >= 0x80) {
      // A sequence that is malformed or cut off by the end of the argument leaves byte at 0 and
      // length at 1, so just its first byte is quoted in the message. A whole one moves on by its
      // full length: "é" is two bytes in UTF-8 but adds a single byte, 0x82, to the text.
      os::Utf8Prefix c = os::ReadUtf8(p, left);
      bool whole = c.length != 0 && c.fitted == c.length;
      if (whole) {
        length = c.length;
        byte = os::Cp437Byte(c.character);
      }
    }
    if (byte == 0) {
      std::string given(reinterpret_cast<const char*>(p), length);
      std::fprintf(err, "vorla: --describe: %s: \"%s\" cannot be typed into the field\n", f.label,
                   os::TerminalSafe(given).c_str());
      return false;
    }
    text.push_back(static_cast<char>(byte));
    p += length;
    left -= length;
  }
  // Measured after the conversion, where one byte is one character, so accented letters are not
  // counted twice against the width.
  if (text.size() > f.width) {
    std::fprintf(err, "vorla: --describe: %s: %zu characters; the field holds %u\n", f.label, text.size(),
                 static_cast<unsigned>(f.width));
    return false;
  }
  // A field described twice keeps the later text. An empty text still counts as given: the
  // optional then holds an empty string, which ApplyOptions copies, unlike a field never named.
  o.fields[field] = std::move(text);
  return true;
}

// errno is cleared first because strtol sets it only on failure. The range is tested on the long,
// before the cast to int, so a huge number is refused rather than cut down to a plausible one.
// "3x" fails on the character left over, an empty argument on having no digits.
bool ParseRounds(const char* arg, Options& o, std::FILE* err) {
  char* end = nullptr;
  errno = 0;
  long n = std::strtol(arg, &end, 10);
  if (errno != 0 || end == arg || *end != '\0' || n < 1 || n > kMostRounds) {
    std::fprintf(err, "vorla: --rounds: '%s': give a whole number from 1 to %d\n",
                 os::TerminalSafe(arg).c_str(), kMostRounds);
    return false;
  }
  o.rounds = static_cast<int>(n);
  return true;
}

// --fail-over=X%: a slowdown in percent, the sign optional.
bool ParseFailOver(const char* arg, Options& o, std::FILE* err) {
  char* end = nullptr;
  errno = 0;
  double percent = std::strtod(arg, &end);
  // The sign is skipped only after a number. Without the test of end against arg, a lone "%" would
  // move end past the start and pass as 0 percent.
  if (end != arg && *end == '%') ++end;
  // Written as a negated range because strtod also reads "nan", for which both comparisons are
  // false; testing for below 0 or above the limit would let it through.
  if (errno != 0 || end == arg || *end != '\0' || !(percent >= 0 && percent <= kMostFailOver)) {
    std::fprintf(err, "vorla: --fail-over: '%s': give a slowdown in percent from 0 to %d, as in 5%%\n",
                 os::TerminalSafe(arg).c_str(), kMostFailOver);
    return false;
  }
  // Kept as a fraction: "5%" and "5" both give 0.05.
  o.fail_over = percent / 100;
  return true;
}

}  // namespace

// The result points into argv for its names and paths instead of copying them, so argv must
// outlive it. Any error returns at once through UsageError, which means that only the first
// mistake is reported.
Options ParseOptions(int argc, char** argv, std::FILE* err) {
  Options o;
  bool help = false, version = false, history = false;
  opterr = 0;  // said here, with the program's own name
  // getopt keeps its position in this global; setting it makes each call start from the first
  // argument.
  optind = 1;
  for (;;) {
    int index = 0;
    // The leading ':' makes getopt return ':' for a missing argument, which the error branch needs
    // to tell that case from an unknown option, returned as '?'.
    int c = getopt_long(argc, argv, ":hVC:", kLongOptions, &index);
    if (c == -1) break;
    switch (c) {
      case 'h':
        help = true;
        break;
      case 'V':
        version = true;
        break;
      case 'C':
        // Options that hold a single value keep the last one given; --history and --compare
        // collect theirs in order.
        o.directory = optarg;
        break;
      case kJson:
        o.json = optarg;
        break;
      case kMetrics:
        o.metrics = optarg;
        break;
      case kSync:
        o.sync = true;
        break;
      case kHistory:
        history = true;
        // optarg is null for a bare --history, and the null is stored on purpose: it stands for
        // the report file, and code that walks this list has to allow for it.
        o.history.push_back(optarg);
        break;
      case kCsv:
        o.csv = true;
        break;
      case kSvg:
        o.svg = optarg;
        break;
      case kAll:
        o.all = true;
        break;
      case kDrive:
        if (!ParseDrive(optarg, o, err)) return UsageError(err);
        break;
      case kDescribe:
        if (!ParseDescribe(optarg, o, err)) return UsageError(err);
        break;
      case kBatch:
        o.batch = true;
        break;
      case kQuiet:
        o.quiet = true;
        break;
      case kRounds:
        if (!ParseRounds(optarg, o, err)) return UsageError(err);
        break;
      case kCompare:
        o.compare.push_back(optarg);
        break;
      case kFailOver:
        if (!ParseFailOver(optarg, o, err)) return UsageError(err);
        break;
      case ':':
      default: {
        // The option as given: the argument it came in, for a long one.
        // Any bytes may come in it: escaped before they reach the terminal.
        std::string safe = os::TerminalSafe(argv[optind - 1]);
        const char* given = safe.c_str();
        std::string letter = os::TerminalSafe(std::string(1, static_cast<char>(optopt)));
        bool long_form = std::strncmp(given, "--", 2) == 0;
        // The length of the option's name without its argument: for "--csv=x" it is 5, so the
        // messages print "--csv".
        int name = static_cast<int>(std::strcspn(given, "="));
        // For long options optopt tells the remaining cases apart: getopt_long sets it to the
        // option's value when a known option got an argument it does not take ("--csv=x"), and to
        // 0 when the name is not recognized ("--bogus").
        if (c == ':' && long_form) std::fprintf(err, "vorla: option '%s' requires an argument\n", given);
        else if (c == ':') std::fprintf(err, "vorla: option requires an argument -- '%s'\n", letter.c_str());
        else if (long_form && optopt != 0)
          std::fprintf(err, "vorla: option '%.*s' doesn't allow an argument\n", name, given);
        else if (long_form) std::fprintf(err, "vorla: unrecognized option '%.*s'\n", name, given);
        else std::fprintf(err, "vorla: invalid option -- '%s'\n", letter.c_str());
        return UsageError(err);
      }
    }
  }
  // Once getopt is done, optind is the index of the first argument that is not an option. The
  // program takes none, so a file set apart from --history by a space is refused here.
  if (optind < argc) {
    std::fprintf(err, "vorla: unexpected argument '%s'\n", os::TerminalSafe(argv[optind]).c_str());
    return UsageError(err);
  }
  // An empty name names no file: said now rather than found at the end.
  std::vector<std::pair<const char*, const char*>> names = {
      {"--json", o.json}, {"--metrics", o.metrics}, {"--svg", o.svg}};
  // Counted before the history and compare names join the list, because there "-" means standard
  // input and must not count as an output.
  int standard_outputs = 0;
  for (const auto& [option, name] : names)
    if (name && std::strcmp(name, os::kStandardOutputName) == 0) ++standard_outputs;
  for (const char* h : o.history) names.emplace_back("--history", h);
  for (const char* c : o.compare) names.emplace_back("--compare", c);
  for (const auto& [option, name] : names) {
    // A null name is an option not given, or a --history without a file, and passes.
    if (name && !*name) {
      std::fprintf(err, "vorla: %s: the file name is empty\n", option);
      return UsageError(err);
    }
  }
  if (standard_outputs > 1) {
    std::fputs("vorla: only one of --json, --metrics and --svg may be - (standard output)\n", err);
    return UsageError(err);
  }
  if (o.csv && !history) {
    std::fputs("vorla: --csv goes with --history\n", err);
    return UsageError(err);
  }
  if (o.svg && !history) {
    std::fputs("vorla: --svg goes with --history\n", err);
    return UsageError(err);
  }
  if (o.all && !history) {
    std::fputs("vorla: --all goes with --history\n", err);
    return UsageError(err);
  }
  if (!o.compare.empty() && !history) {
    std::fputs("vorla: --compare goes with --history (the runs to compare with it)\n", err);
    return UsageError(err);
  }
  // Tests whether a bound was given, not its value: --fail-over=0 needs --compare as well.
  if (o.fail_over && o.compare.empty()) {
    std::fputs("vorla: --fail-over goes with --compare\n", err);
    return UsageError(err);
  }
  auto standard = [](const char* path) { return path && std::strcmp(path, "-") == 0; };
  // Counts "-" over both lists together, so "--history=- --compare=-" makes two and is refused.
  // The lambda lets null through because a bare --history puts one in the list.
  if (!o.compare.empty() && std::count_if(o.history.begin(), o.history.end(), standard) +
                                    std::count_if(o.compare.begin(), o.compare.end(), standard) >
                                1) {
    std::fputs("vorla: standard input (-) can be read once: give it for one input\n", err);
    return UsageError(err);
  }
  if (o.quiet && !o.batch) {
    std::fputs("vorla: --quiet goes with --batch\n", err);
    return UsageError(err);
  }
  if (o.svg && o.csv) {
    std::fputs("vorla: --csv and --svg are two forms of the history: give one\n", err);
    return UsageError(err);
  }
  // Help wins over version, and version over history, whatever their order on the line. This comes
  // after all the checks, so "--help --csv" is still a usage error.
  o.action = help      ? Options::Action::kHelp
             : version ? Options::Action::kVersion
             : history ? Options::Action::kHistory
                       : Options::Action::kRun;
  return o;
}

namespace {

// A file an option names: refused, with the reason, when it could not be
// written as the option needs. The write at the end asks the same judge.
bool CheckFile(const char* option, const char* path, os::OutputUse use, std::FILE* err) {
  // An option not given has nothing to check, which lets the callers pass their paths without
  // looking first.
  if (!path) return true;
  // Only the verdict is used; the plan is dropped, since the file may change before it is written
  // and is judged afresh then.
  os::OutputPlan plan;
  std::uint16_t rc = os::QueryOutput(path, use, &plan);
  if (rc == os::kNoError) return true;
  std::fprintf(err, "vorla: %s: %s: %s\n", option, os::TerminalSafe(path).c_str(), os::ErrorReason(rc));
  return false;
}

}  // namespace

bool CheckOutputFiles(const Options& options, std::FILE* err) {
  // Stops at the first refusal, so one reason is printed even when both files are unfit.
  return CheckFile("--json", options.json, os::OutputUse::kAppend, err) &&
         CheckFile("--metrics", options.metrics, os::OutputUse::kWhole, err);
}

bool CheckSvgFile(const Options& options, std::FILE* err) {
  return CheckFile("--svg", options.svg, os::OutputUse::kWhole, err);
}

// Copies the options into the globals that the run reads, so it has to come before the run starts.
// The record and metrics paths are copied as pointers, still into argv.
void ApplyOptions(const Options& options) {
  disktest::device_mode = options.sync;
  record_path = options.json;
  metrics_path = options.metrics;
  // Starts from the defaults, so whatever the options leave out keeps its default value instead of
  // one set earlier.
  run_inputs = RunInputs{};
  // Zero means no letter was given, and the default drive stays.
  if (options.drive) run_inputs.drive = options.drive;
  // Called with or without --drive: the directory is null when none was given.
  os::DriveMap('C', options.drive_directory);
  for (int f = 0; f < report::kFieldCount; ++f)
    if (options.fields[f]) run_inputs.fields[f] = *options.fields[f];
  run_inputs.ask = !options.batch;
}

// Only the exact name "-" counts; "./-" is an ordinary file of that name.
bool SomeOutputIsStandard(const Options& options) {
  for (const char* path : {options.json, options.metrics, options.svg})
    if (path && std::strcmp(path, "-") == 0) return true;
  return false;
}

void PrintTryHelp(std::FILE* err) { std::fputs("Try 'vorla --help' for more information.\n", err); }

// Written with fputs because the text contains percent signs, such as "95%", which printf would
// take for conversions.
void PrintHelp(std::FILE* out) { std::fputs(kHelpText, out); }

// The version is joined to the text by the compiler, so VORLA_VERSION has to be a string literal.
void PrintVersion(std::FILE* out) { std::fputs("vorla " VORLA_VERSION "\n", out); }

}  // namespace control
