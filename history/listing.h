// The runs as they are listed: pieces of an input read by the workers,
// the runs of every input in the listing's order, in batches that hold the
// pieces their runs are in, and what takes them: stages whose work on a
// batch runs on the workers while its results are taken in order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <vector>

#include "history/run.h"
#include "history/workers.h"

namespace history {

// A record's line as its order needs it: when it is read for that alone,
// no run is made of it.
struct Start {
  std::int64_t seconds = 0;  // since 1970 (UTC), when it has one
  std::uint64_t place = 0;   // the byte the line starts at in the input
  std::uint32_t line = 0;    // in the input, from 1
  bool has = false;
};

// Runs read from a stretch of an input, with their texts.
struct Piece {
  Pool pool = Pool::Scratch();
  std::vector<Run> runs;
  std::vector<Start> starts;  // in place of runs, read for the order
  std::uint32_t lines = 0;    // read in it, for the lines' numbers in the input
  std::uint32_t reports = 0;  // numbered in it
  std::uint16_t error = 0;    // a read failed: the runs before it are here
};
using PieceRef = std::shared_ptr<const Piece>;

// A run as listed: where its texts are, and its number among the runs
// (0 for lines that are no run).
struct Listed {
  const Pool* pool;
  const Run* run;
  std::uint32_t number;
};

struct Batch {
  std::vector<Listed> runs;
  std::vector<PieceRef> pieces;  // that the runs are in
};
using BatchRef = std::shared_ptr<const Batch>;

class Listing {
 public:
  virtual ~Listing() = default;
  virtual void Take(BatchRef batch) = 0;
  // No batch comes after.
  virtual void End() {}
};

// Makes a result of each batch on the workers, and uses the results in
// the batches' order, with a few batches in the making at a time.
template <typename R>
class InOrder : public Listing {
 public:
  // window: results in the making at most, beside those taken in order.
  explicit InOrder(Workers& workers, std::size_t window = 0)
      : workers_(workers), window_(window ? window : workers.count() / 2 + 2) {}
  ~InOrder() override {
    for (auto& f : pending_) f.wait();
  }
  void Take(BatchRef batch) override {
    Submit([this, batch] { return Make(*batch); });
  }
  void End() override {
    while (!pending_.empty()) UseOldest();
  }

 protected:
  virtual R Make(const Batch& batch) const = 0;  // on a worker
  virtual void Use(R&& result) = 0;              // in order
  // A result made by make() on a worker, used in its turn.
  template <typename F>
  void Submit(F make) {
    if (pending_.size() >= window_) UseOldest();
    pending_.push_back(workers_.Run(std::move(make)));
  }

 private:
  void UseOldest() {
    R result = pending_.front().get();
    pending_.pop_front();
    Use(std::move(result));
  }
  Workers& workers_;
  std::size_t window_;
  std::deque<std::future<R>> pending_;
};

}  // namespace history
