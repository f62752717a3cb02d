// The precise record of a run, appended to the file that --json names.
#pragma once

namespace control {

// The file, or null for none.
extern const char* JSONFN;

}  // namespace control
