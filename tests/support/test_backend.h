// A backend for running the program in-process: real files (in the test's
// directory), the screen recorded instead of written, a clock and keys
// scripted by the test, a fixed date, time and version.
#pragma once

#include <atomic>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "os/backend.h"
#include "tests/support/layer.h"

namespace vtest {

class TestBackend : public Layer {
 public:
  TestBackend();

  // Screen bytes as the program sent them (code page 437, not converted).
  std::string screen() const;
  void clearScreen();

  // Clock. Calls from the thread that built the backend (the run's main
  // thread) take the scripted values in turn, then keep the last one; other
  // threads read `worker_msecs`.
  void scriptMainClock(std::vector<std::uint32_t> values);
  std::atomic<std::uint32_t> worker_msecs{0};

  // Keys as key words (scan code high, character low). When the script is
  // used up, KbdCharIn records a failure and answers Esc.
  void scriptKeys(std::vector<std::uint16_t> keys);

  os::LocalTime local_time{9, 4, 7, 5, 3, 1991};
  std::uint8_t major = 10, minor = 30, revision = 0;

  std::uint16_t DosWrite(os::FileHandle h, const void* b, std::uint16_t n, std::uint16_t* a) override;
  std::uint16_t DosQHandType(os::FileHandle h, std::uint16_t* type, std::uint16_t* attribute) override;
  std::uint16_t KbdCharIn(os::KBDKEYINFO* key, std::uint16_t wait, std::uint16_t keyboard) override;
  void DosExit(std::uint16_t action, std::uint16_t code) override;
  std::uint32_t msecs() override;
  // The scripted milliseconds, as whole milliseconds of nanoseconds; or,
  // with nanos_step set, one clock of nanoseconds for every thread that
  // steps by it at each reading, its milliseconds derived from the same
  // reading as the real clock's are.
  std::uint32_t stamp(std::uint64_t* nanos) override;
  std::atomic<std::uint64_t> nanos_step{0};
  std::atomic<std::uint64_t> nanos_now{0};
  os::LocalTime localTime() override { return local_time; }
  void version(std::uint8_t* ma, std::uint8_t* mi, std::uint8_t* r) override {
    *ma = major;
    *mi = minor;
    *r = revision;
  }
  std::uint32_t seconds1970() override { return 668167447u; }

 private:
  std::thread::id main_;
  mutable std::mutex mu_;
  std::string screen_;
  std::deque<std::uint32_t> clock_;
  std::uint32_t last_ = 0;
  std::deque<std::uint16_t> keys_;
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

// All a temporary file (std::tmpfile) holds, from its start; closes it.
std::string ReadAndClose(std::FILE* f);

// A second user for the tests of shared directories: whether this process
// (root) can run commands as nobody, and a shell command run so, its exit
// status returned.
bool CanRunAsNobody();
int AsNobody(const std::string& command);

// Whether this user may make a file in dir (one is made and removed).
bool Writable(const std::string& dir);
// Whether path is a file this user may run.
bool Executable(const char* path);
// Whether dir's file system keeps its files in memory alone, as a run's
// record says of its drive.
bool InMemory(const std::string& dir);
// A directory in memory this user may write (/dev/shm), or "" for none.
std::string MemoryDirectory();

}  // namespace vtest
