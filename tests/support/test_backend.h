// A backend for running the program in-process: real files (in the test's
// directory), the screen recorded instead of written, a clock and keys
// scripted by the test, a fixed date, time and version.
#pragma once

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "os/backend.h"
#include "os/posix_backend.h"

namespace vtest {

class TestBackend : public os::ForwardingBackend {
 public:
  TestBackend();
  ~TestBackend() override;

  // Screen bytes as the program sent them (code page 437, not converted).
  std::string screen() const;
  void clearScreen();

  // Clock. Calls from the thread that built the backend (the run's main
  // thread) take the scripted values in turn, then keep the last one; other
  // threads read `worker_msecs`.
  void scriptMainClock(std::vector<os::ULONG> values);
  std::atomic<os::ULONG> worker_msecs{0};

  // Keys as key words (scan code high, character low). When the script is
  // used up, KbdCharIn records a failure and answers Esc.
  void scriptKeys(std::vector<os::USHORT> keys);

  os::LocalTime local_time{9, 4, 7, 5, 3, 1991};
  os::UCHAR major = 10, minor = 30, revision = 0;

  os::USHORT DosWrite(os::HFILE h, const void* b, os::USHORT n, os::USHORT* a) override;
  os::USHORT KbdCharIn(os::KBDKEYINFO* key, os::USHORT wait, os::USHORT keyboard) override;
  void DosExit(os::USHORT action, os::USHORT code) override;
  os::ULONG msecs() override;
  // The scripted milliseconds, as whole milliseconds of nanoseconds; or,
  // with nanos_step set, one clock of nanoseconds for every thread that
  // steps by it at each reading, its milliseconds derived from the same
  // reading as the real clock's are.
  os::ULONG stamp(std::uint64_t* nanos) override;
  std::atomic<std::uint64_t> nanos_step{0};
  std::atomic<std::uint64_t> nanos_now{0};
  os::LocalTime localTime() override { return local_time; }
  void version(os::UCHAR* ma, os::UCHAR* mi, os::UCHAR* r) override {
    *ma = major;
    *mi = minor;
    *r = revision;
  }
  os::ULONG seconds1970() override { return 668167447u; }

 private:
  os::PosixBackend posix_;
  os::Backend* previous_;
  std::thread::id main_;
  mutable std::mutex mu_;
  std::string screen_;
  std::deque<os::ULONG> clock_;
  os::ULONG last_ = 0;
  std::deque<os::USHORT> keys_;
};

// A fresh empty directory that is the current directory for the test's
// lifetime; the previous one is restored afterwards.
class TempDir {
 public:
  TempDir();
  // Made in the directory base instead of $TMPDIR or /tmp.
  explicit TempDir(const std::string& base);
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string read(const std::string& name) const;  // whole file, "" if absent
  bool exists(const std::string& name) const;
  void write(const std::string& name, const std::string& bytes) const;

 private:
  std::string path_;
  std::string previous_;
};

}  // namespace vtest
