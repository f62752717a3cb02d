#include "report/file_write.h"

#include <algorithm>
#include <cstdio>

#include "os/errors.h"

namespace report {

namespace {

// A write's count is 16 bits.
constexpr std::size_t kPiece = 0x8000;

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

std::uint16_t FileFailed(std::uint16_t code, const char* path, char* why, std::size_t size) {
  std::snprintf(why, size, "%s: %s", path, os::ErrorReason(code));
  return code;
}

}  // namespace report
