// The files this process created or replaced and has not deleted yet, so
// that an interrupted run can remove them on its way out.
#pragma once

namespace os {

void ScratchAdd(const char* path);
void ScratchRemove(const char* path);
// Deletes every file still listed. Safe inside a signal handler.
void ScratchDeleteAll();

}  // namespace os
