// The drive table. Linux has no drive letters: drive C is the directory the
// program was started in, and any drive L is instead the directory named by
// the environment variable VORLA_DRIVE_L when that is set.
#pragma once

#include <cstddef>
#include <string>

#include "os/os.h"

namespace os {

// The directory that drive `letter` (either case) stands for from now on,
// in place of its environment variable: a directory the command line
// names (null: the variable again). Called before any drive is opened.
void DriveMap(char letter, const char* dir);

// The directory of drive `letter` (either case) into `dir`; false when the
// letter names no directory or does not fit.
bool DriveDirectory(char letter, char* dir, std::size_t size);

// A path given by the user (a file the command line names) as the name a
// call takes: a relative one gets "./", so that "X:name" stays a file in
// the current directory rather than a name on drive X. False when it does
// not fit in size bytes (kPathNameSize holds any the system takes).
inline constexpr std::size_t kPathNameSize = 4096;
bool PathName(const char* path, char* name, std::size_t size);

// Opens the directory of a drive and keeps its handle, so that the files
// named through the drive are reached without building a path each time.
// 0, or an error code whose reason (ErrorReason) says what is wrong:
// "VORLA_DRIVE_Q is not set", "/srv/x is not a directory".
std::uint16_t DriveOpen(char letter);

// Takes the drive's directory for this run: another run testing the same
// directory (by whatever path) holds it, and then the drive is not ready,
// "another vorla run is testing it". Without waiting. The lock stays until
// another drive is taken or the process ends; a directory that cannot be
// read (only searched) goes unguarded rather than refused. The directory
// is the one the drive's handle holds (opened first when it is not), and
// its path then is kept.
std::uint16_t DriveTake(char letter);

// Where the directory of the drive taken last was when it was taken:
// absolute, links resolved. False for a letter not taken.
bool DriveTakenPath(char letter, std::string* path);

// Where the directory a handle holds is now; "" when the system cannot say.
std::string HandlePath(int dir);

// Where a name lives: the directory handle (the current directory for a
// name without a drive) and the name within it. A drive not opened yet is
// opened now. False, with the reason kept, when the drive is not ready.
bool DriveLocate(const char* name, int* dir, const char** rest);

}  // namespace os
