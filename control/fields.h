// What the user describes of the run: the drive letter, the answer of its
// readiness check, and the fields of the description form.
#pragma once

#include <string>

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
// screen, the caption of its report row (none for the remarks' second and
// third lines), and its name on the command line (--describe), after its
// label in the box.
struct FormField {
  char* text;
  std::uint16_t width;
  std::uint16_t position;  // 0xRRCC, counted from 0
  console::Text caption;
  const char* label;
};
extern const FormField kFormFields[report::kFieldCount];

// What a run starts with: the drive letter and the fields' texts (code page
// 437, each at most its field's width), given on the command line or
// answered in the first of several rounds; and whether the user is asked
// (the drive field and the form edited) or they are taken as they are, as
// if typed.
struct RunInputs {
  char drive = 'C';
  std::string fields[report::kFieldCount];
  bool ask = true;
};
extern RunInputs run_inputs;

// Initial values for a run: the drive and the fields of run_inputs, the
// rest of every field spaces.
void ResetFields();

// The answers of this run kept for the next ones, which then ask nothing.
void KeepAnswers();

// Whether any field holds text.
bool AnyFieldGiven();

}  // namespace control
