// One table of operations behind every service of os.h. The services are
// one-line wrappers that forward to the installed backend; the real one is
// PosixBackend, tests install their own (or wrap the real one) to script the
// clock and the keys, record the screen, or fail a chosen call.
#pragma once

#include "os/os.h"

namespace os {

struct LocalTime {
  UCHAR hour, minutes, seconds;
  UCHAR day, month;
  USHORT year;
};

class Backend {
 public:
  virtual ~Backend() = default;

  virtual USHORT DosOpen(const char* name, HFILE* handle, USHORT* action, ULONG size,
                         USHORT attribute, USHORT flags, USHORT mode) = 0;
  virtual USHORT DosRead(HFILE handle, void* buffer, USHORT count, USHORT* actual) = 0;
  virtual USHORT DosWrite(HFILE handle, const void* buffer, USHORT count, USHORT* actual) = 0;
  virtual USHORT DosClose(HFILE handle) = 0;
  virtual USHORT DosDelete(const char* name) = 0;
  virtual USHORT DosResetBuffer(HFILE handle) = 0;
  virtual USHORT DosChDir(const char* name) = 0;
  virtual USHORT DosQHandType(HFILE handle, USHORT* type, USHORT* attribute) = 0;
  virtual USHORT DosChgFilePtr(HFILE handle, LONG distance, USHORT method, ULONG* position) = 0;
  virtual USHORT DosQFSInfo(USHORT drive, USHORT level, void* buffer, USHORT size) = 0;
  virtual USHORT DosCreateThread(void (*entry)(), TID* tid, void* stacktop) = 0;
  virtual void DosExit(USHORT action, USHORT code) = 0;
  virtual USHORT KbdCharIn(KBDKEYINFO* key, USHORT wait, USHORT keyboard) = 0;

  // The live fields of GINFOSEG.
  virtual ULONG msecs() = 0;
  // msecs() with the nanoseconds of the same reading; a backend with a
  // clock of milliseconds only gives them as whole milliseconds.
  virtual ULONG stamp(std::uint64_t* nanos) {
    ULONG ms = msecs();
    *nanos = static_cast<std::uint64_t>(ms) * 1000000u;
    return ms;
  }
  virtual LocalTime localTime() = 0;
  virtual void version(UCHAR* major, UCHAR* minor, UCHAR* revision) = 0;
  // Seconds since 1970, for the segment's first word.
  virtual ULONG seconds1970() = 0;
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
  USHORT DosOpen(const char* name, HFILE* handle, USHORT* action, ULONG size, USHORT attribute,
                 USHORT flags, USHORT mode) override {
    return inner_.DosOpen(name, handle, action, size, attribute, flags, mode);
  }
  USHORT DosRead(HFILE h, void* b, USHORT n, USHORT* a) override { return inner_.DosRead(h, b, n, a); }
  USHORT DosWrite(HFILE h, const void* b, USHORT n, USHORT* a) override {
    return inner_.DosWrite(h, b, n, a);
  }
  USHORT DosClose(HFILE h) override { return inner_.DosClose(h); }
  USHORT DosDelete(const char* name) override { return inner_.DosDelete(name); }
  USHORT DosResetBuffer(HFILE h) override { return inner_.DosResetBuffer(h); }
  USHORT DosChDir(const char* name) override { return inner_.DosChDir(name); }
  USHORT DosQHandType(HFILE h, USHORT* t, USHORT* a) override { return inner_.DosQHandType(h, t, a); }
  USHORT DosChgFilePtr(HFILE h, LONG d, USHORT m, ULONG* p) override {
    return inner_.DosChgFilePtr(h, d, m, p);
  }
  USHORT DosQFSInfo(USHORT d, USHORT l, void* b, USHORT n) override { return inner_.DosQFSInfo(d, l, b, n); }
  USHORT DosCreateThread(void (*e)(), TID* t, void* s) override { return inner_.DosCreateThread(e, t, s); }
  void DosExit(USHORT action, USHORT code) override { inner_.DosExit(action, code); }
  USHORT KbdCharIn(KBDKEYINFO* k, USHORT w, USHORT kb) override { return inner_.KbdCharIn(k, w, kb); }
  ULONG msecs() override { return inner_.msecs(); }
  ULONG stamp(std::uint64_t* nanos) override { return inner_.stamp(nanos); }
  LocalTime localTime() override { return inner_.localTime(); }
  void version(UCHAR* ma, UCHAR* mi, UCHAR* r) override { inner_.version(ma, mi, r); }
  ULONG seconds1970() override { return inner_.seconds1970(); }

 protected:
  Backend& inner_;
};

// Installs the backend every service forwards to and returns the previous
// one. Install before the run starts; nothing may call a service meanwhile.
Backend* InstallBackend(Backend* backend);
Backend& CurrentBackend();

}  // namespace os
