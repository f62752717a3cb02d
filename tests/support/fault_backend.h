// One way to fail a call in the tests: a layer over another backend that
// counts the calls it sees by kind and by file, fails the chosen ones, and
// can give the worker threads clocks that count their calls.
#pragma once

#include <cerrno>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "os/backend.h"
#include "tests/support/test_backend.h"

namespace vtest {

// The kinds of call counted. Writes to standard output are the screen's
// and are passed on uncounted; the keyboard and the clock are not calls
// that fail.
enum class Call {
  kOpen,
  kRead,
  kWrite,
  kClose,
  kDelete,
  kResetBuffer,
  kSeek,
  kThreadStart,
  kDriveInfo,
  kHandleType,
  kQueryOutput,
  kOpenOutput,
  kCloseOutput,
  kDeviceReads,
};
inline constexpr int kCallKinds = 14;
// "open", "reset buffer", ...
const char* CallName(Call call);

// The nth call of a kind (on one file, or on any) fails with an errno
// value, turned into the layer's code with os::ErrorFromErrno, so that the
// reason said is the system's own; or, for a read or a write, it moves
// only half its count and says nothing. A failing call is not made, but
// for a close: the handle is closed all the same (see DosClose).
struct Fault {
  Call call = Call::kWrite;
  std::string file;  // as FileName gives it; "" counts the calls of the kind on every file
  int nth = 1;       // from 1
  int error = EIO;
  bool short_transfer = false;
  // A code of the layer's own, given without an errno (a thread that
  // cannot start); 0 for the error above.
  std::uint16_t code = 0;
};

// A file's name without its drive and directory: "C:VORLA001.TMP" and
// "./run.json" are "VORLA001.TMP" and "run.json".
std::string FileName(const char* name);

// The TestBackend a FaultBackend may have of its own: a base of its own,
// so that it is made (and installed) before the layer over it, and goes
// after it.
struct OwnTestBackend {
  std::unique_ptr<TestBackend> own;
};

class FaultBackend : private OwnTestBackend, public Layer {
 public:
  // Over a TestBackend of its own: real files, the screen kept, the main
  // clock and the keys scripted through test().
  FaultBackend();
  // Over a backend already installed, which must outlive this one.
  explicit FaultBackend(os::Backend& inner);

  // The own TestBackend (only with the first constructor).
  TestBackend& test() { return *own; }

  // Adds a fault; set them all before the run.
  void fail(const Fault& fault);
  // Runs `act` on the calling thread just before the nth call of a kind
  // on a file ("" for any) is made: to change the files under a run at a
  // chosen moment. Set before the run.
  void before(Call call, const std::string& file, int nth, std::function<void()> act);
  // How many of the faults the calls so far have met.
  int hits() const;

  // The calls seen so far of a kind, on every file or on one; a call on a
  // handle no open here gave counts for the file "".
  int count(Call call) const;
  int count(Call call, const std::string& file) const;
  // The files a kind of call was made on, in the order of their first call.
  std::vector<std::string> files(Call call) const;
  // The file an open gave the handle to, while it is open; "" otherwise.
  std::string name(os::FileHandle handle) const;

  // From now on every thread but the one that built the backend reads a
  // clock of its own: it starts at `start`, and each call that thread
  // makes moves it on by the step of the call's kind (so that the time of
  // a phase is a count of its calls). The main thread keeps the inner
  // backend's clock.
  void clockWorkers(std::uint32_t start, const std::map<Call, std::uint32_t>& steps);
  bool onWorker() const { return std::this_thread::get_id() != main_; }

  std::uint16_t DosOpen(const char* name, os::FileHandle* handle, std::uint16_t* action, std::uint32_t size,
                        std::uint16_t attribute, std::uint16_t flags, std::uint16_t mode) override;
  std::uint16_t DosRead(os::FileHandle h, void* b, std::uint16_t n, std::uint16_t* a) override;
  std::uint16_t DosWrite(os::FileHandle h, const void* b, std::uint16_t n, std::uint16_t* a) override;
  std::uint16_t DosClose(os::FileHandle h) override;
  std::uint16_t DosDelete(const char* name) override;
  std::uint16_t DosResetBuffer(os::FileHandle h) override;
  std::uint16_t DosChgFilePtr(os::FileHandle h, std::int32_t d, std::uint16_t m, std::uint64_t* p) override;
  std::uint16_t DosQFSInfo(std::uint16_t d, std::uint16_t l, void* b, std::uint16_t n) override;
  std::uint16_t DosQHandType(os::FileHandle h, std::uint16_t* t, std::uint16_t* a) override;
  std::uint16_t DosCreateThread(void (*e)(), os::ThreadId* t, void* s) override;
  // Counted on the file's name as given ("-" for standard output); a
  // failed close of an output still closes it, and leaves nothing of it.
  std::uint16_t QueryOutput(const char* n, os::OutputUse u, os::OutputPlan* p) override;
  std::uint16_t OpenOutput(const os::OutputPlan& p, os::FileHandle* h) override;
  std::uint16_t CloseOutput(os::FileHandle h, bool keep) override;
  std::uint16_t threadDeviceReads(std::uint64_t* bytes) override;
  std::uint32_t msecs() override;
  std::uint32_t stamp(std::uint64_t* nanos) override;

 private:
  // What becomes of one call.
  struct Verdict {
    bool fails = false;
    bool short_transfer = false;
    int error = 0;
    std::uint16_t code = 0;
  };
  // Counts the call, moves the calling worker's clock, and says whether a
  // fault meets it.
  Verdict Take(Call call, const std::string& file);
  // The code a failing call returns, made on the calling thread so that
  // the reason it keeps is that thread's.
  static std::uint16_t Code(const Verdict& v);
  // Whether the calling thread reads a clock of its own.
  bool OwnClock() const;
  std::uint16_t Transfer(Call call, os::FileHandle h, void* b, std::uint16_t n, std::uint16_t* a);

  std::thread::id main_;
  mutable std::mutex mu_;
  std::vector<Fault> faults_;
  struct Action {
    Call call;
    std::string file;
    int nth;
    std::function<void()> act;
  };
  std::vector<Action> actions_;
  int hits_ = 0;
  std::map<std::pair<Call, std::string>, int> calls_;
  std::map<Call, int> totals_;
  std::map<Call, std::vector<std::string>> files_;
  std::map<os::FileHandle, std::string> names_;
  bool clocked_ = false;
  std::uint32_t clock_start_ = 0;
  std::uint32_t steps_[kCallKinds] = {};
};

}  // namespace vtest
