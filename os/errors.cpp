/*
 * Translates errno values into the layer's codes through one table and codes into words through
 * another. Several errno values share a code, so each failure also leaves its code, errno value
 * and optional text in thread-local storage. ErrorReason and ErrorName consult that record only
 * when asked about the code it holds, so they must be called on the failing thread before another
 * failure replaces it.
 */
#include "os/errors.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace os {

namespace {

// Each errno value with its code, and for two of them words that say more
// than the system's own (a lock held elsewhere, a planted link).
struct ErrnoCode {
  int error;
  std::uint16_t code;
  const char* phrase = nullptr;
};

constexpr ErrnoCode kErrnoCodes[] = {
    {ENOENT, ERROR_FILE_NOT_FOUND},
    {ENOTDIR, ERROR_PATH_NOT_FOUND},
    {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
    {ENFILE, ERROR_TOO_MANY_OPEN_FILES},
    {EACCES, ERROR_ACCESS_DENIED},
    {EPERM, ERROR_ACCESS_DENIED},
    {EISDIR, ERROR_ACCESS_DENIED},
    {ELOOP, ERROR_ACCESS_DENIED, "is a symbolic link, not followed"},
    {EBADF, ERROR_INVALID_HANDLE},
    {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
    {EROFS, ERROR_WRITE_PROTECT},
    {EWOULDBLOCK, ERROR_SHARING_VIOLATION, "in use by another process"},
    {EINVAL, ERROR_INVALID_PARAMETER},
    {ENOSPC, ERROR_DISK_FULL},
    {EDQUOT, ERROR_DISK_FULL},
    {EFBIG, ERROR_DISK_FULL},
    {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
};

struct CodeText {
  std::uint16_t code;
  const char* text;
};

constexpr CodeText kCodeTexts[] = {
    {kNoError, "No error"},
    {ERROR_FILE_NOT_FOUND, "No such file"},
    {ERROR_PATH_NOT_FOUND, "No such directory"},
    {ERROR_TOO_MANY_OPEN_FILES, "Too many open files"},
    {ERROR_ACCESS_DENIED, "Access denied"},
    {ERROR_INVALID_HANDLE, "Invalid handle"},
    {ERROR_NOT_ENOUGH_MEMORY, "Not enough memory"},
    {ERROR_INVALID_DRIVE, "Drive not ready"},
    {ERROR_WRITE_PROTECT, "Read-only file system"},
    {ERROR_NOT_READY, "Drive not ready"},
    {ERROR_WRITE_FAULT, "Write fault"},
    {ERROR_READ_FAULT, "Read fault"},
    {ERROR_GEN_FAILURE, "Input/output error"},
    {ERROR_SHARING_VIOLATION, "File in use by another process"},
    {ERROR_INVALID_PARAMETER, "Invalid parameter"},
    {ERROR_OPEN_FAILED, "Open failed"},
    {ERROR_DISK_FULL, "No space left on device"},
    {ERROR_MAX_THRDS_REACHED, "Cannot start another thread"},
    {ERROR_FILENAME_EXCED_RANGE, "File name too long"},
};

// The last failure of this thread: its code and the system's reason.
thread_local std::uint16_t last_code = kNoError;
thread_local int last_errno = 0;
thread_local char last_text[512];  // a reason of the layer's own, "" for none

const ErrnoCode* Find(int error) {
  for (const ErrnoCode& e : kErrnoCodes)
    if (e.error == error && error != 0) return &e;
  return nullptr;
}

}  // namespace

std::uint16_t ErrorFromErrno(int error) {
  const ErrnoCode* e = Find(error);
  std::uint16_t code = e ? e->code : ERROR_GEN_FAILURE;
  // All three parts are replaced together: a text left from an earlier FailBecause would otherwise
  // be given as the reason for this failure.
  last_code = code;
  last_errno = error;
  last_text[0] = '\0';
  return code;
}

std::uint16_t FailBecause(std::uint16_t code, const char* text, int error) {
  last_code = code;
  last_errno = error;
  // Cut to 511 bytes and the terminator. The text must not be last_text itself, as ErrorReason may
  // return it: snprintf may not copy between overlapping buffers.
  std::snprintf(last_text, sizeof last_text, "%s", text);
  return code;
}

const char* ErrorReason(std::uint16_t code) {
  // This pointer is to the thread's own buffer, so the next recorded failure changes what it
  // shows.
  if (code != kNoError && code == last_code && last_text[0] != '\0') return last_text;
  if (code == kNoError || code != last_code || last_errno == 0) return ErrorText(code);
  if (const ErrnoCode* e = Find(last_errno); e && e->phrase) return e->phrase;
  // After ErrorFromErrno(EISDIR), ERROR_ACCESS_DENIED gives "Is a directory" here, where ErrorText
  // would say "Access denied". An errno value unknown to the C library gives null, hence the
  // fallback.
  const char* text = ::strerrordesc_np(last_errno);
  return text ? text : ErrorText(code);
}

const char* ErrorName(std::uint16_t code) {
  if (code == kNoError || code != last_code || last_errno == 0) return nullptr;
  return ::strerrorname_np(last_errno);
}

const char* ErrorText(std::uint16_t code) {
  for (const CodeText& c : kCodeTexts) {
    if (c.code == code) return c.text;
  }
  return "System error";
}

}  // namespace os
