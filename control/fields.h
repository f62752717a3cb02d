// What the user describes of the run: the drive letter, the answer of its
// readiness check, and the fields of the description form.
#pragma once

#include "console/messages.h"
#include "os/os.h"
#include "report/rows.h"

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

// The fields at the widths of their report rows.
extern char SYSTYP[report::kFieldWidths[0]];  // test system
extern char DRVTYP[report::kFieldWidths[1]];  // drive type
extern char CTLTYP[report::kFieldWidths[2]];  // controller type
extern char CNAME[report::kFieldWidths[3]];   // conducted by
extern char REM1[report::kFieldWidths[4]];    // remarks, three lines
extern char REM2[report::kFieldWidths[5]];
extern char REM3[report::kFieldWidths[6]];

// The form's fields in order: where each is kept and edited on the
// screen, and the caption of its report row (none for the remarks'
// second and third lines).
struct FormField {
  char* text;
  USHORT width;
  USHORT position;  // 0xRRCC, counted from 0
  console::Text caption;
};
extern const FormField kFormFields[report::kFieldCount];

// Initial values for a run: drive C, every field spaces.
void ResetFields();

}  // namespace control
