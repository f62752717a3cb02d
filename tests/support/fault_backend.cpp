#include "tests/support/fault_backend.h"

#include "os/errors.h"

namespace vtest {

namespace {

// Each worker thread's clock, for the backend that set it going.
struct WorkerClock {
  const void* owner = nullptr;
  std::uint64_t now = 0;  // ms; msecs gives its low 32 bits, as the real clock's ms wrap and its ns do not
};
thread_local WorkerClock worker_clock;

}  // namespace

const char* CallName(Call call) {
  static const char* const kNames[kCallKinds] = {
      "open",         "read",        "write",        "close",        "delete",
      "reset buffer", "seek",        "thread start", "drive info",   "handle type",
      "output query", "output open", "output close", "device reads",
  };
  return kNames[static_cast<int>(call)];
}

std::string FileName(const char* name) {
  std::string s = name;
  if (s.size() >= 2 && s[1] == ':') s.erase(0, 2);
  std::size_t slash = s.rfind('/');
  return slash == std::string::npos ? s : s.substr(slash + 1);
}

// As a Backend: given the TestBackend itself, Layer's copy constructor
// would be chosen, and this layer would forward past it.
FaultBackend::FaultBackend()
    : OwnTestBackend{std::make_unique<TestBackend>()},
      Layer(static_cast<os::Backend&>(*own)),
      main_(std::this_thread::get_id()) {}

FaultBackend::FaultBackend(os::Backend& inner) : Layer(inner), main_(std::this_thread::get_id()) {}

void FaultBackend::fail(const Fault& fault) {
  std::lock_guard<std::mutex> g(mu_);
  faults_.push_back(fault);
}

void FaultBackend::before(Call call, const std::string& file, int nth, std::function<void()> act) {
  std::lock_guard<std::mutex> g(mu_);
  actions_.push_back({call, file, nth, std::move(act)});
}

int FaultBackend::hits() const {
  std::lock_guard<std::mutex> g(mu_);
  return hits_;
}

int FaultBackend::count(Call call) const {
  std::lock_guard<std::mutex> g(mu_);
  auto it = totals_.find(call);
  return it == totals_.end() ? 0 : it->second;
}

int FaultBackend::count(Call call, const std::string& file) const {
  std::lock_guard<std::mutex> g(mu_);
  auto it = calls_.find({call, file});
  return it == calls_.end() ? 0 : it->second;
}

std::vector<std::string> FaultBackend::files(Call call) const {
  std::lock_guard<std::mutex> g(mu_);
  auto it = files_.find(call);
  return it == files_.end() ? std::vector<std::string>{} : it->second;
}

std::string FaultBackend::name(os::FileHandle handle) const {
  std::lock_guard<std::mutex> g(mu_);
  auto it = names_.find(handle);
  return it == names_.end() ? "" : it->second;
}

void FaultBackend::clockWorkers(std::uint32_t start, const std::map<Call, std::uint32_t>& steps) {
  std::lock_guard<std::mutex> g(mu_);
  clocked_ = true;
  clock_start_ = start;
  for (std::uint32_t& s : steps_) s = 0;
  for (const auto& [call, step] : steps) steps_[static_cast<int>(call)] = step;
}

FaultBackend::Verdict FaultBackend::Take(Call call, const std::string& file) {
  Verdict v;
  std::vector<const std::function<void()>*> acts;
  {
    std::lock_guard<std::mutex> g(mu_);
    int on_file = ++calls_[{call, file}];
    int in_all = ++totals_[call];
    if (on_file == 1) files_[call].push_back(file);
    if (clocked_ && onWorker()) {
      if (worker_clock.owner != this) worker_clock = {this, clock_start_};
      worker_clock.now += steps_[static_cast<int>(call)];
    }
    auto meets = [&](Call c, const std::string& f, int nth) {
      return c == call && nth == (f.empty() ? in_all : on_file) && (f.empty() || f == file);
    };
    for (const Action& a : actions_)
      if (meets(a.call, a.file, a.nth)) acts.push_back(&a.act);
    for (const Fault& f : faults_) {
      if (!meets(f.call, f.file, f.nth)) continue;
      ++hits_;
      v.fails = !f.short_transfer;
      v.short_transfer = f.short_transfer;
      v.error = f.error;
      v.code = f.code;
      break;
    }
  }
  // Outside the lock: an action may make calls of its own.
  for (const std::function<void()>* act : acts) (*act)();
  return v;
}

std::uint16_t FaultBackend::Code(const Verdict& v) {
  return v.code != 0 ? v.code : os::ErrorFromErrno(v.error);
}

std::uint16_t FaultBackend::DosOpen(const char* name, os::FileHandle* handle, std::uint16_t* action,
                                    std::uint32_t size, std::uint16_t attribute, std::uint16_t flags,
                                    std::uint16_t mode) {
  std::string file = FileName(name);
  Verdict v = Take(Call::kOpen, file);
  if (v.fails) return Code(v);
  std::uint16_t rc = inner_.DosOpen(name, handle, action, size, attribute, flags, mode);
  if (rc == os::kNoError) {
    std::lock_guard<std::mutex> g(mu_);
    names_[*handle] = file;
  }
  return rc;
}

// A failed transfer moves nothing; a short one is the real call for half
// the count, so that the file's position is where the count says.
std::uint16_t FaultBackend::Transfer(Call call, os::FileHandle h, void* b, std::uint16_t n,
                                     std::uint16_t* a) {
  Verdict v = Take(call, name(h));
  auto forward = [&](std::uint16_t count) {
    if (count == 0) {
      *a = 0;
      return os::kNoError;
    }
    return call == Call::kRead ? inner_.DosRead(h, b, count, a) : inner_.DosWrite(h, b, count, a);
  };
  if (v.fails) {
    *a = 0;
    return Code(v);
  }
  return forward(v.short_transfer ? static_cast<std::uint16_t>(n / 2) : n);
}

std::uint16_t FaultBackend::DosRead(os::FileHandle h, void* b, std::uint16_t n, std::uint16_t* a) {
  return Transfer(Call::kRead, h, b, n, a);
}

std::uint16_t FaultBackend::DosWrite(os::FileHandle h, const void* b, std::uint16_t n, std::uint16_t* a) {
  if (h == os::kStdout) return inner_.DosWrite(h, b, n, a);
  return Transfer(Call::kWrite, h, const_cast<void*>(b), n, a);
}

// A failed close still closes: the system lets a descriptor go even when
// its close reports an error, and the program, told the close failed,
// rightly never closes that handle again; a handle kept open here would
// leak, and a later open could not be given its number. The name goes
// before the handle: once closed, its number may go to another thread's
// open at once.
std::uint16_t FaultBackend::DosClose(os::FileHandle h) {
  Verdict v = Take(Call::kClose, name(h));
  {
    std::lock_guard<std::mutex> g(mu_);
    names_.erase(h);
  }
  std::uint16_t rc = inner_.DosClose(h);
  return v.fails ? Code(v) : rc;
}

std::uint16_t FaultBackend::DosDelete(const char* name) {
  Verdict v = Take(Call::kDelete, FileName(name));
  if (v.fails) return Code(v);
  return inner_.DosDelete(name);
}

std::uint16_t FaultBackend::DosResetBuffer(os::FileHandle h) {
  Verdict v = Take(Call::kResetBuffer, name(h));
  if (v.fails) return Code(v);
  return inner_.DosResetBuffer(h);
}

std::uint16_t FaultBackend::DosChgFilePtr(os::FileHandle h, std::int32_t d, std::uint16_t m,
                                          std::uint64_t* p) {
  Verdict v = Take(Call::kSeek, name(h));
  if (v.fails) return Code(v);
  return inner_.DosChgFilePtr(h, d, m, p);
}

std::uint16_t FaultBackend::DosQFSInfo(std::uint16_t d, std::uint16_t l, void* b, std::uint16_t n) {
  Verdict v = Take(Call::kDriveInfo, "");
  if (v.fails) return Code(v);
  return inner_.DosQFSInfo(d, l, b, n);
}

std::uint16_t FaultBackend::DosQHandType(os::FileHandle h, std::uint16_t* t, std::uint16_t* a) {
  Verdict v = Take(Call::kHandleType, name(h));
  if (v.fails) return Code(v);
  return inner_.DosQHandType(h, t, a);
}

std::uint16_t FaultBackend::DosCreateThread(void (*e)(), os::ThreadId* t, void* s) {
  Verdict v = Take(Call::kThreadStart, "");
  if (v.fails) return Code(v);
  return inner_.DosCreateThread(e, t, s);
}

std::uint16_t FaultBackend::QueryOutput(const char* n, os::OutputUse u, os::OutputPlan* p) {
  Verdict v = Take(Call::kQueryOutput, FileName(n));
  if (v.fails) return Code(v);
  return inner_.QueryOutput(n, u, p);
}

std::uint16_t FaultBackend::OpenOutput(const os::OutputPlan& p, os::FileHandle* h) {
  std::string file = FileName(p.path.c_str());
  Verdict v = Take(Call::kOpenOutput, file);
  if (v.fails) return Code(v);
  std::uint16_t rc = inner_.OpenOutput(p, h);
  if (rc == os::kNoError) {
    std::lock_guard<std::mutex> g(mu_);
    names_[*h] = file;
  }
  return rc;
}

// As DosClose: the output is let go (and a new file left out) all the same.
std::uint16_t FaultBackend::CloseOutput(os::FileHandle h, bool keep) {
  Verdict v = Take(Call::kCloseOutput, name(h));
  {
    std::lock_guard<std::mutex> g(mu_);
    names_.erase(h);
  }
  std::uint16_t rc = inner_.CloseOutput(h, keep && !v.fails);
  return v.fails ? Code(v) : rc;
}

std::uint16_t FaultBackend::threadDeviceReads(std::uint64_t* bytes) {
  Verdict v = Take(Call::kDeviceReads, "");
  if (v.fails) return Code(v);
  return inner_.threadDeviceReads(bytes);
}

bool FaultBackend::OwnClock() const {
  if (!onWorker()) return false;
  std::lock_guard<std::mutex> g(mu_);
  return clocked_;
}

std::uint32_t FaultBackend::msecs() {
  if (!OwnClock()) return inner_.msecs();
  if (worker_clock.owner != this) worker_clock = {this, clock_start_};
  return static_cast<std::uint32_t>(worker_clock.now);
}

// A worker's clock counts milliseconds only: its stamps are whole ones.
std::uint32_t FaultBackend::stamp(std::uint64_t* nanos) {
  if (!OwnClock()) return inner_.stamp(nanos);
  std::uint32_t ms = msecs();
  *nanos = worker_clock.now * 1000000u;
  return ms;
}

}  // namespace vtest
