// The run header and the description form through scripted keys: what
// they show, the drive they accept, and the report rows 3 to 10.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "console/notice.h"
#include "control/data.h"
#include "control/fields.h"
#include "control/phases.h"
#include "control/sequence.h"
#include "disktest/disktest.h"
#include "disktest/tdata.h"
#include "os/absolute_path.h"
#include "report/report.h"
#include "report/texts.h"
#include "tests/support/console_words.h"
#include "tests/support/test_backend.h"

namespace {

using vtest::Ch;
using vtest::kBackspace;
using vtest::kDown;
using vtest::kEnter;
using vtest::kEsc;
using vtest::kPadDown;
using vtest::kPadUp;
using vtest::kUp;
using vtest::Row25;

// Joins the parts in the order given, so that a case can mix single keys with the runs of keys
// that Text makes.
std::vector<std::uint16_t> Keys(std::initializer_list<std::vector<std::uint16_t>> parts) {
  std::vector<std::uint16_t> keys;
  for (const auto& p : parts) keys.insert(keys.end(), p.begin(), p.end());
  return keys;
}
// One key code per character, through Ch. Keys such as Enter or the arrows are not characters here
// and go in as parts of their own.
std::vector<std::uint16_t> Text(const std::string& s) {
  std::vector<std::uint16_t> keys;
  for (char c : s) keys.push_back(Ch(c));
  return keys;
}

// Keys the test scripts. A run that wants more stops at once rather than
// editing the drive field forever.
struct OutOfKeys {};
// The test backend with two of its calls replaced: key reads are served from a queue, and opens of
// test files are noted with the directory they landed in. The rest is the backend's own behavior.
class Keyboard : public vtest::TestBackend {
 public:
  // Taken from the front, one per read. Run fills it, and a test that starts the program another
  // way sets it itself.
  std::deque<std::uint16_t> keys;
  // Where each test file stood when its write phase opened it.
  std::string drive_d;
  // Names as the program passed them, drive letter included. The order is that in which the
  // workers got the lock, so sort before comparing.
  std::vector<std::string> opened_in_d, opened_here;
  std::mutex opened_mu;  // the workers open at the same time
  std::uint16_t DosOpen(const char* name, os::FileHandle* h, std::uint16_t* action, std::uint32_t size,
                        std::uint16_t attribute, std::uint16_t flags, std::uint16_t mode) override {
    // The real open goes first: only after it has succeeded is there a file to look for.
    std::uint16_t rc = vtest::TestBackend::DosOpen(name, h, action, size, attribute, flags, mode);
    std::string n = name;
    // Only an open that names a drive and gives an initial size is noted. A later open of the same
    // file with size 0 adds no second entry.
    if (rc == os::kNoError && n.size() > 2 && n[1] == ':' && size != 0) {
      std::lock_guard<std::mutex> g(opened_mu);
      // Looks for the name without its two-character drive prefix in both places: under drive D's
      // directory, and relative to the current directory. "d:VORLA001.TMP" is thus sought as
      // VORLA001.TMP, and a file put in the wrong place shows up in opened_here.
      struct stat st {};
      if (::stat((drive_d + "/" + n.substr(2)).c_str(), &st) == 0) opened_in_d.push_back(n);
      if (::stat(n.substr(2).c_str(), &st) == 0) opened_here.push_back(n);
    }
    return rc;
  }
  // Splits the scripted code: the low byte is the character and the high byte the scan code, so
  // 0x1C0D would give character 0x0D and scan code 0x1C.
  std::uint16_t KbdCharIn(os::KBDKEYINFO* key, std::uint16_t, std::uint16_t) override {
    // Thrown through the program's own input loop, which would otherwise go on asking. Run catches
    // it and turns it into a test failure.
    if (keys.empty()) throw OutOfKeys{};
    key->chChar = static_cast<std::uint8_t>(keys.front() & 0xFF);
    key->chScan = static_cast<std::uint8_t>(keys.front() >> 8);
    keys.pop_front();
    return os::kNoError;
  }
};

// A report directory, with drive D mapped to a directory of its own and
// drive Q to none.
class HeaderForm : public testing::Test {
 protected:
  void SetUp() override {
    // Drive D lies inside the report directory, so a test can reach its files both by this path
    // and as "drive-d/..." through dir_.
    drive_d_ = dir_.path() + "/drive-d";
    ASSERT_EQ(::mkdir(drive_d_.c_str(), 0755), 0);
    ::setenv("VORLA_DRIVE_D", drive_d_.c_str(), 1);
    ::unsetenv("VORLA_DRIVE_Q");
    keyboard_.drive_d = drive_d_;
  }
  // The environment belongs to the process and outlives the fixture. A test that sets other drive
  // variables must unset them itself.
  void TearDown() override { ::unsetenv("VORLA_DRIVE_D"); }

  // Phases 1 to 4 with the keys; the report after its banner.
  std::string Run(std::vector<std::uint16_t> keys) {
    // Replaces whatever an earlier call left unread, so one failed case does not feed its keys to
    // the next.
    keyboard_.keys.assign(keys.begin(), keys.end());
    // The fields, report and test data live outside the fixture and keep their values between
    // calls. Several tests call Run in a loop, so each call must start from a reset state, before
    // the report is opened.
    control::ResetData();
    control::ResetFields();
    report::ResetReport();
    disktest::ResetTests();
    report::OpenReport();
    control::ShowScreen();
    // Drops what ShowScreen wrote, so that screen() holds only the output of the header and the
    // form and can be compared exactly.
    keyboard_.clearScreen();
    try {
      control::RunHeader();
      control::RunForm();
    } catch (OutOfKeys) {
      // Recorded without leaving the function: the report is still closed below and the remaining
      // cases still run.
      ADD_FAILURE() << "the header and form wanted more keys";
    }
    report::CloseReport();
    // Keys left over mean that the form ended sooner than the script expected, which the report
    // alone might not show.
    EXPECT_TRUE(keyboard_.keys.empty()) << keyboard_.keys.size() << " keys left unread";
    std::string log = dir_.read("VORLA.LOG");
    // Skips the banner by its length. The log has to hold this run only, since an earlier report
    // in it is kept and would come first; tests that loop therefore unlink VORLA.LOG after each
    // case.
    return log.substr(report::MSG20A.count);
  }

  // Rows 4 to 10 of the report (after row 3).
  std::string Rows4To10(std::vector<std::uint16_t> keys) {
    // Row 3 ends at the first CR LF; the 2 steps over that pair.
    std::string after = Run(std::move(keys));
    return after.substr(after.find("\r\n") + 2);
  }

  // Declared before the keyboard, so it is constructed first and destroyed last.
  vtest::TempDir dir_;
  Keyboard keyboard_;
  std::string drive_d_;
};

// Compared byte for byte with what row 25 shows, spacing included.
constexpr const char* kDriveKeys =
    "Enter: test this drive   Backspace, a letter: another drive   Ctrl+C: quit";
constexpr const char* kFormKeys = "Enter or Down: next field   Up: previous   Esc: start the tests";

// Every text written on row 25, in turn.
std::vector<std::string> Row25Texts(const std::string& screen) {
  // A text runs from the move to row 25 with its attribute reset up to the erase to the end of the
  // line. A blanked row has nothing between the two and gives an empty string, so blanking counts
  // as a text too.
  std::vector<std::string> texts;
  const std::string start = std::string(vtest::kRow25At) + "\x1b[0m";
  for (std::size_t at = screen.find(start); at != std::string::npos; at = screen.find(start, at)) {
    at += start.size();
    texts.push_back(screen.substr(at, screen.find("\x1b[K", at) - at));
  }
  return texts;
}

// Fills and cuts alike: "abc" at width 5 gets two spaces, and 60 characters at width 38 lose the
// last 22.
std::string Pad(const std::string& s, std::size_t width) {
  return (s + std::string(width, ' ')).substr(0, width);
}

// Laid out by hand: a report row a line.
// clang-format off
// The report's rows 4 to 10 for seven fields and a drive letter.
std::string Rows(const std::vector<std::string>& f, char drive) {
  // Each width is that of the field on the form, so a 60-character value keeps 38 characters in
  // row 4 and 39 in row 5. The last two fields have no label and take 51.
  return "Test System: " + Pad(f[0], 38) + "   Drive: " + drive + "\r\n" +
         "Drive Type: " + Pad(f[1], 39) + "\r\n" +
         "Controller Type: " + Pad(f[2], 34) + "\r\n" +
         "Test Conducted by: " + Pad(f[3], 37) + "\r\n" +
         "Remarks: " + Pad(f[4], 42) + "\r\n" + Pad(f[5], 51) + "\r\n" + Pad(f[6], 51) + "\r\n";
}
// clang-format on

TEST_F(HeaderForm, ScreenOfTheHeaderAndTheFirstField) {
  // The order is hour, minute, second, day, month, year: this is March 5, 1991, 14:04:07.
  keyboard_.local_time = os::LocalTime{14, 4, 7, 5, 3, 1991};
  Run({kEnter, kEsc});
  // Each number is written by blanking its width, stepping back and writing the digits. A leading
  // zero goes out with the colon before it: "14:0", then "4:0", then "7" make 14:04:07.
  EXPECT_EQ(keyboard_.screen(),
            "\x1b[0;34;47m"
            "\x1b[11;21H  \b\b3/  \b\b5/  \b\b91"
            "\x1b[11;38H  \b\b14:0  \b\b4:0  \b\b7" +
                Row25(kDriveKeys) + "\x1b[11;56HC\x1b[11;57H" + Row25("drive C: " + os::AbsolutePath(".")) +
                "\x1b[12;33HOS/2    \b\b\b1.   \b\b\b30"
                "\x1b[0;30;47m"
                "\x1b[13;28H" +
                std::string(38, '_') + "\x1b[13;28H" + Row25(kFormKeys) + Row25(""));
}

TEST_F(HeaderForm, Row3FromTheInformationSegment) {
  struct Case {
    os::LocalTime time;
    std::uint8_t major, minor, revision;
    std::string row;
  };
  // The version numbers are in tenths and hundredths: 10 and 30 print as 1.30, 20 and 0 as 2.0,
  // and a nonzero revision follows as a letter. Minutes and seconds get a leading zero; the hour,
  // day, month and two-digit year do not, so 2005 prints as 5.
  const Case cases[] = {
      {{14, 4, 7, 5, 3, 1991}, 10, 30, 0, "Date: 3/5/91   Time: 14:04:07   Operating System: OS/2 1.30"},
      {{0, 0, 9, 31, 12, 2005}, 10, 10, 'A', "Date: 12/31/5   Time: 0:00:09   Operating System: OS/2 1.10A"},
      {{23, 59, 59, 1, 1, 2000}, 20, 0, 0, "Date: 1/1/0   Time: 23:59:59   Operating System: OS/2 2.0"},
  };
  for (const Case& c : cases) {
    keyboard_.local_time = c.time;
    keyboard_.major = c.major;
    keyboard_.minor = c.minor;
    keyboard_.revision = c.revision;
    std::string after = Run({kEnter, kEsc});
    EXPECT_EQ(after.substr(0, after.find("\r\n")), c.row);
    ::unlink("VORLA.LOG");
  }
}

TEST_F(HeaderForm, DriveLoop) {
  ASSERT_EQ(::close(::open((dir_.path() + "/plain").c_str(), O_CREAT | O_WRONLY, 0644)), 0);
  ::setenv("VORLA_DRIVE_E", (dir_.path() + "/plain").c_str(), 1);
  ::setenv("VORLA_DRIVE_F", (dir_.path() + "/missing").c_str(), 1);
  // A name that would retitle the window and clear the screen if written raw.
  ::setenv("VORLA_DRIVE_H", (dir_.path() + "/\x1b]0;owned\x07\x1b[2J\n\x9b").c_str(), 1);
  // G's directory is held by another run.
  const std::string busy = dir_.path() + "/busy";
  ASSERT_EQ(::mkdir(busy.c_str(), 0755), 0);
  ::setenv("VORLA_DRIVE_G", busy.c_str(), 1);
  // The lock belongs to this open of the directory, so a second open conflicts with it even within
  // one process. The descriptor must stay open until the last case has run.
  int other_run = ::open(busy.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_EQ(::flock(other_run, LOCK_EX | LOCK_NB), 0);
  struct Case {
    const char* name;
    std::vector<std::uint16_t> keys;  // up to the form
    int bells;
    char drive;
    std::vector<std::string> said;  // on row 25, in turn
  };
  // A refused letter stays in the field, so most cases press Backspace before typing the next one.
  // The accepted letter keeps its case, as the 'c' and 'C' results show.
  const Case cases[] = {
      {"C as it is", {kEnter}, 0, 'C', {}},
      {"arrows and Esc edit again", {kUp, kPadDown, kEsc, kPadUp, kDown, kEnter}, 0, 'C', {}},
      {"a digit is refused, a letter typed then takes its place",
       {kBackspace, Ch('1'), kEnter, Ch('c'), kEnter},
       1,
       'c',
       {"\"1\" is not a drive letter"}},
      {"the space Backspace leaves is refused",
       {kBackspace, kEnter, Ch('c'), kEnter},
       1,
       'c',
       {"type the letter of the drive to test"}},
      {"a letter with no directory is refused",
       {kBackspace, Ch('q'), kEnter, kBackspace, Ch('C'), kEnter},
       1,
       'C',
       {"drive q: VORLA_DRIVE_Q is not set"}},
      {"a plain file is no drive",
       {kBackspace, Ch('e'), kEnter, kBackspace, Ch('C'), kEnter},
       1,
       'C',
       {"drive e: " + dir_.path() + "/plain is not a directory"}},
      {"a missing directory is no drive",
       {kBackspace, Ch('F'), kEnter, kBackspace, Ch('C'), kEnter},
       1,
       'C',
       {"drive F: " + dir_.path() + "/missing: No such file or directory"}},
      {"a drive another run tests is refused",
       {kBackspace, Ch('g'), kEnter, kBackspace, Ch('C'), kEnter},
       1,
       'C',
       {"drive g: another vorla run is testing it"}},
      {"the bytes of a path are shown escaped",
       {kBackspace, Ch('h'), kEnter, kBackspace, Ch('C'), kEnter},
       1,
       'C',
       {"drive h: " + dir_.path() + "/\\033]0;owned\\x07\\033[2J\\n\\x9b: No such file or directory"}},
      {"d mapped to a directory", {kBackspace, Ch('d'), kEnter}, 0, 'd', {}},
  };
  for (const Case& c : cases) {
    // Notices are kept across runs; without this, one case's refusals could appear in the next
    // case's standard error.
    console::ResetNotices();
    // The added Esc ends the form in its first field, so each case scripts only the drive.
    std::string report = Run(Keys({c.keys, {kEsc}}));
    std::string screen = keyboard_.screen();
    testing::internal::CaptureStderr();
    console::PrintNotices();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.name << ": a drive was accepted after all";
    EXPECT_EQ(std::count(screen.begin(), screen.end(), '\a'), c.bells) << c.name;
    EXPECT_EQ(report.find('\a'), std::string::npos) << c.name << ": the bell is not reported";
    EXPECT_NE(report.find(std::string("   Drive: ") + c.drive + "\r\n"), std::string::npos) << c.name;
    // Cut to fit row 25, as the screen's code page can mark it.
    std::vector<std::string> shown;
    // Row 25 takes 79 characters: a longer message keeps its first 76 and gets three dots.
    for (const std::string& said : c.said)
      shown.push_back(said.size() > 79 ? said.substr(0, 76) + "..." : said);
    // Carried from one message to the next, so the refusals must appear in the order listed, each
    // with its bell directly before it.
    std::size_t at = 0;
    for (const std::string& said : shown) {
      // Appended, not "\a" + ...: g++ 12 -O3 warns of a false overlap there.
      at = screen.find(std::string("\a").append(Row25(said)), at);
      EXPECT_NE(at, std::string::npos) << c.name << ": " << said << "\n" << screen;
    }
    // The keys of the field until a refusal stands there, blank once a
    // drive is accepted, its directory, then from the form's first key the
    // keys of the form until the tests start.
    std::vector<std::string> rows = {kDriveKeys};
    rows.insert(rows.end(), shown.begin(), shown.end());
    if (!c.said.empty()) rows.push_back("");
    // The accepted drives are C and D in either case, and C is the report directory itself.
    std::string dir = std::tolower(c.drive) == 'd' ? drive_d_ : dir_.path();
    rows.insert(rows.end(),
                {std::string("drive ") + c.drive + ": " + os::AbsolutePath(dir.c_str()), kFormKeys, ""});
    EXPECT_EQ(Row25Texts(screen), rows) << c.name;
    // The accepted letter, as typed, must also have reached the names the disk tests will open.
    for (int t = 0; t < 5; ++t) {
      std::string name = std::string(1, c.drive) + ":VORLA00" + std::to_string(t + 1) + ".TMP";
      EXPECT_STREQ(disktest::test_data[t].FNM, name.c_str()) << c.name;
    }
    ::unlink("VORLA.LOG");
  }
  ::unsetenv("VORLA_DRIVE_E");
  ::unsetenv("VORLA_DRIVE_F");
  ::unsetenv("VORLA_DRIVE_G");
  ::unsetenv("VORLA_DRIVE_H");
  ::close(other_run);
}

// A directory too long for row 25 keeps its end, where the names that
// tell it apart are; bytes the screen cannot show are escaped.
TEST_F(HeaderForm, TheDriveDirectoryIsShownItsStartCutToFit) {
  std::string deep = drive_d_ + "/" + std::string(60, 'a') + "/caf\xc3\xa9\xe2\x82\xac";
  // mkdir makes one level at a time, so the parent comes first.
  ASSERT_EQ(::mkdir(deep.substr(0, deep.rfind('/')).c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(deep.c_str(), 0755), 0);
  ::setenv("VORLA_DRIVE_D", deep.c_str(), 1);
  Run({kBackspace, Ch('d'), kEnter, kEsc});
  std::vector<std::string> rows = Row25Texts(keyboard_.screen());
  ASSERT_GE(rows.size(), 2u);
  // The first text is the drive field's keys; the directory follows once the drive is accepted.
  const std::string& shown = rows[1];
  EXPECT_EQ(shown.size(), 79u) << shown;
  EXPECT_EQ(shown.rfind("drive d: ...", 0), 0u) << shown;
  // Of the 79 characters, "drive d: ..." takes 12, leaving 67 for the path's end. "/caf", one byte
  // for é and six for the escaped € take 11, so 56 of the 60 letters remain and checking 40 is
  // within that.
  EXPECT_TRUE(shown.ends_with(std::string(40, 'a') + "/caf\x82\\u20ac"))
      << "é in the code page, € escaped: " << shown;
}

TEST_F(HeaderForm, ARefusedDriveIsEditedAgainAsItWas) {
  Run({kBackspace, Ch('1'), kEnter, kBackspace, Ch('c'), kEnter, kEsc});
  // The field is drawn again with the refused "1" and the cursor after it, both before the bell
  // and after the message.
  EXPECT_NE(keyboard_.screen().find("\x1b[11;56H1\x1b[11;57H\a" + Row25("\"1\" is not a drive letter") +
                                    "\x1b[11;56H1\x1b[11;57H"),
            std::string::npos);
}

TEST_F(HeaderForm, FormMovesAndReport) {
  // Longer than the widest field, which is 51, so it shows what is kept of text typed past a
  // field's end.
  const std::string full(60, 'x');
  struct Case {
    const char* name;
    std::vector<std::uint16_t> keys;  // after Enter on the drive
    std::vector<std::string> fields;
  };
  // Text typed on returning to a field goes after what is there. In the field 7 case six Downs
  // reach it and two more change nothing; "x" goes in, Up and "y" fill field 6, Enter comes back,
  // and "z" makes "xz".
  const Case cases[] = {
      {"Esc in field 1", {kEsc}, {"", "", "", "", "", "", ""}},
      {"Enter through every field",
       Keys({Text("486/33"),
             {kEnter},
             Text("ST-251"),
             {kEnter},
             Text("WD1003"),
             {kEnter},
             Text("Ann Lee"),
             {kEnter},
             Text("first"),
             {kEnter},
             Text("second"),
             {kEnter},
             Text("third"),
             {kEnter}}),
       {"486/33", "ST-251", "WD1003", "Ann Lee", "first", "second", "third"}},
      {"Up in field 1 stays, both kinds of arrow move",
       Keys({{kUp, kPadUp},
             Text("a"),
             {kPadDown},
             Text("b"),
             {kUp},
             Text("c"),
             {kDown, kDown},
             Text("d"),
             {kEsc}}),
       {"ac", "b", "d", "", "", "", ""}},
      {"Down in field 7 stays, Up leaves it, Enter in field 7 ends",
       Keys({{kDown, kDown, kDown, kDown, kDown, kDown, kPadDown, kDown},
             Text("x"),
             {kUp},
             Text("y"),
             {kEnter},
             Text("z"),
             {kEnter}}),
       {"", "", "", "", "", "y", "xz"}},
      {"Esc in the last field",
       Keys({{kDown, kDown, kDown, kDown, kDown, kDown}, Text("r3"), {kEsc}}),
       {"", "", "", "", "", "", "r3"}},
      {"every field at full width",
       Keys({Text(full), {kEnter}, Text(full), {kEsc}}),
       {full, full, "", "", "", "", ""}},
  };
  for (const Case& c : cases) {
    // The leading Enter accepts drive C, so the case's own keys start in field 1.
    EXPECT_EQ(Rows4To10(Keys({{kEnter}, c.keys})), Rows(c.fields, 'C')) << c.name;
    ::unlink("VORLA.LOG");
  }
}

TEST_F(HeaderForm, DriveDTakesTheTestFilesToItsDirectory) {
  keyboard_.scriptMainClock({1000, 3500});
  // Set directly because this test runs the whole benchmark and not Run, which would stop after
  // the form.
  keyboard_.keys = {kBackspace, Ch('d'), kEnter, kEsc};
  control::RunBenchmark();
  EXPECT_TRUE(keyboard_.keys.empty());
  // The workers open their files at the same time, so the order noted can differ from run to run.
  std::sort(keyboard_.opened_in_d.begin(), keyboard_.opened_in_d.end());
  EXPECT_EQ(keyboard_.opened_in_d,
            (std::vector<std::string>{"d:VORLA001.TMP", "d:VORLA002.TMP", "d:VORLA003.TMP", "d:VORLA004.TMP",
                                      "d:VORLA005.TMP"}));
  EXPECT_TRUE(keyboard_.opened_here.empty());
  EXPECT_NE(dir_.read("VORLA.LOG").find("   Drive: d\r\n"), std::string::npos) << "the report stays here";
  // Seen in drive D while the test ran, and gone from it by the end of the run.
  EXPECT_FALSE(dir_.exists("drive-d/VORLA001.TMP"));
}

}  // namespace
