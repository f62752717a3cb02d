/*
 * Carries a text to its destination in steps: judge the path into a plan, open by that plan, write
 * in pieces, then close with a flag saying whether the writing succeeded. The first failing step
 * ends the sequence, and its code is both returned and worded for the caller's buffer.
 */
#include "report/file_write.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "os/errors.h"

namespace report {

namespace {

// A write's count is 16 bits.
constexpr std::size_t kPiece = 0x8000;

}  // namespace

std::uint16_t WriteAll(os::FileHandle file, std::string_view bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    // The minimum is taken before narrowing, so the cast loses nothing: 70000 bytes go as 32768,
    // 32768 and 4464. Empty text makes no write at all.
    std::uint16_t count = static_cast<std::uint16_t>(std::min(kPiece, bytes.size() - done));
    std::uint16_t actual = 0;
    std::uint16_t rc = os::DosWrite(file, bytes.data() + done, count, &actual);
    if (rc != os::kNoError) return rc;
    // A short write is not retried; it ends the whole text with an error.
    if (actual != count) return os::ERROR_DISK_FULL;
    done += count;
  }
  return os::kNoError;
}

std::uint16_t JudgeOutput(const char* path, os::OutputUse use, os::OutputPlan* plan, char* why,
                          std::size_t size) {
  std::uint16_t rc = os::QueryOutput(path, use, plan);
  return rc == os::kNoError ? rc : FileFailed(rc, path, why, size);
}

bool IsStream(const os::OutputPlan& plan) {
  return plan.way == os::OutputWay::kStandardOutput || plan.way == os::OutputWay::kStream;
}

std::uint16_t WriteByPlan(const char* path, const os::OutputPlan& plan, std::string_view text, char* why,
                          std::size_t size) {
  os::FileHandle h = 0;
  std::uint16_t rc = os::OpenOutput(plan, &h);
  if (rc != os::kNoError) return FileFailed(rc, path, why, size);
  rc = WriteAll(h, text);
  if (rc != os::kNoError) {
    // The reason is worded before the close, so nothing the close does can alter it, and rc stays
    // the write's code.
    FileFailed(rc, path, why, size);
    os::CloseOutput(h, false);
    return rc;
  }
  // The output counts as written only once this close succeeds, so its failure is reported like a
  // failed write.
  rc = os::CloseOutput(h, true);
  return rc == os::kNoError ? rc : FileFailed(rc, path, why, size);
}

std::uint16_t ReplaceWithText(const char* path, std::string_view text, char* why, std::size_t size) {
  os::OutputPlan plan;
  std::uint16_t rc = JudgeOutput(path, os::OutputUse::kWhole, &plan, why, size);
  return rc == os::kNoError ? WriteByPlan(path, plan, text, why, size) : rc;
}

std::uint16_t FileFailed(std::uint16_t code, const char* path, char* why, std::size_t size) {
  bool standard = std::strcmp(path, os::kStandardOutputName) == 0;
  // snprintf cuts a long path or reason to fit size, terminator included.
  std::snprintf(why, size, "%s: %s", standard ? "standard output" : path, os::ErrorReason(code));
  return code;
}

}  // namespace report
