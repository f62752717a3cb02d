// The files the command line names for the program to write (a record,
// metrics, a picture): one rule for where a write goes, judged before the
// run and again at the write by the same call, so that the two cannot
// disagree; and the opens and the close that put a file in place whole.
#pragma once

#include <cstdint>
#include <string>

#include "os/os.h"

namespace os {

// How the option's file is written.
enum class OutputUse {
  kWhole,   // put in place whole: a reader finds the old file or the new one
  kAppend,  // appended to under a lock, or written through as a stream
};

// What a write to it does.
enum class OutputWay {
  kStandardOutput,  // the name "-"
  kCreate,          // missing: made (kWhole: made beside, then given its name)
  kReplace,         // a regular file (kWhole): a new one renamed over it
  kAppend,          // a regular file (kAppend), or a missing one made
  kStream,          // a FIFO or a character device (kAppend): written through, unlocked
};

inline constexpr char kStandardOutputName[] = "-";

// The verdict on one name.
struct OutputPlan {
  OutputWay way = OutputWay::kCreate;
  // The name the write uses: the user's (with "./" before a relative one),
  // or for kReplace the file a link leads to, which is replaced in its
  // own directory.
  std::string path;
  // The replaced file's mode and owner, which the new one keeps.
  std::uint32_t mode = 0, user = 0, group = 0;
};

// Judges a name for a use: 0 and the plan, or the code of the refusal with
// its reason kept (ErrorReason). kWhole takes a missing file, a regular
// file or a link to one; kAppend also a FIFO or a character device; "-",
// and a name of the file standard output writes, is standard output for
// both. A link to nothing, a directory, a socket
// (and for kWhole a FIFO or device, for kAppend a block device) is
// refused, as is what a shared directory's rule forbids (shared_directory.h)
// and a name that, with the temporary's beside it, is too long.
std::uint16_t QueryOutput(const char* name, OutputUse use, OutputPlan* plan);

// Opens what a plan of the ways kStandardOutput, kStream, kCreate or
// kReplace writes: standard output or the stream itself, or a new file
// that no other name reaches yet (of the old file's mode and, where this
// process may give it, owner; else 0644 less the umask). Temporaries a
// killed run of this user left beside the file are removed first.
std::uint16_t OpenOutput(const OutputPlan& plan, FileHandle* handle);

// Ends what OpenOutput opened. With keep, a new file is flushed and put in
// place of the plan's file in one step (a reader finds the old file or
// the new one), unless what stands there now is no regular file that may
// be replaced; without keep, or when that fails, nothing of it is left.
// 0 or the code of the failure.
std::uint16_t CloseOutput(FileHandle handle, bool keep);

}  // namespace os
