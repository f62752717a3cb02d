// The real backend: the services on Linux and POSIX.
#pragma once

#include <cstddef>

#include "os/backend.h"

namespace os {

class PosixBackend : public Backend {
 public:
  std::uint16_t DosOpen(const char* name, FileHandle* handle, std::uint16_t* action, std::uint32_t size,
                        std::uint16_t attribute, std::uint16_t flags, std::uint16_t mode) override;
  std::uint16_t DosRead(FileHandle handle, void* buffer, std::uint16_t count, std::uint16_t* actual) override;
  std::uint16_t DosWrite(FileHandle handle, const void* buffer, std::uint16_t count,
                         std::uint16_t* actual) override;
  std::uint16_t DosClose(FileHandle handle) override;
  std::uint16_t DosDelete(const char* name) override;
  std::uint16_t DosResetBuffer(FileHandle handle) override;
  std::uint16_t DosChDir(const char* name) override;
  std::uint16_t DosQHandType(FileHandle handle, std::uint16_t* type, std::uint16_t* attribute) override;
  std::uint16_t DosChgFilePtr(FileHandle handle, std::int32_t distance, std::uint16_t method,
                              std::uint64_t* position) override;
  std::uint16_t DosNewSize(FileHandle handle, std::uint64_t size) override;
  std::uint16_t DosQFSInfo(std::uint16_t drive, std::uint16_t level, void* buffer,
                           std::uint16_t size) override;
  std::uint16_t DosCreateThread(void (*entry)(), ThreadId* tid, void* stacktop) override;
  void DosExit(std::uint16_t action, std::uint16_t code) override;
  std::uint16_t KbdCharIn(KBDKEYINFO* key, std::uint16_t wait, std::uint16_t keyboard) override;
  std::uint16_t QueryOutput(const char* name, OutputUse use, OutputPlan* plan) override;
  std::uint16_t OpenOutput(const OutputPlan& plan, FileHandle* handle) override;
  std::uint16_t CloseOutput(FileHandle handle, bool keep) override;
  std::uint32_t msecs() override;
  std::uint32_t stamp(std::uint64_t* nanos) override;
  // CLOCK_MONOTONIC in nanoseconds: every stamp is one reading of it.
  virtual std::uint64_t clockNanos();
  LocalTime localTime() override;
  void version(std::uint8_t* major, std::uint8_t* minor, std::uint8_t* revision) override;
  std::uint32_t seconds1970() override;
  // A class below this one that changes the file calls must say no.
  bool plainFiles() const override { return true; }
  // Whether a file put in place whole is made without a name (O_TMPFILE)
  // where the file system can; false makes it under a name of its own at
  // once, as on a file system that cannot.
  bool unnamed_files = true;
  std::uint16_t threadDeviceReads(std::uint64_t* bytes) override;
};

// Prepares the process for a run on the real system: standard handles that
// lead somewhere, screen writes that fail rather than end the process, the
// console's glyph table, and, for a run that draws its screen, the check
// that standard output, when it is a terminal, can place the cursor.
// Returns false after saying on standard error why the run cannot start.
bool PosixStart(bool screen = true);

}  // namespace os
