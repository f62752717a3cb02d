#include "report/file_write.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "os/drives.h"
#include "os/errors.h"
#include "os/replace.h"

namespace report {

namespace {

// A write's count is 16 bits.
constexpr std::size_t kPiece = 0x8000;

// New names tried beside the file: one left by a run that was killed is
// not taken over, the next is made.
constexpr int kNames = 16;

}  // namespace

std::uint16_t WriteAll(os::FileHandle file, std::string_view bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    std::uint16_t count = static_cast<std::uint16_t>(std::min(kPiece, bytes.size() - done));
    std::uint16_t actual = 0;
    std::uint16_t rc = os::DosWrite(file, bytes.data() + done, count, &actual);
    if (rc != os::kNoError) return rc;
    if (actual != count) return os::ERROR_DISK_FULL;
    done += count;
  }
  return os::kNoError;
}

std::uint16_t ReplaceWithText(const char* path, std::string_view text, char* why, std::size_t size) {
  char name[os::kPathNameSize];
  if (!os::PathName(path, name, sizeof name))
    return FileFailed(os::ERROR_FILENAME_EXCED_RANGE, path, why, size);

  os::FileHandle h = 0;
  std::uint16_t action = 0, rc = os::kNoError;
  std::string temporary;
  for (int n = 1; n <= kNames; ++n) {
    temporary = std::string(name) + "." + std::to_string(n) + ".tmp";
    // Made new or not at all: never a file (or a link) someone else put there.
    rc = os::DosOpen(temporary.c_str(), &h, &action, 0, 0, os::FILE_CREATE,
                     os::OPEN_ACCESS_WRITEONLY | os::OPEN_SHARE_DENYREADWRITE, 0);
    const char* cause = rc == os::kNoError ? nullptr : os::ErrorName(rc);
    if (!cause || std::string_view(cause) != "EEXIST") break;
  }
  if (rc != os::kNoError) return FileFailed(rc, temporary.c_str(), why, size);
  rc = WriteAll(h, text);
  if (rc == os::kNoError) rc = os::DosResetBuffer(h);
  if (rc != os::kNoError) {
    FileFailed(rc, temporary.c_str(), why, size);
    os::DosClose(h);
    os::DosDelete(temporary.c_str(), 0);
    return rc;
  }
  rc = os::DosClose(h);
  if (rc == os::kNoError) rc = os::ReplaceFile(temporary.c_str(), name);
  if (rc != os::kNoError) {
    FileFailed(rc, path, why, size);
    os::DosDelete(temporary.c_str(), 0);
    return rc;
  }
  return os::kNoError;
}

std::uint16_t FileFailed(std::uint16_t code, const char* path, char* why, std::size_t size) {
  std::snprintf(why, size, "%s: %s", path, os::ErrorReason(code));
  return code;
}

}  // namespace report
