// The lines that close the table: for each group of comparable runs with
// three runs or more, the medians of its exact figures and their spread
// (the interquartile range: robust against the one run a busy machine
// spoils); how many runs were in groups too small for that; and how many
// runs the listing left out. Taken run by run: only the figures are kept.
#pragma once

#include <cstddef>
#include <cstdio>
#include <deque>
#include <map>
#include <vector>

#include "history/groups.h"
#include "history/run.h"

namespace history {

class Summary {
 public:
  // A run listed. Only a record's exact figures count, and only of a run
  // whose figures stand: not one damaged, stopped (its times hold the
  // stop) or still in progress.
  void Take(const Pool& pool, const Run& run);
  // A report cut short at the form, not listed.
  void LeaveOut() { ++left_out_; }
  // What another took, after what this one did.
  void Merge(Summary&& other);
  // Sorts the figures to give their medians.
  void Print(std::size_t width, std::FILE* out);

 private:
  struct Figures {
    std::size_t runs = 0;
    // In a deque: a million runs' figures need no room to grow in one piece.
    std::deque<double> cpu, disk;
  };
  std::map<Group, Figures> groups_;
  std::size_t left_out_ = 0;
};

}  // namespace history
