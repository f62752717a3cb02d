#include "os/scratch.h"

#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>

namespace os {

namespace {

constexpr int kSlots = 16;
constexpr int kPathMax = 4096;
enum : int { kFree, kBusy, kLive };

// Changes take the mutex; the signal handler takes nothing and reads only
// slots whose state says their path is complete.
struct Slot {
  std::atomic<int> state{kFree};
  char path[kPathMax];
};

Slot slots[kSlots];
std::mutex changing;

}  // namespace

// A file replaced again (the same test in a later run, after a failure left
// it listed) keeps its one entry, so the table does not fill up.
void ScratchAdd(const char* path) {
  if (std::strlen(path) >= kPathMax) return;
  std::lock_guard<std::mutex> hold(changing);
  Slot* free = nullptr;
  for (Slot& s : slots) {
    int state = s.state.load(std::memory_order_relaxed);
    if (state == kLive && std::strcmp(s.path, path) == 0) return;
    if (state == kFree && !free) free = &s;
  }
  if (!free) return;
  free->state.store(kBusy, std::memory_order_relaxed);
  std::strcpy(free->path, path);
  free->state.store(kLive, std::memory_order_release);
}

void ScratchRemove(const char* path) {
  std::lock_guard<std::mutex> hold(changing);
  for (Slot& s : slots) {
    if (s.state.load(std::memory_order_relaxed) == kLive && std::strcmp(s.path, path) == 0) {
      s.state.store(kFree, std::memory_order_release);
      return;
    }
  }
}

void ScratchDeleteAll() {
  for (Slot& s : slots) {
    if (s.state.load(std::memory_order_acquire) == kLive) ::unlink(s.path);
  }
}

}  // namespace os
