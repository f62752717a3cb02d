// What the report's rows hold that the rest of the program matches: the
// description fields at their fixed widths, one table row per disk test,
// and the names the failure lines give the test files.
#pragma once

#include <cstddef>
#include <string_view>

#include "console/messages.h"

namespace report {

// Rows 4 to 10: the test system, the drive type, the controller type, who
// conducted the test and three lines of remarks, each field written at
// exactly its width.
inline constexpr int kFieldCount = 7;
inline constexpr unsigned short kFieldWidths[kFieldCount] = {38, 39, 34, 37, 42, 51, 51};

constexpr unsigned short WidestField() {
  unsigned short widest = 0;
  for (unsigned short w : kFieldWidths) widest = w > widest ? w : widest;
  return widest;
}
inline constexpr unsigned short kWidestField = WidestField();

// A field as it was typed: without the spaces that fill it to its width.
constexpr std::string_view FieldText(std::string_view field) {
  std::size_t end = field.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : field.substr(0, end + 1);
}

// The write table and the read table: one row per disk test.
inline constexpr int kTestCount = 5;

// The test files as the failure lines name them: kTestFilePrefix, the
// test's digit (from 1), kTestFileSuffix.
inline constexpr console::Text kTestFilePrefix = console::MakeText("VORLA00");
inline constexpr console::Text kTestFileSuffix = console::MakeText(".TMP");
inline constexpr std::size_t kTestFileNameLength = kTestFilePrefix.count + 1u + kTestFileSuffix.count;
static_assert(kTestCount <= 9, "one digit names a test");

// The digit of test n (from 0).
constexpr char TestDigit(int n) { return static_cast<char>('1' + n); }

// The file name of test n (from 0) into name: kTestFileNameLength bytes,
// not terminated.
constexpr void PutTestFileName(int n, char* name) {
  for (unsigned short i = 0; i < kTestFilePrefix.count; ++i) *name++ = kTestFilePrefix.bytes[i];
  *name++ = TestDigit(n);
  for (unsigned short i = 0; i < kTestFileSuffix.count; ++i) *name++ = kTestFileSuffix.bytes[i];
}

}  // namespace report
