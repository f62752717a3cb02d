// One table of operations behind every service of os.h. The services are
// one-line wrappers that forward to the installed backend; the real one is
// PosixBackend, tests install their own (or wrap the real one) to script the
// clock and the keys, record the screen, or fail a chosen call.
#pragma once

#include "os/os.h"
#include "os/output.h"

namespace os {

struct LocalTime {
  std::uint8_t hour, minutes, seconds;
  std::uint8_t day, month;
  std::uint16_t year;
};

class Backend {
 public:
  virtual ~Backend() = default;

  virtual std::uint16_t DosOpen(const char* name, FileHandle* handle, std::uint16_t* action,
                                std::uint32_t size, std::uint16_t attribute, std::uint16_t flags,
                                std::uint16_t mode) = 0;
  virtual std::uint16_t DosRead(FileHandle handle, void* buffer, std::uint16_t count,
                                std::uint16_t* actual) = 0;
  virtual std::uint16_t DosWrite(FileHandle handle, const void* buffer, std::uint16_t count,
                                 std::uint16_t* actual) = 0;
  virtual std::uint16_t DosClose(FileHandle handle) = 0;
  virtual std::uint16_t DosDelete(const char* name) = 0;
  virtual std::uint16_t DosResetBuffer(FileHandle handle) = 0;
  virtual std::uint16_t DosChDir(const char* name) = 0;
  virtual std::uint16_t DosQHandType(FileHandle handle, std::uint16_t* type, std::uint16_t* attribute) = 0;
  virtual std::uint16_t DosChgFilePtr(FileHandle handle, std::int32_t distance, std::uint16_t method,
                                      std::uint64_t* position) = 0;
  virtual std::uint16_t DosNewSize(FileHandle handle, std::uint64_t size) = 0;
  virtual std::uint16_t DosQFSInfo(std::uint16_t drive, std::uint16_t level, void* buffer,
                                   std::uint16_t size) = 0;
  virtual std::uint16_t DosCreateThread(void (*entry)(), ThreadId* tid, void* stacktop) = 0;
  virtual void DosExit(std::uint16_t action, std::uint16_t code) = 0;
  virtual std::uint16_t KbdCharIn(KBDKEYINFO* key, std::uint16_t wait, std::uint16_t keyboard) = 0;
  // The files the command line names (output.h).
  virtual std::uint16_t QueryOutput(const char* name, OutputUse use, OutputPlan* plan) = 0;
  virtual std::uint16_t OpenOutput(const OutputPlan& plan, FileHandle* handle) = 0;
  virtual std::uint16_t CloseOutput(FileHandle handle, bool keep) = 0;

  // The live fields of GINFOSEG.
  virtual std::uint32_t msecs() = 0;
  // msecs() with the nanoseconds of the same reading; a backend with a
  // clock of milliseconds only gives them as whole milliseconds.
  virtual std::uint32_t stamp(std::uint64_t* nanos) {
    std::uint32_t ms = msecs();
    *nanos = static_cast<std::uint64_t>(ms) * 1000000u;
    return ms;
  }
  virtual LocalTime localTime() = 0;
  virtual void version(std::uint8_t* major, std::uint8_t* minor, std::uint8_t* revision) = 0;
  // Seconds since 1970, for the segment's first word.
  virtual std::uint32_t seconds1970() = 0;
  // Whether DosRead and DosWrite of a file are the system's read and write
  // and nothing else, so that a timed loop may make them itself
  // (direct_files.h). A layer that sees or changes the calls says no.
  virtual bool plainFiles() const { return false; }
  // The calling thread's bytes fetched from storage so far (thread_io.h).
  virtual std::uint16_t threadDeviceReads(std::uint64_t* bytes) = 0;
};

// Forwards every operation to another backend; a test layer derives from it
// and overrides only what it changes.
class ForwardingBackend : public Backend {
 public:
  explicit ForwardingBackend(Backend& inner) : inner_(inner) {}
  // Never a copy: a ForwardingBackend handed another one (a test layer
  // over a test layer) must forward to it, not copy where it forwards.
  ForwardingBackend(const ForwardingBackend&) = delete;
  ForwardingBackend& operator=(const ForwardingBackend&) = delete;
  std::uint16_t DosOpen(const char* name, FileHandle* handle, std::uint16_t* action, std::uint32_t size,
                        std::uint16_t attribute, std::uint16_t flags, std::uint16_t mode) override {
    return inner_.DosOpen(name, handle, action, size, attribute, flags, mode);
  }
  std::uint16_t DosRead(FileHandle h, void* b, std::uint16_t n, std::uint16_t* a) override {
    return inner_.DosRead(h, b, n, a);
  }
  std::uint16_t DosWrite(FileHandle h, const void* b, std::uint16_t n, std::uint16_t* a) override {
    return inner_.DosWrite(h, b, n, a);
  }
  std::uint16_t DosClose(FileHandle h) override { return inner_.DosClose(h); }
  std::uint16_t DosDelete(const char* name) override { return inner_.DosDelete(name); }
  std::uint16_t DosResetBuffer(FileHandle h) override { return inner_.DosResetBuffer(h); }
  std::uint16_t DosChDir(const char* name) override { return inner_.DosChDir(name); }
  std::uint16_t DosQHandType(FileHandle h, std::uint16_t* t, std::uint16_t* a) override {
    return inner_.DosQHandType(h, t, a);
  }
  std::uint16_t DosChgFilePtr(FileHandle h, std::int32_t d, std::uint16_t m, std::uint64_t* p) override {
    return inner_.DosChgFilePtr(h, d, m, p);
  }
  std::uint16_t DosNewSize(FileHandle h, std::uint64_t s) override { return inner_.DosNewSize(h, s); }
  std::uint16_t DosQFSInfo(std::uint16_t d, std::uint16_t l, void* b, std::uint16_t n) override {
    return inner_.DosQFSInfo(d, l, b, n);
  }
  std::uint16_t DosCreateThread(void (*e)(), ThreadId* t, void* s) override {
    return inner_.DosCreateThread(e, t, s);
  }
  void DosExit(std::uint16_t action, std::uint16_t code) override { inner_.DosExit(action, code); }
  std::uint16_t KbdCharIn(KBDKEYINFO* k, std::uint16_t w, std::uint16_t kb) override {
    return inner_.KbdCharIn(k, w, kb);
  }
  std::uint16_t QueryOutput(const char* n, OutputUse u, OutputPlan* p) override {
    return inner_.QueryOutput(n, u, p);
  }
  std::uint16_t OpenOutput(const OutputPlan& p, FileHandle* h) override { return inner_.OpenOutput(p, h); }
  std::uint16_t CloseOutput(FileHandle h, bool keep) override { return inner_.CloseOutput(h, keep); }
  std::uint32_t msecs() override { return inner_.msecs(); }
  std::uint32_t stamp(std::uint64_t* nanos) override { return inner_.stamp(nanos); }
  LocalTime localTime() override { return inner_.localTime(); }
  void version(std::uint8_t* ma, std::uint8_t* mi, std::uint8_t* r) override { inner_.version(ma, mi, r); }
  std::uint32_t seconds1970() override { return inner_.seconds1970(); }
  std::uint16_t threadDeviceReads(std::uint64_t* bytes) override { return inner_.threadDeviceReads(bytes); }

 protected:
  Backend& inner_;
};

// Installs the backend every service forwards to and returns the previous
// one. Install before the run starts; nothing may call a service meanwhile.
Backend* InstallBackend(Backend* backend);
Backend& CurrentBackend();

}  // namespace os
