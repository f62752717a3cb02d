#include "history/spool.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "os/os.h"

namespace history {

namespace {

constexpr std::size_t kReadBack = 256u << 10;  // the file's bytes read back at a time

void PutLength(std::string& s, std::size_t n) {
  auto v = static_cast<std::uint32_t>(n);
  s.append(reinterpret_cast<const char*>(&v), sizeof v);
}

}  // namespace

Spool::~Spool() {
  if (file_ != os::kNoHandle) os::DosClose(file_);
}

bool Spool::Fail() {
  failed_ = true;
  error_ = errno;
  return false;
}

// What is in memory goes to the end of the file, which is made the first
// time.
bool Spool::Flush() {
  if (file_ == os::kNoHandle) file_ = os::NamelessFile();
  if (file_ == os::kNoHandle || !os::WriteAll(file_, memory_.data(), memory_.size())) return Fail();
  size_ += memory_.size();
  memory_.clear();
  return true;
}

void Spool::Append(std::string_view head, std::string_view rest) {
  if (failed_ || reading_) return;
  const std::size_t size = head.size() + rest.size();
  if (size > UINT32_MAX) {
    failed_ = true;
    return;
  }
  PutLength(memory_, size);
  memory_.append(head).append(rest);
  if (memory_.size() > in_memory_) Flush();
}

// At least count bytes of the file's unread ones in memory_ from at_.
bool Spool::Fill(std::size_t count) {
  memory_.erase(0, at_);
  at_ = 0;
  while (memory_.size() < count) {
    std::size_t want = std::max(count - memory_.size(), kReadBack);
    std::size_t had = memory_.size();
    memory_.resize(had + want);
    long n = os::ReadAt(file_, memory_.data() + had, want, read_);
    memory_.resize(had + (n > 0 ? static_cast<std::size_t>(n) : 0));
    if (n == 0) errno = EIO;  // shorter than what was kept
    if (n <= 0) return false;
    read_ += static_cast<unsigned long long>(n);
  }
  return true;
}

bool Spool::Next(std::string* block) {
  if (failed_) return false;
  const bool in_file = file_ != os::kNoHandle;
  if (!reading_) {
    reading_ = true;
    if (in_file && !memory_.empty() && !Flush()) return false;
  }
  std::uint32_t n = 0;
  if (memory_.size() - at_ < sizeof n) {
    if (!in_file || read_ == size_) return false;
    if (!Fill(sizeof n)) return Fail();
  }
  std::memcpy(&n, memory_.data() + at_, sizeof n);
  if (memory_.size() - at_ - sizeof n < n && (!in_file || !Fill(sizeof n + n))) return Fail();
  block->assign(memory_, at_ + sizeof n, n);
  at_ += sizeof n + n;
  return true;
}

}  // namespace history
