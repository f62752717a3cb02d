// The files the command line names (os/output.h) on Linux: the judge, and
// the opens and closes that write them.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "os/drives.h"
#include "os/errors.h"
#include "os/posix_backend.h"
#include "os/shared_directory.h"

namespace os {

namespace {

std::uint16_t LastError() { return ErrorFromErrno(errno); }

// A new file's mode, less the umask.
constexpr mode_t kNewMode = 0644;

// A descriptor closed on every way out.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  void reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// A name as the directory it is in and its last part ("" when it ends in
// "/"). PathName gives every name a slash.
struct Parts {
  std::string directory, leaf;
};

Parts Split(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

int OpenDirectory(const std::string& dir) {
  int fd;
  do fd = ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  return fd;
}

// What an output needs of what stands at its name.
enum class Access : unsigned char {
  kWrite,        // a file written into
  kMakeFilesIn,  // a directory a file is made in
};

// As the process's own identity may: root is refused a read-only mount.
bool May(int dir, const char* name, Access access) {
  const int how = access == Access::kWrite ? W_OK : W_OK | X_OK;
  return ::faccessat(dir, name, how, AT_EACCESS) == 0;
}

// ---- the temporaries: "FILE.PID.RANDOM.tmp" beside FILE ----

constexpr std::size_t kRandomDigits = 12;  // 48 bits
constexpr std::string_view kTemporaryEnd = ".tmp";
// New names tried before giving up; with 48 random bits, only a full
// directory or a broken random source runs out of them.
constexpr int kNameTries = 64;
// The longest file name where the directory cannot say: what every Linux
// file system takes.
constexpr long kLongestName = 255;

std::uint64_t RandomBits() {
  std::uint64_t bits = 0;
  if (::getentropy(&bits, sizeof bits) == 0) return bits;
  // No random source (a kernel without one): the clock, which the retries
  // step on.
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return (static_cast<std::uint64_t>(now.tv_sec) << 30 ^ static_cast<std::uint64_t>(now.tv_nsec)) *
         0x9E3779B97F4A7C15ull;
}

std::string TemporaryEnding(std::uint64_t bits) {
  char text[64];
  std::snprintf(text, sizeof text, ".%ld.%012llx%.*s", static_cast<long>(::getpid()),
                static_cast<unsigned long long>(bits & ((std::uint64_t{1} << 4 * kRandomDigits) - 1)),
                static_cast<int>(kTemporaryEnd.size()), kTemporaryEnd.data());
  return text;
}

// The process that made a temporary of leaf, by its name; 0 when the name
// is none.
pid_t TemporaryMaker(std::string_view name, std::string_view leaf) {
  if (name.size() <= leaf.size() + 1 || name.substr(0, leaf.size()) != leaf || name[leaf.size()] != '.')
    return 0;
  std::string_view rest = name.substr(leaf.size() + 1);
  std::size_t dot = rest.find('.');
  if (dot == 0 || dot == std::string_view::npos || dot > 9) return 0;
  pid_t pid = 0;
  for (char c : rest.substr(0, dot)) {
    if (c < '0' || c > '9') return 0;
    pid = pid * 10 + (c - '0');
  }
  rest.remove_prefix(dot + 1);
  if (rest.size() != kRandomDigits + kTemporaryEnd.size() || rest.substr(kRandomDigits) != kTemporaryEnd)
    return 0;
  for (char c : rest.substr(0, kRandomDigits))
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return 0;
  return pid;
}

// Removes the temporaries of leaf that a run of this user left when it was
// killed: those whose process is gone. Another user's are not touched,
// and none can stop the write, whose own name is new.
void RemoveLeftovers(int dir, const std::string& leaf) {
  int fd = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  auto* entries = ::fdopendir(fd);
  if (!entries) {
    ::close(fd);
    return;
  }
  while (const dirent* e = ::readdir(entries)) {
    pid_t maker = TemporaryMaker(e->d_name, leaf);
    if (maker <= 0 || maker == ::getpid()) continue;
    struct stat st {};
    if (::fstatat(dir, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != ::geteuid())
      continue;
    if (::kill(maker, 0) == 0 || errno != ESRCH) continue;
    ::unlinkat(dir, e->d_name, 0);
  }
  ::closedir(entries);
}

// The longest name a directory takes, for a file and its temporary.
std::uint16_t CheckLength(int dir, const std::string& leaf) {
  long most = ::fpathconf(dir, _PC_NAME_MAX);
  if (most <= 0) most = kLongestName;
  if (leaf.size() + TemporaryEnding(0).size() > static_cast<std::size_t>(most))
    return ErrorFromErrno(ENAMETOOLONG);
  return kNoError;
}

// ---- the judge ----

const char* KindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISLNK(mode)) return "a symbolic link";
  return "not a regular file";
}

// Why what a name leads to is not written for the use; 0 when it is.
std::uint16_t Refusal(OutputUse use, mode_t mode) {
  if (S_ISDIR(mode)) return ErrorFromErrno(EISDIR);
  if (S_ISREG(mode)) return kNoError;
  if (use == OutputUse::kAppend && (S_ISFIFO(mode) || S_ISCHR(mode))) return kNoError;
  char text[96];
  std::snprintf(text, sizeof text, "%s: only %s", KindOf(mode),
                use == OutputUse::kWhole ? "a regular file is replaced"
                                         : "a regular file, a FIFO or a character device is written");
  return Refuse(text);
}

std::uint16_t JudgeStandardOutput(OutputPlan* plan) {
  int flags = ::fcntl(STDOUT_FILENO, F_GETFL);
  if (flags < 0) return LastError();
  if ((flags & O_ACCMODE) == O_RDONLY) return ErrorFromErrno(EBADF);
  plan->way = OutputWay::kStandardOutput;
  plan->path = std::string(kStandardOutputName);
  return kNoError;
}

// ---- the writes ----

// A file being made to be put in place whole.
struct Pending {
  int dir = -1;
  std::string leaf;
  std::string temporary;  // its name beside the file; "" while it has none
  Guard guard;
};

std::mutex pending_lock;
std::map<int, Pending> pending;

std::uint16_t Handed(int fd, FileHandle* handle) {
  if (fd > 0xFFFF) {
    ::close(fd);
    return ErrorFromErrno(EMFILE);
  }
  *handle = static_cast<FileHandle>(fd);
  return kNoError;
}

// A FIFO nobody reads is said at once (ENXIO) rather than waited for; the
// writes then wait for the reader, as a stream's do.
std::uint16_t OpenStream(const std::string& path, FileHandle* handle) {
  int fd;
  do fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return LastError();
  struct stat st {};
  std::uint16_t rc = kNoError;
  if (::fstat(fd, &st) != 0) rc = LastError();
  else if (!S_ISFIFO(st.st_mode) && !S_ISCHR(st.st_mode))
    rc = Refuse("no longer a FIFO or a character device, not written");
  else if (int flags = ::fcntl(fd, F_GETFL); flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
    rc = LastError();
  if (rc != kNoError) {
    ::close(fd);
    return rc;
  }
  return Handed(fd, handle);
}

// A link from the open file to a new name in dir.
int Link(int fd, int dir, const char* name) {
  char self[40];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
  if (::linkat(AT_FDCWD, self, dir, name, AT_SYMLINK_FOLLOW) == 0) return 0;
  if (errno != ENOENT) return -1;
  // No /proc: the call that needs the right to it.
  return ::linkat(fd, "", dir, name, AT_EMPTY_PATH);
}

// A new file under a new temporary name, made by this call or not at all.
std::uint16_t CreateNamed(int dir, Pending& p, int* out) {
  for (int tries = 0; tries < kNameTries; ++tries) {
    std::string name = p.leaf + TemporaryEnding(RandomBits());
    int fd = ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kNewMode);
    if (fd >= 0) {
      p.temporary = std::move(name);
      *out = fd;
      return kNoError;
    }
    if (errno != EEXIST && errno != EINTR) return LastError();
  }
  return ErrorFromErrno(EEXIST);
}

// The same for a file that has no name yet.
std::uint16_t NameUnnamed(int fd, Pending& p) {
  for (int tries = 0; tries < kNameTries; ++tries) {
    std::string name = p.leaf + TemporaryEnding(RandomBits());
    if (Link(fd, p.dir, name.c_str()) == 0) {
      p.temporary = std::move(name);
      return kNoError;
    }
    if (errno != EEXIST) return LastError();
  }
  return ErrorFromErrno(EEXIST);
}

// The replaced file's owner (where this process may give it) and mode.
std::uint16_t TakeOver(int fd, const OutputPlan& plan) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return LastError();
  if ((st.st_uid != plan.user || st.st_gid != plan.group) && ::fchown(fd, plan.user, plan.group) != 0) {
    // A user may give a group of theirs; the file is written either way.
    [[maybe_unused]] int ignored = ::fchown(fd, static_cast<uid_t>(-1), plan.group);
  }
  return ::fchmod(fd, plan.mode) == 0 ? kNoError : LastError();
}

std::uint16_t OpenWhole(const OutputPlan& plan, bool unnamed, FileHandle* handle) {
  Parts at = Split(plan.path);
  Descriptor dir(OpenDirectory(at.directory));
  if (dir.get() < 0) return LastError();
  RemoveLeftovers(dir.get(), at.leaf);
  Pending p;
  p.leaf = at.leaf;
  p.guard = GuardOf(dir.get());
  int fd = -1;
  if (unnamed) {
    do fd = ::openat(dir.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, kNewMode);
    while (fd < 0 && errno == EINTR);
    // A file system without unnamed files says so in one of these.
    if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return LastError();
  }
  if (fd < 0) {
    if (std::uint16_t rc = CreateNamed(dir.get(), p, &fd)) return rc;
  }
  std::uint16_t rc = plan.way == OutputWay::kReplace ? TakeOver(fd, plan) : kNoError;
  if (rc == kNoError) rc = Handed(fd, handle);
  else ::close(fd);
  if (rc != kNoError) {
    if (!p.temporary.empty()) ::unlinkat(dir.get(), p.temporary.c_str(), 0);
    return rc;
  }
  p.dir = dir.release();
  std::lock_guard<std::mutex> hold(pending_lock);
  pending[fd] = std::move(p);
  return kNoError;
}

// What stands at the file's name now: nothing, or a regular file that may
// be replaced. Looked at again right before the name is given, so that
// nothing but a regular file is ever renamed over.
std::uint16_t LookAtName(const Pending& p, bool* missing) {
  struct stat st {};
  *missing = false;
  if (::fstatat(p.dir, p.leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT) return LastError();
    *missing = true;
    return kNoError;
  }
  if (std::uint16_t rc = Refusal(OutputUse::kWhole, st.st_mode)) return rc;
  if (!Trusted(p.guard, st.st_uid)) return Refuse("a file of another user, not replaced");
  return kNoError;
}

std::uint16_t Place(Pending& p, int fd) {
  if (::fsync(fd) != 0) return LastError();
  bool missing = false;
  if (std::uint16_t rc = LookAtName(p, &missing)) return rc;
  if (p.temporary.empty()) {
    // Given the name itself where nothing has it: a file that appears
    // meanwhile is never replaced by that.
    if (missing && Link(fd, p.dir, p.leaf.c_str()) == 0) return kNoError;
    if (missing && errno != EEXIST) return LastError();
    if (std::uint16_t rc = NameUnnamed(fd, p)) return rc;
    if (std::uint16_t rc = LookAtName(p, &missing)) return rc;
  }
  if (::renameat(p.dir, p.temporary.c_str(), p.dir, p.leaf.c_str()) != 0) return LastError();
  p.temporary.clear();
  return kNoError;
}

}  // namespace

std::uint16_t PosixBackend::QueryOutput(const char* name, OutputUse use, OutputPlan* plan) {
  *plan = OutputPlan{};
  if (std::strcmp(name, kStandardOutputName) == 0) return JudgeStandardOutput(plan);
  char path[kPathNameSize];
  if (!PathName(name, path, sizeof path)) return ErrorFromErrno(ENAMETOOLONG);
  plan->path = path;
  Parts at = Split(plan->path);
  if (at.leaf.empty()) {
    // A name that ends in "/" names a directory, or nothing.
    struct stat st {};
    if (::stat(path, &st) != 0) return LastError();
    return ErrorFromErrno(S_ISDIR(st.st_mode) ? EISDIR : ENOTDIR);
  }
  Descriptor dir(OpenDirectory(at.directory));
  if (dir.get() < 0) return LastError();
  Guard guard = GuardOf(dir.get());
  struct stat st {};
  if (::fstatat(dir.get(), at.leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT) return LastError();
    // Missing: made, in a directory this process may make files in.
    if (!May(dir.get(), ".", Access::kMakeFilesIn)) return LastError();
    if (use == OutputUse::kAppend) {
      plan->way = OutputWay::kAppend;
      return kNoError;
    }
    plan->way = OutputWay::kCreate;
    return CheckLength(dir.get(), at.leaf);
  }
  bool link = S_ISLNK(st.st_mode);
  if (link) {
    if (!Trusted(guard, st.st_uid)) return Refuse("a link made by another user, not followed");
    if (::fstatat(dir.get(), at.leaf.c_str(), &st, 0) != 0)
      return errno == ENOENT ? Refuse("a link to nothing, not followed") : LastError();
  }
  if (std::uint16_t rc = Refusal(use, st.st_mode)) return rc;
  // The file standard output already writes (/dev/stdout, when it was sent
  // to a file): written through it, after the screen, which would
  // otherwise write over what another description of it put there.
  struct stat out {};
  if (S_ISREG(st.st_mode) && ::fstat(STDOUT_FILENO, &out) == 0 && out.st_dev == st.st_dev &&
      out.st_ino == st.st_ino)
    return JudgeStandardOutput(plan);

  if (use == OutputUse::kAppend) {
    // As the report is opened: in a shared directory only a file of this
    // user or the directory's owner, with no other name.
    if (!Trusted(guard, st.st_uid) || (guard.shared && S_ISREG(st.st_mode) && st.st_nlink != 1))
      return Refuse("a file of another user, not written");
    if (!May(dir.get(), at.leaf.c_str(), Access::kWrite)) return LastError();
    plan->way = S_ISREG(st.st_mode) ? OutputWay::kAppend : OutputWay::kStream;
    return kNoError;
  }

  // Replaced where it is: a link's file in its own directory, the link kept.
  if (link) {
    char* real = ::realpath(path, nullptr);
    if (!real) return LastError();
    plan->path = real;
    std::free(real);
    at = Split(plan->path);
    dir.reset(OpenDirectory(at.directory));
    if (dir.get() < 0) return LastError();
    guard = GuardOf(dir.get());
  }
  if (!Trusted(guard, st.st_uid)) return Refuse("a file of another user, not replaced");
  if (!May(dir.get(), ".", Access::kMakeFilesIn)) return LastError();
  plan->way = OutputWay::kReplace;
  plan->mode = st.st_mode & 07777;
  plan->user = st.st_uid;
  plan->group = st.st_gid;
  return CheckLength(dir.get(), at.leaf);
}

std::uint16_t PosixBackend::OpenOutput(const OutputPlan& plan, FileHandle* handle) {
  switch (plan.way) {
    case OutputWay::kStandardOutput: {
      int fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
      return fd < 0 ? LastError() : Handed(fd, handle);
    }
    case OutputWay::kStream:
      return OpenStream(plan.path, handle);
    case OutputWay::kCreate:
    case OutputWay::kReplace:
      return OpenWhole(plan, unnamed_files, handle);
    case OutputWay::kAppend:
      break;  // DosOpen's, with the lock
  }
  return ERROR_INVALID_PARAMETER;
}

std::uint16_t PosixBackend::CloseOutput(FileHandle handle, bool keep) {
  int fd = handle;
  Pending p;
  bool whole = false;
  {
    std::lock_guard<std::mutex> hold(pending_lock);
    if (auto it = pending.find(fd); it != pending.end()) {
      p = std::move(it->second);
      pending.erase(it);
      whole = true;
    }
  }
  std::uint16_t rc = whole && keep ? Place(p, fd) : kNoError;
  // The descriptor is gone after close whatever it returns.
  if (::close(fd) != 0 && errno != EINTR && keep && rc == kNoError) rc = LastError();
  if (whole) {
    if (!p.temporary.empty()) ::unlinkat(p.dir, p.temporary.c_str(), 0);
    ::close(p.dir);
  }
  return rc;
}

}  // namespace os
