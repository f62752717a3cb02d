/*
 * Keeps the form's texts in fixed-width buffers with no terminating zero, and the table tying each
 * to its screen position and report row. ResetFields fills the buffers from run_inputs;
 * KeepAnswers copies them back, so that a later ResetFields starts from the same answers.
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

constexpr FormField kFormFields[report::kFieldCount] = {
    {SYSTYP, sizeof SYSTYP, 0x0C1B, report::MSG26A, "test system"},      // row 13, column 28
    {DRVTYP, sizeof DRVTYP, 0x0D1A, report::MSG28A, "drive type"},       // row 14, column 27
    {CTLTYP, sizeof CTLTYP, 0x0E1F, report::MSG29A, "controller type"},  // row 15, column 32
    {CNAME, sizeof CNAME, 0x0F1C, report::MSG30A, "conducted by"},       // row 16, column 29
    {REM1, sizeof REM1, 0x1017, report::MSG31A, "remarks"},              // row 17, column 24
    {REM2, sizeof REM2, 0x110E, console::Text{"", 0}, "remarks 2"},      // row 18, column 15
    {REM3, sizeof REM3, 0x120E, console::Text{"", 0}, "remarks 3"},      // row 19, column 15
};

RunInputs run_inputs;

constexpr bool AtTheWidthsOfTheRows() {
  for (int f = 0; f < report::kFieldCount; ++f)
    if (kFormFields[f].width != report::kFieldWidths[f]) return false;
  return true;
}
static_assert(AtTheWidthsOfTheRows(), "the fields in the order of the report's rows");

// Measured to the end of SECSIZ, 16 + 2 = 18, because sizeof also counts the padding after it and
// would give 20.
static_assert(offsetof(FileSystemInfo, SECSIZ) + sizeof(std::uint16_t) == kFileSystemInfoSize,
              "the system's layout");

void ResetFields() {
  DRIVE = run_inputs.drive;
  file_system_info = FileSystemInfo{};
  for (int i = 0; i < report::kFieldCount; ++i) {
    const FormField& f = kFormFields[i];
    const std::string& given = run_inputs.fields[i];
    // A longer text is cut at the field's width; a shorter one leaves the spaces set below behind
    // it.
    std::size_t n = given.size() < f.width ? given.size() : f.width;
    std::memset(f.text, ' ', f.width);
    std::memcpy(f.text, given.data(), n);
  }
}

void KeepAnswers() {
  run_inputs.drive = DRIVE;
  // Taken at full width, trailing spaces included, since the buffers have no end mark; ResetFields
  // then restores the same bytes.
  for (int i = 0; i < report::kFieldCount; ++i)
    run_inputs.fields[i].assign(kFormFields[i].text, kFormFields[i].width);
  run_inputs.ask = false;
}

bool AnyFieldGiven() {
  for (const FormField& f : kFormFields)
    for (std::uint16_t i = 0; i < f.width; ++i)
      if (f.text[i] != ' ') return true;
  return false;
}

}  // namespace control
