// --compare: the runs of the base inputs against those of the new ones,
// as a table, as CSV or as a picture, and an exit code a CI job can fail
// on.
#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>

#include "history/inputs.h"

namespace history {

// Exit codes of a comparison beside 0 (nothing slower beyond the bound)
// and 1 (an input could not be read).
inline constexpr int kSlowerBeyondBound = 3;

struct CompareOptions {
  bool csv = false;
  const char* svg = nullptr;  // the picture's file, replaced whole, instead of the table
  std::optional<double>
      fail_over;           // a fraction: exit kSlowerBeyondBound when a figure is surely slower by more
  std::size_t width = 80;  // of the table's lines
};

// The runs of after against those of base.
int CompareHistory(const Inputs& base, const Inputs& after, const CompareOptions& options, std::FILE* out,
                   std::FILE* err);

}  // namespace history
