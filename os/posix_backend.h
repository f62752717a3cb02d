// The real backend: the services on Linux and POSIX.
#pragma once

#include <cstddef>

#include "os/backend.h"

namespace os {

class PosixBackend : public Backend {
 public:
  USHORT DosOpen(const char* name, HFILE* handle, USHORT* action, ULONG size, USHORT attribute,
                 USHORT flags, USHORT mode) override;
  USHORT DosRead(HFILE handle, void* buffer, USHORT count, USHORT* actual) override;
  USHORT DosWrite(HFILE handle, const void* buffer, USHORT count, USHORT* actual) override;
  USHORT DosClose(HFILE handle) override;
  USHORT DosDelete(const char* name) override;
  USHORT DosResetBuffer(HFILE handle) override;
  USHORT DosChDir(const char* name) override;
  USHORT DosQHandType(HFILE handle, USHORT* type, USHORT* attribute) override;
  USHORT DosChgFilePtr(HFILE handle, LONG distance, USHORT method, ULONG* position) override;
  USHORT DosQFSInfo(USHORT drive, USHORT level, void* buffer, USHORT size) override;
  USHORT DosCreateThread(void (*entry)(), TID* tid, void* stacktop) override;
  void DosExit(USHORT action, USHORT code) override;
  USHORT KbdCharIn(KBDKEYINFO* key, USHORT wait, USHORT keyboard) override;
  ULONG msecs() override;
  ULONG stamp(std::uint64_t* nanos) override;
  // CLOCK_MONOTONIC in nanoseconds: every stamp is one reading of it.
  virtual std::uint64_t clockNanos();
  LocalTime localTime() override;
  void version(UCHAR* major, UCHAR* minor, UCHAR* revision) override;
  ULONG seconds1970() override;
};

// Prepares the process for a run on the real system: standard handles that
// lead somewhere, screen writes that fail rather than end the process, the
// console's glyph table, and the check that standard output, when it is a
// terminal, holds 80 x 25. Returns false after saying on standard error why
// the run cannot start.
bool PosixStart();

// The 80 x 25 check alone, for a terminal of the given size.
bool ConsoleFits(int columns, int rows);

}  // namespace os
