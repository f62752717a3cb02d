// The history's inputs: each opened, read and told apart by its content
// (a report file or a record), into runs, the inputs merged by start time.
#pragma once

#include <cstddef>
#include <cstdio>
#include <vector>

#include "history/run.h"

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

// Reads every input in turn into runs, their texts kept in pool, and
// hands them to sink in order: each input in its own order (the order its
// runs were written in, whatever their clocks said), several inputs merged
// by start time (a run without one stays after the run before it). A file
// is opened without waiting and read only: the report file named by
// default must be a regular file, a stream (a pipe, "-") is read when
// named. A report whose run still holds it has that run "in progress".
// With one input each run goes on as soon as its place is sure. Messages
// go to err as "vorla: FILE: reason". Returns the exit code: 0 when a run
// was read or no input failed, else 1; into *runs (if given) how many
// there were, unreadable ones included.
int ReadInputs(const Inputs& inputs, Pool& pool, RunSink& sink, std::FILE* err, std::size_t* runs = nullptr);

// "vorla: what: why" on err, each escaped for a terminal.
void SayError(std::FILE* err, const char* what, const char* why);

}  // namespace history
