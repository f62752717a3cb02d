// Bytes from outside written to the terminal: nothing in them can steer
// it, and what is printable stays as it was.
#include <gtest/gtest.h>

#include <string>

#include "console/notice.h"
#include "os/terminal_text.h"

namespace {

TEST(TerminalSafe, ControlAndBrokenBytesAreEscapedTextIsKept) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"/mnt/data", "/mnt/data"},
      {"\x1b]0;title\x07", "\\033]0;title\\x07"},  // would retitle the window
      {"\x1b[2J", "\\033[2J"},                     // would clear the screen
      {"a\rb\nc\td", "a\\rb\\nc\\td"},
      {"\x7f", "\\x7f"},
      {"\x9b"
       "2J",
       "\\x9b2J"},  // an 8-bit CSI
      {"\xc2\x9b"
       "2J",
       "\\u009b2J"},                   // the same as a UTF-8 character
      {"\xc3", "\\xc3"},               // a lone lead byte
      {"\xc3x", "\\xc3x"},             // a lead byte with no continuation
      {"caf\xc3\xa9", "caf\xc3\xa9"},  // é
      {"\xc2\xa0\xe2\x82\xac\xf0\x9f\x98\x80", "\xc2\xa0\xe2\x82\xac\xf0\x9f\x98\x80"},
      {"\xc0\xaf", "\\xc0\\xaf"},                    // an overlong '/'
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},           // a surrogate
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},  // beyond U+10FFFF
      {std::string("a\0b", 3), "a\\x00b"},
  };
  for (const Case& c : cases) EXPECT_EQ(os::TerminalSafe(c.in), c.out) << testing::PrintToString(c.in);
}

// A reason kept during the run quotes a path: on standard error at the end
// it is as escaped as it was on row 25.
TEST(TerminalSafe, MessagesOnStandardErrorAreEscaped) {
  console::ResetNotices();
  console::KeepNotice("drive h: /mnt/\x1b]0;t\x07\x1b[2J\n: No such file or directory");
  testing::internal::CaptureStderr();
  console::PrintNotices();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "vorla: drive h: /mnt/\\033]0;t\\x07\\033[2J\\n: No such file or directory\n");
  console::ResetNotices();
}

}  // namespace
