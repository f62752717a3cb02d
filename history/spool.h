// Bytes kept in order while a pass goes over the runs, to be read back in
// that order by the next: in memory while they are few, then in a file of
// no name (in TMPDIR), which is gone when the spool is. A spool that
// cannot keep its bytes says so, and its reader then reads the runs again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "os/handles.h"

namespace history {

class Spool {
 public:
  explicit Spool(std::size_t in_memory = kInMemory) : in_memory_(in_memory) {}
  ~Spool();
  Spool(const Spool&) = delete;
  Spool& operator=(const Spool&) = delete;

  // Keeps one block, made of the two pieces given; nothing more is kept
  // once a block could not be, or once reading back has begun.
  void Append(std::string_view head, std::string_view rest = {});
  bool failed() const { return failed_; }
  // The system's error number of the failure (0 for none, or a block too long).
  int error() const { return error_; }

  // The blocks again, one by one in the order kept: false after the last,
  // or when one cannot be read back (then failed()).
  bool Next(std::string* block);

 private:
  static constexpr std::size_t kInMemory = 256u << 10;
  bool Flush();
  bool Fill(std::size_t count);
  bool Fail();

  std::size_t in_memory_;
  // What is kept while it is little; then what goes to the file next;
  // once read back, the file's bytes read and not yet given.
  std::string memory_;
  os::FileHandle file_ = os::kNoHandle;
  unsigned long long size_ = 0;  // kept in the file
  unsigned long long read_ = 0;  // of the file, read back
  std::size_t at_ = 0;           // in memory_, read back
  bool failed_ = false;
  bool reading_ = false;  // read back: nothing more is kept
  int error_ = 0;
};

}  // namespace history
