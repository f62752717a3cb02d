#include "os/scratch.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "os/drives.h"
#include "os/errors.h"

namespace os {

namespace {

constexpr int kSlots = 16;
constexpr std::size_t kNameMax = 256;
enum : int { kFree, kBusy, kLive };

// A slot is claimed by moving it from free to busy, filled, then published
// as live. A live slot is read by any thread (looking for its own file),
// so a slot claimed again, or updated for a file made again, waits for the
// readers still at it before it is written; nothing else waits.
struct Slot {
  std::atomic<int> state{kFree};
  std::atomic<int> readers{0};
  int dir = AT_FDCWD;
  unsigned long long device = 0, inode = 0;
  char name[kNameMax];
};

Slot slots[kSlots];
std::atomic<bool> sealed{false};
std::atomic<int> opening{0};

// Whether the slot is live and names `name` in `dir`, and then its file's
// device and inode (where asked). Counted as a reader first, so that a
// claim or an update of the slot made meanwhile waits (Claimed); one that
// came before is seen as not live.
bool LiveAndSame(Slot& s, int dir, const char* name, unsigned long long* device = nullptr,
                 unsigned long long* inode = nullptr) {
  s.readers.fetch_add(1);
  bool same = s.state.load() == kLive && s.dir == dir && std::strcmp(s.name, name) == 0;
  if (same && device) *device = s.device;
  if (same && inode) *inode = s.inode;
  s.readers.fetch_sub(1);
  return same;
}

// A slot just moved to busy, once no reader is at it (a reader is there
// for the length of a comparison). The moves are sequentially consistent,
// as the readers' count is: a reader either is counted here or sees busy.
void Claimed(Slot& s) {
  while (s.readers.load() != 0) ::sched_yield();
}

}  // namespace

// An open that begins after the removal has begun must not make a file at
// all: the process may end before it could delete it.
bool ScratchEnter() {
  opening.fetch_add(1);
  if (!sealed.load()) return true;
  opening.fetch_sub(1);
  return false;
}
void ScratchLeave() { opening.fetch_sub(1); }

// A file replaced again (the same test in a later run) keeps its one entry,
// so the table does not fill up.
void ScratchAdd(int dir, const char* name, unsigned long long device, unsigned long long inode) {
  if (sealed.load()) {
    ::unlinkat(dir, name, 0);
    return;
  }
  if (std::strlen(name) >= kNameMax) return;
  for (Slot& s : slots) {
    if (!LiveAndSame(s, dir, name)) continue;
    int expected = kLive;
    if (!s.state.compare_exchange_strong(expected, kBusy)) continue;
    Claimed(s);
    s.device = device;
    s.inode = inode;
    s.state.store(kLive);
    return;
  }
  for (Slot& s : slots) {
    int expected = kFree;
    if (!s.state.compare_exchange_strong(expected, kBusy)) continue;
    Claimed(s);
    s.dir = dir;
    s.device = device;
    s.inode = inode;
    std::strcpy(s.name, name);
    s.state.store(kLive);
    return;
  }
}

void ScratchRemove(int dir, const char* name) {
  for (Slot& s : slots) {
    if (!LiveAndSame(s, dir, name)) continue;
    int expected = kLive;
    if (s.state.compare_exchange_strong(expected, kBusy)) s.state.store(kFree);
    return;
  }
}

std::uint16_t ScratchCheck(const char* name, FileHandle handle) {
  int dir = AT_FDCWD;
  const char* rest = name;
  struct stat st {};
  if (!DriveLocate(name, &dir, &rest)) return ERROR_INVALID_DRIVE;
  if (::fstat(handle, &st) != 0) return ErrorFromErrno(errno);
  for (Slot& s : slots) {
    unsigned long long device = 0, inode = 0;
    if (!LiveAndSame(s, dir, rest, &device, &inode)) continue;
    if (S_ISREG(st.st_mode) && device == st.st_dev && inode == st.st_ino) return kNoError;
    break;
  }
  ScratchRemove(dir, rest);
  return FailBecause(ERROR_ACCESS_DENIED, "not the file this run wrote");
}

void ScratchDeleteAll() {
  sealed.store(true);
  // An open in progress either sees the seal and deletes its own file, or
  // is waited for here (a little while: a hung file system must not keep
  // the process from ending).
  for (int waited = 0; opening.load() != 0 && waited < 2000; ++waited) {
    timespec ms{0, 1000000};
    ::nanosleep(&ms, nullptr);
  }
  for (Slot& s : slots) {
    s.readers.fetch_add(1);
    if (s.state.load() == kLive) ::unlinkat(s.dir, s.name, 0);
    s.readers.fetch_sub(1);
  }
}

}  // namespace os
