/*
 * Holds the run's description; one table ties each form field to its buffer, screen position and
 * report caption, and both the form and the reset work through it.
 */
#include "control/fields.h"

#include <cstddef>
#include <cstring>

#include "report/texts.h"

namespace control {

char DRIVE;
FileSystemInfo file_system_info;
char SYSTYP[report::kFieldWidths[0]];
char DRVTYP[report::kFieldWidths[1]];
char CTLTYP[report::kFieldWidths[2]];
char CNAME[report::kFieldWidths[3]];
char REM1[report::kFieldWidths[4]];
char REM2[report::kFieldWidths[5]];
char REM3[report::kFieldWidths[6]];

// A caption of count 0 makes the form's log skip it.
constexpr FormField kFormFields[report::kFieldCount] = {
    {SYSTYP, sizeof SYSTYP, 0x0C1B, report::MSG26A},    // row 13, column 28
    {DRVTYP, sizeof DRVTYP, 0x0D1A, report::MSG28A},    // row 14, column 27
    {CTLTYP, sizeof CTLTYP, 0x0E1F, report::MSG29A},    // row 15, column 32
    {CNAME, sizeof CNAME, 0x0F1C, report::MSG30A},      // row 16, column 29
    {REM1, sizeof REM1, 0x1017, report::MSG31A},        // row 17, column 24
    {REM2, sizeof REM2, 0x110E, console::Text{"", 0}},  // row 18, column 15
    {REM3, sizeof REM3, 0x120E, console::Text{"", 0}},  // row 19, column 15
};

constexpr bool AtTheWidthsOfTheRows() {
  for (int f = 0; f < report::kFieldCount; ++f)
    if (kFormFields[f].width != report::kFieldWidths[f]) return false;
  return true;
}
static_assert(AtTheWidthsOfTheRows(), "the fields in the order of the report's rows");

// SECSIZ ends at 16 + 2 = 18 bytes; sizeof would give 20, as the struct is padded to a multiple of
// 4.
static_assert(offsetof(FileSystemInfo, SECSIZ) + sizeof(std::uint16_t) == kFileSystemInfoSize,
              "the system's layout");

void ResetFields() {
  DRIVE = 'C';
  file_system_info = FileSystemInfo{};
  // Spaces fill the whole width with no terminating zero, so a field must be used with its width,
  // not as a C string.
  for (const FormField& f : kFormFields) std::memset(f.text, ' ', f.width);
}

}  // namespace control
