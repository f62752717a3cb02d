// Files: one system call per read and write, no buffering in between.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "os/console.h"
#include "os/drives.h"
#include "os/errors.h"
#include "os/posix_backend.h"
#include "os/scratch.h"
#include "os/shared_directory.h"

namespace os {

namespace {

constexpr std::uint16_t kExistsMask = 0x0F;
constexpr std::uint16_t kMissingMask = 0xF0;
constexpr std::uint16_t kAccessMask = 0x07;
constexpr std::uint16_t kShareMask = 0x70;
constexpr std::uint16_t kInvalidLevel = 124;
constexpr std::uint16_t kBufferOverflow = 111;

std::uint16_t LastError() { return ErrorFromErrno(errno); }

int AccessFlags(std::uint16_t mode) {
  switch (mode & kAccessMask) {
    case OPEN_ACCESS_READONLY:
      return O_RDONLY;
    case OPEN_ACCESS_WRITEONLY:
      return O_WRONLY;
    case OPEN_ACCESS_READWRITE:
      return O_RDWR;
    default:
      return -1;
  }
}

// Sharing modes become advisory locks taken without waiting.
int LockFor(std::uint16_t mode) {
  switch (mode & kShareMask) {
    case OPEN_SHARE_DENYREADWRITE:
    case OPEN_SHARE_DENYREAD:
      return LOCK_EX | LOCK_NB;
    case OPEN_SHARE_DENYWRITE:
      return LOCK_SH | LOCK_NB;
    default:
      return 0;
  }
}

// Gives the file its initial size: allocated where the file system can,
// otherwise by extending it.
int Reserve(int fd, std::uint32_t size) {
  if (size == 0) return 0;
  int rc;
  do rc = ::fallocate(fd, 0, 0, size);
  while (rc != 0 && errno == EINTR);  // Ctrl+Z and continue land here on some file systems
  if (rc == 0) return 0;
  if (errno != EOPNOTSUPP && errno != ENOSYS) return -1;
  return ::ftruncate(fd, size);
}

std::uint16_t Fail(int fd, int dir, const char* created) {
  std::uint16_t code = LastError();
  ::close(fd);
  if (created) ::unlinkat(dir, created, 0);
  return code;
}

// A test file is always a new file of this run: an earlier one (another
// user's, a link planted in its place, a file left by a run that died) is
// removed, never opened, so that nothing is ever written through it. A
// file that must be new (`remove` false) fails when one is there. -1 with
// *rc set on failure.
int CreateNew(int dir, const char* file, int base, bool remove, bool* removed, std::uint16_t* rc) {
  *removed = false;
  for (int tries = 0; tries < 8; ++tries) {
    int fd = ::openat(dir, file, base | O_CREAT | O_EXCL, 0666);
    if (fd >= 0) return fd;
    if (errno == EINTR) continue;
    if (errno != EEXIST || !remove) {
      *rc = LastError();
      return -1;
    }
    if (::unlinkat(dir, file, 0) != 0 && errno != ENOENT) {
      int error = errno;
      char text[160];
      std::snprintf(text, sizeof text, "an earlier file cannot be removed: %s", ::strerrordesc_np(error));
      *rc = FailBecause(ErrorFromErrno(error), text, error);
      return -1;
    }
    *removed = true;
  }
  errno = EAGAIN;
  *rc = LastError();
  return -1;
}

// Opens `file` in `dir`, or makes it when it is missing and `create`
// says so: one call in the common case. `created` says whether this call
// made the file.
int OpenAt(int dir, const char* file, int base, bool create, bool* created) {
  *created = false;
  for (int tries = 0; tries < 8; ++tries) {
    int fd = ::openat(dir, file, base);
    if (fd >= 0) return fd;
    if (errno == EINTR) continue;
    if (errno != ENOENT || !create) return -1;
    fd = ::openat(dir, file, base | O_CREAT | O_EXCL, 0666);
    if (fd >= 0) {
      *created = true;
      return fd;
    }
    if (errno != EEXIST && errno != EINTR) return -1;
    // A link to nowhere: no report to append to.
    if (tries > 0 && errno == EEXIST) {
      errno = ENOENT;
      return -1;
    }
    // Made or removed by someone else meanwhile: look again.
  }
  errno = EAGAIN;
  return -1;
}

// The directory a name is in and the name's last part; *own is the handle
// to close afterwards, -1 when the directory is `dir` itself.
bool Split(int dir, const char* file, int* parent, const char** leaf, int* own) {
  *own = -1;
  *parent = dir;
  *leaf = file;
  const char* slash = std::strrchr(file, '/');
  if (!slash) return true;
  char path[4096];
  int length = slash == file ? 1 : static_cast<int>(slash - file);
  if (std::snprintf(path, sizeof path, "%.*s", length, file) >= static_cast<int>(sizeof path)) {
    errno = ENAMETOOLONG;
    return false;
  }
  int fd;
  do fd = ::openat(dir, path, O_PATH | O_DIRECTORY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  *own = *parent = fd;
  *leaf = slash + 1;
  return true;
}

// Elsewhere than in a shared directory (os/shared_directory.h) a link is
// followed (a report its owner keeps elsewhere); anywhere, only a regular
// file is written, and in a shared one only a file with no other name.
// Opens a file that is written but not replaced (the report, the record).
std::uint16_t OpenGuarded(int dir, const char* file, int base, bool create, int* out, bool* made) {
  int parent = dir, own = -1;
  const char* leaf = file;
  if (!Split(dir, file, &parent, &leaf, &own)) return LastError();
  struct stat st {};
  Guard g = GuardOf(parent);
  int flags = base;
  std::uint16_t rc = kNoError;
  if (g.shared) {
    if (::fstatat(parent, leaf, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      // Missing: a link that appears meanwhile is not followed.
      flags |= O_NOFOLLOW;
    } else if (S_ISLNK(st.st_mode) && !Trusted(g, st.st_uid)) {
      rc = Refuse("a link made by another user, not followed");
    } else if (!S_ISLNK(st.st_mode)) {
      flags |= O_NOFOLLOW;
    }
  }
  int fd = -1;
  if (rc == kNoError) {
    fd = OpenAt(parent, leaf, flags, create, made);
    if (fd < 0) rc = LastError();
  }
  if (fd >= 0 && ::fstat(fd, &st) != 0) rc = LastError();
  else if (fd >= 0 && !S_ISREG(st.st_mode)) rc = Refuse("not a regular file, not written");
  else if (fd >= 0 && g.shared && (!Trusted(g, st.st_uid) || st.st_nlink != 1))
    rc = Refuse("a file of another user, not written");
  if (rc != kNoError && fd >= 0) {
    ::close(fd);
    if (*made) ::unlinkat(parent, leaf, 0);
    *made = false;
    fd = -1;
  }
  if (own >= 0) ::close(own);
  *out = fd;
  return rc;
}

}  // namespace

std::uint16_t PosixBackend::DosOpen(const char* name, FileHandle* handle, std::uint16_t* action,
                                    std::uint32_t size, std::uint16_t, std::uint16_t flags,
                                    std::uint16_t mode) {
  int dir = AT_FDCWD;
  const char* file = name;
  if (!DriveLocate(name, &dir, &file)) return ERROR_INVALID_DRIVE;
  int access = AccessFlags(mode);
  std::uint16_t exists = flags & kExistsMask;
  bool create = (flags & kMissingMask) == FILE_CREATE;
  if (access < 0 || exists > FILE_TRUNCATE || (exists == 0 && !create)) return ERROR_INVALID_PARAMETER;
  bool replace = exists == FILE_TRUNCATE;
  // Non-blocking, so that a FIFO or a device put in a file's place cannot
  // hold the open (or the reads after it) for ever; a regular file takes
  // no notice of it.
  int base = access | O_CLOEXEC | O_NONBLOCK | ((mode & OPEN_FLAGS_WRITE_THROUGH) ? O_DSYNC : 0);

  if (replace && !ScratchEnter()) return ERROR_NOT_READY;
  bool made = false;
  bool removed = false;
  int fd = -1;
  std::uint16_t rc = kNoError;
  if (exists != FILE_OPEN) {
    fd = CreateNew(dir, file, base, replace, &removed, &rc);
    made = fd >= 0;
  } else if (access != O_RDONLY) {
    rc = OpenGuarded(dir, file, base, create, &fd, &made);
  } else {
    fd = OpenAt(dir, file, base, create, &made);
    if (fd < 0) rc = LastError();
  }
  const char* created = made ? file : nullptr;
  struct stat st {};
  if (rc != kNoError) {
    // Nothing was opened.
  } else if (fd > 0xFFFF) {
    errno = EMFILE;
    rc = Fail(fd, dir, created);
  } else if (int lock = LockFor(mode); lock != 0 && ::flock(fd, lock) != 0) {
    rc = Fail(fd, dir, created);
  } else if (made && Reserve(fd, size) != 0) {
    rc = Fail(fd, dir, created);
  } else if (replace && ::fstat(fd, &st) != 0) {
    rc = Fail(fd, dir, created);
  } else if (replace) {
    // Its identity, for the check that a file opened again by name later
    // is still this one (ScratchCheck).
    ScratchAdd(dir, file, st.st_dev, st.st_ino);
  }
  if (replace) ScratchLeave();
  if (rc != kNoError) return rc;

  *handle = static_cast<FileHandle>(fd);
  *action = removed ? FILE_TRUNCATED : made ? FILE_CREATED : FILE_EXISTED;
  return kNoError;
}

std::uint16_t PosixBackend::DosRead(FileHandle handle, void* buffer, std::uint16_t count,
                                    std::uint16_t* actual) {
  // One call in the normal case; a read that returns less (the system may)
  // is followed by more for the rest, and only the end of the file (a read
  // that returns nothing) leaves the count short.
  char* p = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    ssize_t n = ::read(handle, p + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *actual = static_cast<std::uint16_t>(done);
      return LastError();
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  *actual = static_cast<std::uint16_t>(done);
  return kNoError;
}

std::uint16_t PosixBackend::DosWrite(FileHandle handle, const void* buffer, std::uint16_t count,
                                     std::uint16_t* actual) {
  if (handle == kStdout) return ConsoleWrite(static_cast<const unsigned char*>(buffer), count, actual);
  // One call in the normal case; a short write is followed by one for the
  // rest, whose error (such as a full disk) is the one reported.
  const char* p = static_cast<const char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    ssize_t n = ::write(handle, p + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *actual = static_cast<std::uint16_t>(done);
      return LastError();
    }
    if (n == 0) {
      *actual = static_cast<std::uint16_t>(done);
      return ERROR_DISK_FULL;
    }
    done += static_cast<std::size_t>(n);
  }
  *actual = static_cast<std::uint16_t>(done);
  return kNoError;
}

std::uint16_t PosixBackend::DosClose(FileHandle handle) {
  // The descriptor is gone after close whatever it returns; do not retry.
  if (::close(handle) != 0 && errno != EINTR) return LastError();
  return kNoError;
}

std::uint16_t PosixBackend::DosDelete(const char* name) {
  int dir = AT_FDCWD;
  const char* file = name;
  if (!DriveLocate(name, &dir, &file)) return ERROR_INVALID_DRIVE;
  int rc = ::unlinkat(dir, file, 0);
  std::uint16_t code = rc == 0 ? kNoError : LastError();
  if (rc == 0 || errno == ENOENT) ScratchRemove(dir, file);
  return code;
}

// The file's data to the device, then its cached pages dropped, so that
// the next read of it comes from the device.
std::uint16_t PosixBackend::DosResetBuffer(FileHandle handle) {
  if (::fdatasync(handle) != 0) return LastError();
  int rc = ::posix_fadvise(handle, 0, 0, POSIX_FADV_DONTNEED);
  if (rc != 0) return ErrorFromErrno(rc);
  return kNoError;
}

std::uint16_t PosixBackend::DosChDir(const char* name) { return ::chdir(name) == 0 ? kNoError : LastError(); }

std::uint16_t PosixBackend::DosQHandType(FileHandle handle, std::uint16_t* type, std::uint16_t* attribute) {
  struct stat st {};
  if (::fstat(handle, &st) != 0) return LastError();
  *attribute = 0;
  if (S_ISCHR(st.st_mode)) {
    *type = HANDTYPE_DEVICE;
    if (::isatty(handle)) *attribute = DEVATTR_CONSOLE;
  } else {
    *type = S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) ? HANDTYPE_PIPE : HANDTYPE_FILE;
  }
  return kNoError;
}

std::uint16_t PosixBackend::DosChgFilePtr(FileHandle handle, std::int32_t distance, std::uint16_t method,
                                          std::uint64_t* position) {
  static constexpr int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  if (method > FILE_END) return ERROR_INVALID_PARAMETER;
  off_t at = ::lseek(handle, distance, kWhence[method]);
  if (at < 0) return LastError();
  *position = static_cast<std::uint64_t>(at);
  return kNoError;
}

std::uint16_t PosixBackend::DosNewSize(FileHandle handle, std::uint64_t size) {
  int rc;
  do rc = ::ftruncate(handle, static_cast<off_t>(size));
  while (rc != 0 && errno == EINTR);
  return rc == 0 ? kNoError : LastError();
}

std::uint16_t PosixBackend::DosQFSInfo(std::uint16_t drive, std::uint16_t level, void* buffer,
                                       std::uint16_t size) {
  if (level != 1) return kInvalidLevel;
  if (size < 18) return kBufferOverflow;
  if (drive > 26) return ERROR_INVALID_DRIVE;
  char letter = drive == 0 ? 'C' : static_cast<char>('A' + drive - 1);
  // Opening the drive checks that its directory is one, and keeps it for
  // the files made there; taking it keeps a second run off it.
  if (std::uint16_t rc = DriveOpen(letter)) return rc;
  if (std::uint16_t rc = DriveTake(letter)) return rc;
  char name[3] = {letter, ':', '\0'};
  int dir = AT_FDCWD;
  const char* rest = nullptr;
  struct statvfs fs {};
  if (!DriveLocate(name, &dir, &rest) || ::fstatvfs(dir, &fs) != 0) return LastError();
  // Allocation units are file-system blocks counted in 512-byte sectors.
  constexpr std::uint32_t kSector = 512;
  std::uint32_t block =
      fs.f_frsize ? static_cast<std::uint32_t>(fs.f_frsize) : static_cast<std::uint32_t>(fs.f_bsize);
  std::uint32_t sectors = block >= kSector ? block / kSector : 1;
  std::uint32_t fields[4] = {static_cast<std::uint32_t>(fs.f_fsid), sectors,
                             static_cast<std::uint32_t>(fs.f_blocks),
                             static_cast<std::uint32_t>(fs.f_bavail)};
  std::uint16_t sector =
      block >= kSector ? static_cast<std::uint16_t>(kSector) : static_cast<std::uint16_t>(block);
  auto* out = static_cast<unsigned char*>(buffer);
  std::memcpy(out, fields, sizeof fields);
  std::memcpy(out + sizeof fields, &sector, sizeof sector);
  return kNoError;
}

}  // namespace os
