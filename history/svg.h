// The history as a picture: one self-contained SVG document (no script,
// no font or file from outside) that plots the two figures of every run
// over the run number, and each test's write and read totals as a small
// panel of their own, for a browser or for print. Each group of runs that
// may be compared (groups.h) is a series of its own, in its own ink and
// shape: a line joins a group's runs, never runs of two groups.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "history/run.h"

namespace history {

// One run, as far as it is known: a value that is missing is a gap in its
// series, never a zero.
struct SvgRun {
  std::uint32_t number = 0;   // the run's number in the history
  std::string start;          // its start as shown, such as "2026-12-25 04:36"; "" when not known
  std::optional<double> cpu;  // the exact figures
  std::optional<double> disk;
  State state = State::kComplete;  // marked unless complete
  bool sync = false;               // measured with --sync: the device rather than the cache
  std::uint32_t group = 0;         // its group, by SvgHistory::groups
  std::optional<std::uint64_t> write_ns[kTestCount], read_ns[kTestCount];
};

// What a disk test does, for its panel's title.
struct SvgTest {
  unsigned size = 0;  // bytes per record
  unsigned records = 0;
};

struct SvgHistory {
  std::string source;  // what was read, for the title (UTF-8)
  SvgTest tests[kTestCount];
  std::vector<SvgRun> runs;         // in the order they are plotted
  std::vector<std::string> groups;  // each group's name (UTF-8); none: the runs are one group
  std::size_t left_out = 0;         // runs cut short at the form, not drawn
};

// The whole document, UTF-8, ending in a line end.
std::string HistorySvg(const SvgHistory& history);

}  // namespace history
