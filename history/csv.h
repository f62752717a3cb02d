// The runs of the history as CSV (RFC 4180), a row a run as it comes: a
// header, then every value of every run in a column of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "history/run.h"

namespace history {

class CsvWriter : public RunSink {
 public:
  CsvWriter(const Pool& pool, std::FILE* out) : pool_(pool), out_(out) {}
  // The header with the first run.
  void Take(const Run& run) override;
  bool Keeps() const override { return false; }
  // The header alone, when no run came.
  void Finish();
  std::size_t rows() const { return rows_; }

 private:
  const Pool& pool_;
  std::FILE* out_;
  bool header_ = false;
  std::uint32_t number_ = 0;  // of the runs
  std::size_t rows_ = 0;
};

}  // namespace history
