// Where a path leads, as the system resolves it: for telling the user
// which directory a run works in.
#pragma once

#include <string>

namespace os {

// The absolute path, links followed; the path as given when it cannot be
// resolved.
std::string AbsolutePath(const char* path);

}  // namespace os
