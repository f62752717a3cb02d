// What the files written beside the report (the record, the metrics, the
// history's picture) share: a whole text written in pieces the services
// take, a file written where the one rule for them says (os/output.h),
// and a failure put in words as "FILE: reason".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "os/os.h"
#include "os/output.h"

namespace report {

// Writes all of bytes; 0, or the code of the write that failed (one that
// took less than asked is a full disk).
std::uint16_t WriteAll(os::FileHandle file, std::string_view bytes);

// The verdict on the file at path for a use, at the write about to be
// made: 0 and the plan, or the code with "FILE: reason" put into why.
std::uint16_t JudgeOutput(const char* path, os::OutputUse use, os::OutputPlan* plan, char* why,
                          std::size_t size);

// Whether the plan writes to standard output, a FIFO or a device: a
// stream, which a screen drawn meanwhile could be in the way of.
bool IsStream(const os::OutputPlan& plan);

// Writes text by a plan of any way but kAppend: through to standard
// output or the stream, or in place of the file whole (a new file made
// beside it, flushed and renamed over it, so that a reader finds the old
// text or the new one whole; nothing is left beside it on a failure). 0,
// or the code of the call that failed, with "FILE: reason" put into why.
std::uint16_t WriteByPlan(const char* path, const os::OutputPlan& plan, std::string_view text, char* why,
                          std::size_t size);

// Judged for a whole write, then written so.
std::uint16_t ReplaceWithText(const char* path, std::string_view text, char* why, std::size_t size);

// Puts "path: reason" for code into why and returns code; "-" is said as
// standard output.
std::uint16_t FileFailed(std::uint16_t code, const char* path, char* why, std::size_t size);

}  // namespace report
