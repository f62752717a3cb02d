// What the user describes of the run: the drive letter, the answer of its
// readiness check, and the seven fields of the description form.
#pragma once

#include "os/os.h"

namespace control {

using os::ULONG;
using os::USHORT;

extern char DRIVE;  // the drive letter as typed

// The drive's level-1 file-system information, 18 bytes.
struct FileSystemInfo {
  unsigned char DINFO[4];  // file-system identifier
  ULONG CLSIZE;            // sectors per allocation unit
  ULONG CLTOTL;            // allocation units
  ULONG CLAVAL;            // allocation units available
  USHORT SECSIZ;           // bytes per sector
};
inline constexpr USHORT kFileSystemInfoSize = 18;
extern FileSystemInfo file_system_info;

extern char SYSTYP[38];  // test system
extern char DRVTYP[39];  // drive type
extern char CTLTYP[34];  // controller type
extern char CNAME[37];   // conducted by
extern char REM1[42];    // remarks, three lines
extern char REM2[51];
extern char REM3[51];

// Initial values for a run: drive C, every field spaces.
void ResetFields();

}  // namespace control
