// Bytes from outside written to the terminal: nothing in them can steer
// it, and what is printable stays as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "console/notice.h"
#include "control/end_lines.h"
#include "control/record.h"
#include "os/cut.h"
#include "os/errors.h"
#include "os/terminal_text.h"

namespace {

std::string cut_why;  // what the cut handler was told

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

TEST(TerminalText, CutAndWrappedToColumnsNotBytes) {
  EXPECT_EQ(os::TerminalColumns("caf\xc3\xa9\xe2\x80\xa6"), 5u);
  EXPECT_EQ(os::TerminalCut("abcdef", 6, "\xe2\x80\xa6"), "abcdef");
  EXPECT_EQ(os::TerminalCut("abcdefg", 6, "\xe2\x80\xa6"), "abcde\xe2\x80\xa6");
  EXPECT_EQ(os::TerminalCut("\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", 3, "."), "\xc3\xa9\xc3\xa9.")
      << "never inside a character";
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", {""}},
      {"one two three", {"one two", "  three"}},
      {"one  two", {"one two"}},
      {"abcdefghijklmn x", {"abcdefghij", "  klmn x"}},  // a word longer than a line is broken
      {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9 \xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9",
       {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", "  \xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"}},
  };
  for (const Case& c : cases) EXPECT_EQ(os::TerminalWrap(c.text, 10, "  "), c.lines) << c.text;
}

// Every line the program writes under the picture or to standard error
// fits the line's width, whatever it says: each reason of the system's
// (every errno's words, every code's text), each way a run is cut short,
// in the longest forms the messages take, with paths long and short.
TEST(TerminalText, EveryMessageFitsItsLines) {
  std::vector<std::string> reasons;
  for (int e = 1; e < 200; ++e)
    if (const char* d = ::strerrordesc_np(e)) reasons.push_back(d);
  for (std::uint16_t code = 0; code < 0x200; ++code) reasons.push_back(os::ErrorText(code));
  std::vector<std::string> whys;
  os::SetCutHandler([](int, int, const char* why) { cut_why = why; });
  for (int sig : {0, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1}) {
    os::CutHandler(sig, os::CutExitCode(sig));
    whys.push_back(cut_why);
  }
  os::SetCutHandler(nullptr);
  const std::string long_path = "/srv/" + std::string(120, 'x') + "/run.json";
  control::record_path = long_path.c_str();
  std::vector<std::string> messages;
  for (const std::string& r : reasons) {
    messages.push_back("VORLA003.TMP: write failed: " + r);
    messages.push_back("drive q: " + long_path + ": " + r);
    messages.push_back("VORLA.LOG: " + r + ": this run will not be recorded");
    messages.push_back(long_path + ": " + r + ": the record was not written");
  }
  messages.push_back("the run was stopped for 14.7 s during the disk tests: its times include that");
  for (const std::string& why : whys) messages.push_back(control::CutShortText(why.c_str()));
  control::record_path = nullptr;
  for (const std::string& m : messages) {
    testing::internal::CaptureStderr();
    console::PrintLines(stderr, "vorla: " + m);
    std::string said = testing::internal::GetCapturedStderr();
    for (std::size_t at = 0, end; (end = said.find('\n', at)) != std::string::npos; at = end + 1)
      ASSERT_LE(os::TerminalColumns(said.substr(at, end - at)), console::kLineColumns) << said;
    auto words = [](std::string t) {
      t.erase(std::remove_if(t.begin(), t.end(), [](char c) { return c == ' ' || c == '\n'; }), t.end());
      return t;
    };
    EXPECT_EQ(words(said), words("vorla: " + m)) << "given whole: " << said;
  }
}

}  // namespace
