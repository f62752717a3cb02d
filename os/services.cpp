// The services: each forwards to the installed backend.
#include "os/backend.h"

namespace os {

namespace {
Backend* installed = nullptr;
GINFOSEG segment{};
constexpr SEL kGlobalSel = 0x0040;
constexpr SEL kLocalSel = 0x0048;
}  // namespace

Backend* InstallBackend(Backend* backend) {
  Backend* previous = installed;
  installed = backend;
  return previous;
}

Backend& CurrentBackend() { return *installed; }

USHORT DosOpen(const char* name, HFILE* handle, USHORT* action, ULONG size, USHORT attribute,
               USHORT flags, USHORT mode, ULONG) {
  return installed->DosOpen(name, handle, action, size, attribute, flags, mode);
}
USHORT DosRead(HFILE h, void* b, USHORT n, USHORT* a) { return installed->DosRead(h, b, n, a); }
USHORT DosWrite(HFILE h, const void* b, USHORT n, USHORT* a) { return installed->DosWrite(h, b, n, a); }
USHORT DosClose(HFILE h) { return installed->DosClose(h); }
USHORT DosDelete(const char* name, ULONG) { return installed->DosDelete(name); }
USHORT DosResetBuffer(HFILE h) { return installed->DosResetBuffer(h); }
USHORT DosChDir(const char* name, ULONG) { return installed->DosChDir(name); }
USHORT DosQHandType(HFILE h, USHORT* t, USHORT* a) { return installed->DosQHandType(h, t, a); }
USHORT DosChgFilePtr(HFILE h, LONG d, USHORT m, ULONG* p) { return installed->DosChgFilePtr(h, d, m, p); }
USHORT DosQFSInfo(USHORT d, USHORT l, void* b, USHORT n) { return installed->DosQFSInfo(d, l, b, n); }
USHORT DosCreateThread(void (*e)(), TID* t, void* s) { return installed->DosCreateThread(e, t, s); }
void DosExit(USHORT action, USHORT code) { installed->DosExit(action, code); }
USHORT KbdCharIn(KBDKEYINFO* k, USHORT w, USHORT kb) { return installed->KbdCharIn(k, w, kb); }

USHORT DosGetInfoSeg(SEL* global, SEL* local) {
  ULONG now = installed->seconds1970();
  segment.time[0] = static_cast<USHORT>(now);
  segment.time[1] = static_cast<USHORT>(now >> 16);
  *global = kGlobalSel;
  *local = kLocalSel;
  return NO_ERROR;
}

const GINFOSEG* MAKEPGINFOSEG(SEL) { return &segment; }

USHORT DosGetDateTime(DATETIME* now) {
  LocalTime t = installed->localTime();
  *now = DATETIME{t.hour, t.minutes, t.seconds, 0, t.day, t.month, t.year, 0, 0};
  return NO_ERROR;
}

ULONG GINFOSEG::msecs() const { return installed->msecs(); }
ULONG GINFOSEG::msecs(std::uint64_t* nanos) const { return installed->stamp(nanos); }
UCHAR GINFOSEG::hour() const { return installed->localTime().hour; }
UCHAR GINFOSEG::minutes() const { return installed->localTime().minutes; }
UCHAR GINFOSEG::seconds() const { return installed->localTime().seconds; }
UCHAR GINFOSEG::day() const { return installed->localTime().day; }
UCHAR GINFOSEG::month() const { return installed->localTime().month; }
USHORT GINFOSEG::year() const { return installed->localTime().year; }
UCHAR GINFOSEG::uchMajorVersion() const {
  UCHAR major = 0, minor = 0, revision = 0;
  installed->version(&major, &minor, &revision);
  return major;
}
UCHAR GINFOSEG::uchMinorVersion() const {
  UCHAR major = 0, minor = 0, revision = 0;
  installed->version(&major, &minor, &revision);
  return minor;
}
UCHAR GINFOSEG::chRevisionLetter() const {
  UCHAR major = 0, minor = 0, revision = 0;
  installed->version(&major, &minor, &revision);
  return revision;
}

}  // namespace os
