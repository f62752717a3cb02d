// What the files written beside the report (the record, the metrics) share:
// a whole text written in pieces the services take, and a failure put in
// words as "FILE: reason".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "os/os.h"

namespace report {

// Writes all of bytes; 0, or the code of the write that failed (one that
// took less than asked is a full disk).
std::uint16_t WriteAll(os::FileHandle file, std::string_view bytes);

// Puts "path: reason" for code into why and returns code.
std::uint16_t FileFailed(std::uint16_t code, const char* path, char* why, std::size_t size);

}  // namespace report
