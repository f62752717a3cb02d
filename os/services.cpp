// The services: each forwards to the installed backend.
#include "os/backend.h"
#include "os/thread_io.h"

namespace os {

namespace {
// Null until InstallBackend is called, and no service tests it, so a backend must be in place
// before the first call. It is a plain pointer without a lock, so install before other threads use
// the services.
Backend* installed = nullptr;
// Shared by all callers. Only DosGetInfoSeg writes to it here, and just the time words; the
// GINFOSEG members below ask the backend instead.
GINFOSEG segment{};
constexpr Selector kGlobalSel = 0x0040;
constexpr Selector kLocalSel = 0x0048;
}  // namespace

// Returns the backend it replaces, null the first time, so that a caller can put it back. Nothing
// is deleted here: both objects stay the caller's.
Backend* InstallBackend(Backend* backend) {
  Backend* previous = installed;
  installed = backend;
  return previous;
}

Backend& CurrentBackend() { return *installed; }

// The unnamed last argument is dropped before the backend sees the call, as in DosDelete and
// DosChDir.
std::uint16_t DosOpen(const char* name, FileHandle* handle, std::uint16_t* action, std::uint32_t size,
                      std::uint16_t attribute, std::uint16_t flags, std::uint16_t mode, std::uint32_t) {
  return installed->DosOpen(name, handle, action, size, attribute, flags, mode);
}
std::uint16_t DosRead(FileHandle h, void* b, std::uint16_t n, std::uint16_t* a) {
  return installed->DosRead(h, b, n, a);
}
std::uint16_t DosWrite(FileHandle h, const void* b, std::uint16_t n, std::uint16_t* a) {
  return installed->DosWrite(h, b, n, a);
}
std::uint16_t DosClose(FileHandle h) { return installed->DosClose(h); }
std::uint16_t DosDelete(const char* name, std::uint32_t) { return installed->DosDelete(name); }
std::uint16_t DosResetBuffer(FileHandle h) { return installed->DosResetBuffer(h); }
std::uint16_t DosChDir(const char* name, std::uint32_t) { return installed->DosChDir(name); }
std::uint16_t DosQHandType(FileHandle h, std::uint16_t* t, std::uint16_t* a) {
  return installed->DosQHandType(h, t, a);
}
std::uint16_t DosChgFilePtr(FileHandle h, std::int32_t d, std::uint16_t m, std::uint64_t* p) {
  return installed->DosChgFilePtr(h, d, m, p);
}
std::uint16_t DosNewSize(FileHandle h, std::uint64_t s) { return installed->DosNewSize(h, s); }
std::uint16_t DosQFSInfo(std::uint16_t d, std::uint16_t l, void* b, std::uint16_t n) {
  return installed->DosQFSInfo(d, l, b, n);
}
std::uint16_t DosCreateThread(void (*e)(), ThreadId* t, void* s) {
  return installed->DosCreateThread(e, t, s);
}
// With PosixBackend this does not return: EXIT_THREAD ends the calling thread, any other action
// removes the scratch files and ends the process with `code`.
void DosExit(std::uint16_t action, std::uint16_t code) { installed->DosExit(action, code); }
std::uint16_t KbdCharIn(KBDKEYINFO* k, std::uint16_t w, std::uint16_t kb) {
  return installed->KbdCharIn(k, w, kb);
}
std::uint16_t ThreadDeviceReads(std::uint64_t* bytes) { return installed->threadDeviceReads(bytes); }

std::uint16_t QueryOutput(const char* name, OutputUse use, OutputPlan* plan) {
  return installed->QueryOutput(name, use, plan);
}
std::uint16_t OpenOutput(const OutputPlan& plan, FileHandle* h) { return installed->OpenOutput(plan, h); }
std::uint16_t CloseOutput(FileHandle h, bool keep) { return installed->CloseOutput(h, keep); }

std::uint16_t DosGetInfoSeg(Selector* global, Selector* local) {
  std::uint32_t now = installed->seconds1970();
  // The cast keeps the low 16 bits and the shift below gives the high ones: 0x12345678 is stored
  // as 0x5678, then 0x1234.
  segment.time[0] = static_cast<std::uint16_t>(now);
  segment.time[1] = static_cast<std::uint16_t>(now >> 16);
  *global = kGlobalSel;
  *local = kLocalSel;
  return kNoError;
}

// The selector is ignored. The pointer stays valid for the whole run, and its time words change
// with the next DosGetInfoSeg.
const GINFOSEG* InfoSegmentOf(Selector) { return &segment; }

std::uint16_t DosGetDateTime(DateTime* now) {
  // One reading fills all the fields, so they belong to the same moment.
  LocalTime t = installed->localTime();
  *now = DateTime{t.hour, t.minutes, t.seconds, 0, t.day, t.month, t.year, 0, 0};
  return kNoError;
}

std::uint32_t GINFOSEG::msecs() const { return installed->msecs(); }
// Both values come from one clock reading, which separate calls could not promise.
std::uint32_t GINFOSEG::msecs(std::uint64_t* nanos) const { return installed->stamp(nanos); }
// Each of these members reads the clock anew: hour() at 10:59:59 and minutes() a second later
// combine to 10:00. Use DosGetDateTime for a consistent set.
std::uint8_t GINFOSEG::hour() const { return installed->localTime().hour; }
std::uint8_t GINFOSEG::minutes() const { return installed->localTime().minutes; }
std::uint8_t GINFOSEG::seconds() const { return installed->localTime().seconds; }
std::uint8_t GINFOSEG::day() const { return installed->localTime().day; }
std::uint8_t GINFOSEG::month() const { return installed->localTime().month; }
std::uint16_t GINFOSEG::year() const { return installed->localTime().year; }
// PosixBackend::version writes through all three pointers untested, so the unwanted values need
// variables too.
std::uint8_t GINFOSEG::uchMajorVersion() const {
  std::uint8_t major = 0, minor = 0, revision = 0;
  installed->version(&major, &minor, &revision);
  return major;
}
std::uint8_t GINFOSEG::uchMinorVersion() const {
  std::uint8_t major = 0, minor = 0, revision = 0;
  installed->version(&major, &minor, &revision);
  return minor;
}
std::uint8_t GINFOSEG::chRevisionLetter() const {
  std::uint8_t major = 0, minor = 0, revision = 0;
  installed->version(&major, &minor, &revision);
  return revision;
}

}  // namespace os
