// The files this process created or replaced and has not deleted yet, so
// that every way out of a run can remove them.
#pragma once

namespace os {

// Around an open that may create a file: the removal waits for opens in
// progress, so that no file made at the last moment escapes it. False once
// the removal has begun: then no file may be made.
bool ScratchEnter();
void ScratchLeave();

// The file `name` in the directory handle `dir`. After ScratchDeleteAll a
// file added is deleted at once.
void ScratchAdd(int dir, const char* name);
void ScratchRemove(int dir, const char* name);

// Deletes every file still listed, and from then on every file added.
// Takes no lock: safe on any thread while others run.
void ScratchDeleteAll();

}  // namespace os
