// FSTAT: the status word that receives every result nobody examines (codes
// of screen and report writes, byte counts, open actions). Every thread
// stores to it; nothing reads it.
#pragma once

#include <atomic>

#include "os/os.h"

namespace console {

extern std::atomic<std::uint16_t> FSTAT;

}  // namespace console
