#include "history/workers.h"

#include <malloc.h>

namespace history {

namespace {

constexpr unsigned kMostWorkers = 16;

}  // namespace

Workers::Workers(unsigned count) {
  // One heap for every thread: a heap of its own for each would keep what
  // that thread freed, and memory would grow with the threads.
  ::mallopt(M_ARENA_MAX, 1);
  if (count == 0) {
    count = std::thread::hardware_concurrency();
    if (count == 0) count = 1;
    if (count > kMostWorkers) count = kMostWorkers;
  }
  for (unsigned i = 0; i < count; ++i) threads_.emplace_back([this] { Work(); });
}

Workers::~Workers() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
  }
  ready_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void Workers::Push(std::function<void()> task) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  ready_.notify_one();
}

// Tasks still queued when the workers end are done first: each one's
// future is waited for by someone.
void Workers::Work() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      ready_.wait(lock, [this] { return ending_ || !tasks_.empty(); });
      if (tasks_.empty()) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
  }
}

}  // namespace history
