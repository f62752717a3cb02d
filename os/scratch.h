// The files this process created or replaced and has not deleted yet, so
// that every way out of a run can remove them.
#pragma once

#include "os/os.h"

namespace os {

// Around an open that may create a file: the removal waits for opens in
// progress, so that no file made at the last moment escapes it. False once
// the removal has begun: then no file may be made.
bool ScratchEnter();
void ScratchLeave();

// The file `name` in the directory handle `dir`, with the device and inode
// it was made with. After ScratchDeleteAll a file added is deleted at once.
void ScratchAdd(int dir, const char* name, unsigned long long device, unsigned long long inode);
void ScratchRemove(int dir, const char* name);

// Whether `handle`, opened by `name` (as DosOpen takes it), leads to the
// file this process made under that name: 0, or ERROR_ACCESS_DENIED with
// the reason ("not the file this run wrote") when another file is there
// now; that one is no longer listed, so that nothing deletes it for us.
std::uint16_t ScratchCheck(const char* name, FileHandle handle);

// Deletes every file still listed, and from then on every file added.
// Takes no lock: safe on any thread while others run.
void ScratchDeleteAll();

}  // namespace os
