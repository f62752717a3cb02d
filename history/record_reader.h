// Reading a record (--json, JSON Lines) back into runs: one line, one
// run. A line that is not JSON, or not a record this program can read (no
// schema, a newer schema, the wrong types), is an unreadable run that names
// the line; the lines after it are read on. Only the line being read is
// held, and with workers the batches being parsed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <string_view>

#include "history/lines.h"
#include "history/run.h"

namespace history {

// A line longer than this is not a record of this program.
inline constexpr std::size_t kLongestRecord = 1 << 20;

// Lines to a batch, about.
inline constexpr std::size_t kBatchBytes = 128 * 1024;

struct Batch;
struct Parsed;

class RecordReader : public RowSource {
 public:
  // workers: threads that parse at once (lines go to them in batches and
  // come back as runs in their order), 0 to parse each line as it comes.
  RecordReader(Pool& pool, RunSink& sink, std::uint16_t input, unsigned workers = 0);
  ~RecordReader() override;
  void TakeLine(const Line& line) override;
  void End() override;
  bool Holding() const override { return false; }  // the batches keep their own texts

 private:
  void Submit();
  void TakeOldest();
  void Drain();

  Pool& pool_;
  RunSink& sink_;
  std::uint16_t input_;
  unsigned workers_;
  std::unique_ptr<Batch> batch_;
  std::deque<std::future<Parsed>> pending_;
};

}  // namespace history
