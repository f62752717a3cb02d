// What the user describes of the run: the drive letter, the answer of its
// readiness check, and the fields of the description form.
#pragma once

#include "console/messages.h"
#include "os/os.h"
#include "report/rows.h"

namespace control {

extern char DRIVE;  // the drive letter as typed

// The drive's level-1 file-system information, 18 bytes.
struct FileSystemInfo {
  unsigned char DINFO[4];  // file-system identifier
  std::uint32_t CLSIZE;    // sectors per allocation unit
  std::uint32_t CLTOTL;    // allocation units
  std::uint32_t CLAVAL;    // allocation units available
  std::uint16_t SECSIZ;    // bytes per sector
};
inline constexpr std::uint16_t kFileSystemInfoSize = 18;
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
  std::uint16_t width;
  std::uint16_t position;  // 0xRRCC, counted from 0
  console::Text caption;
};
extern const FormField kFormFields[report::kFieldCount];

// Initial values for a run: drive C, every field spaces.
void ResetFields();

}  // namespace control
