// The runs of the history as CSV (RFC 4180), a row a run as they are
// listed: a header, then every value of every run in a column of its own.
// The rows are made on the workers, and written in order.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "history/listing.h"

namespace history {

class CsvOutput : public InOrder<std::string> {
 public:
  // inputs: the inputs' names, by Run::input.
  CsvOutput(Workers& workers, const std::vector<std::string>& inputs, std::FILE* out)
      : InOrder(workers), inputs_(inputs), out_(out) {}
  // The header alone, when no run came.
  void Finish();

 protected:
  std::string Make(const Batch& batch) const override;
  void Use(std::string&& rows) override;

 private:
  const std::vector<std::string>& inputs_;
  std::FILE* out_;
  bool header_ = false;
};

}  // namespace history
