// The report file: one report appended per run to VORLA.LOG in the current
// directory.
#pragma once

#include "console/messages.h"
#include "os/os.h"

namespace report {

using os::HFILE;
using os::ULONG;
using os::USHORT;

inline constexpr char LOGNAM[] = "VORLA.LOG";

extern HFILE LOGNUM;
extern ULONG LOGSIZ;

// Initial values for a run.
void LOGINI();

// Opens (or creates) the file locked for this run, moves to its end, and
// writes the separator when the file is not empty, then the banner.
void LOGOPN();

// Appends count bytes. After the first failure nothing more is written, so
// that a report is never left with a hole in it.
void LOGIT(const void* bytes, USHORT count);
inline void LOGIT(console::TEXT text) { LOGIT(text.bytes, text.count); }

void LOGCLS();

// Whether the report failed (could not be opened, or a write failed or was
// short), and the message that says so.
bool LOGBAD();
void LOGWHY(char* message, unsigned size);

}  // namespace report
