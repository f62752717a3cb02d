// What the files written beside the report (the record, the metrics, the
// history's picture) share: a whole text written in pieces the services
// take, a file replaced whole, and a failure put in words as "FILE: reason".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "os/os.h"

namespace report {

// Writes all of bytes; 0, or the code of the write that failed (one that
// took less than asked is a full disk).
std::uint16_t WriteAll(os::FileHandle file, std::string_view bytes);

// Puts text in place of the file at path, or makes it: a new file made
// beside it (never one that is there already), written, flushed and
// renamed over it, so that a reader finds the old text or the new one
// whole. 0, or the code of the call that failed, with "FILE: reason" put
// into why; nothing is left beside the file then.
std::uint16_t ReplaceWithText(const char* path, std::string_view text, char* why, std::size_t size);

// Puts "path: reason" for code into why and returns code.
std::uint16_t FileFailed(std::uint16_t code, const char* path, char* why, std::size_t size);

}  // namespace report
