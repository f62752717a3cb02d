// The history's inputs: each opened, told apart by its content (a report
// file or a record), and read in pieces on the workers into runs, the
// inputs merged by start time.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "history/listing.h"
#include "history/run.h"
#include "history/workers.h"

namespace history {

// An input named "-" is standard input.
inline constexpr char kStandardInput[] = "-";

struct Inputs {
  // As given; null (or none at all) for the report file itself, which
  // must be a regular file: a FIFO or a device put in its place is refused.
  std::vector<const char*> paths;
  const char* report_file;  // that file, e.g. "VORLA.LOG"
};

// Whether bytes at the start of an input are a record's: its first byte
// that is not white space opens a JSON object. A report never starts so.
// Unknown while only white space has come.
enum class InputKind : unsigned char { kUnknown, kReport, kRecord };
InputKind KindOf(const char* bytes, std::size_t count);

// "vorla: what: why" on err, each escaped for a terminal.
void SayError(std::FILE* err, const char* what, const char* why);

// Every run of the inputs in the listing's order into sink, its texts
// kept in pool (and the inputs' names after those pool has), for a stage
// that keeps every run (a comparison of two sets). The exit code as
// Reading::Code gives it; into *runs (if given) how many there were,
// unreadable ones included.
int ReadInputs(const Inputs& inputs, Pool& pool, RunSink& sink, std::FILE* err, std::size_t* runs = nullptr);

struct OpenInput;

// The inputs opened, then read as often as the stages need. A file is
// opened without waiting and read only: the report file named by default
// must be a regular file; a device is refused; a stream (a pipe, "-") is
// read when named, to its end, into a file of no name, and then read as a
// file is. A report whose run still holds it has that run "in progress".
// Messages go to err as "vorla: FILE: reason", once for each input.
class Reading {
 public:
  Reading(const Inputs& inputs, Workers& workers, std::FILE* err);
  ~Reading();

  // Every run of each input, in the input's own order, input by input,
  // into listing (when given: the table's first pass); and the order of
  // each record's runs by start time, which the listing follows.
  // Returns how many runs were read, unreadable ones included.
  std::size_t Scan(Listing* listing);
  // Whether List would give listing the runs as Scan gave them: at most
  // one input holds runs, and (once scanned) they are in start order or
  // are a report's. Before Scan, whether that may be so.
  bool ListedAsScanned() const;
  // Every run in the listing's order into listing: each input in its own
  // order (a report in the order its runs were written in, whatever their
  // clocks said; a record by start time), several inputs merged by start
  // time (a run without one stays after the run before it); with once, a
  // report's run that a record of the same start and drive also gives is
  // left out (unless the report is damaged: that is said). Returns how
  // many runs went, unreadable ones included.
  std::size_t List(Listing& listing, bool once = true);

  // The exit code once read: 0 when a run was read or no input failed.
  int Code(std::size_t runs) const { return failed_ && runs == 0 ? 1 : 0; }
  // The inputs' names as given, by Run::input.
  const std::vector<std::string>& names() const { return names_; }

 private:
  Workers& workers_;
  std::FILE* err_;
  bool failed_ = false;
  std::vector<std::string> names_;
  std::vector<std::unique_ptr<OpenInput>> inputs_;
};

}  // namespace history
