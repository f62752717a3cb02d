#include "os/scratch.h"

#include <unistd.h>

#include <atomic>
#include <cstring>

namespace os {

namespace {

constexpr int kSlots = 16;
constexpr int kPathMax = 4096;
enum : int { kFree, kBusy, kLive };

struct Slot {
  std::atomic<int> state{kFree};
  char path[kPathMax];
};

Slot slots[kSlots];

}  // namespace

void ScratchAdd(const char* path) {
  if (std::strlen(path) >= kPathMax) return;
  for (Slot& s : slots) {
    int expected = kFree;
    if (s.state.compare_exchange_strong(expected, kBusy, std::memory_order_acquire)) {
      std::strcpy(s.path, path);
      s.state.store(kLive, std::memory_order_release);
      return;
    }
  }
}

void ScratchRemove(const char* path) {
  for (Slot& s : slots) {
    int expected = kLive;
    if (s.state.compare_exchange_strong(expected, kBusy, std::memory_order_acquire)) {
      bool same = std::strcmp(s.path, path) == 0;
      s.state.store(same ? kFree : kLive, std::memory_order_release);
      if (same) return;
    }
  }
}

void ScratchDeleteAll() {
  for (Slot& s : slots) {
    if (s.state.load(std::memory_order_acquire) == kLive) ::unlink(s.path);
  }
}

}  // namespace os
