// The built program's manners in a terminal: no colour when asked, the
// screen drawn again after a stop or a resize, and no start on a terminal
// that cannot place the cursor.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "tests/support/pty_run.h"
#include "tests/support/test_backend.h"

namespace {

constexpr int kWaitMs = 60000;  // a bound for a hung program, not a measurement

vtest::PtyOptions Options(const vtest::TempDir& dir, std::vector<std::string> extra = {}) {
  vtest::PtyOptions o;
  o.program = VORLA_BINARY;
  o.dir = dir.path();
  o.env = vtest::TerminalEnvironment();
  for (std::string& v : extra) o.env->push_back(v);
  o.timeout_ms = 2 * kWaitMs;
  return o;
}

bool AtDriveField(vtest::PtySession& s) {
  return s.waitFor(
      [&](const std::string&) {
        return s.render().cursor() == vtest::Position{11, 57};
      },
      kWaitMs);
}

TEST(Manners, NoColourDrawsTheSameCharactersWithoutColours) {
  vtest::TempDir plain_dir, colour_dir;
  vtest::PtySession plain(Options(plain_dir, {"NO_COLOR=1"}));
  vtest::PtySession colour(Options(colour_dir));
  ASSERT_TRUE(plain.started() && colour.started());
  ASSERT_TRUE(AtDriveField(plain)) << plain.output();
  ASSERT_TRUE(AtDriveField(colour)) << colour.output();
  vtest::VtermScreen a = plain.render(), b = colour.render();
  for (int r = 1; r <= 25; ++r) {
    if (r == 11) continue;  // the time may have moved on between the two starts
    EXPECT_EQ(a.row(r), b.row(r)) << "row " << r;
  }
  EXPECT_EQ(a.text(11, 15, 6), "Date: ");
  int coloured = 0;
  for (const vtest::Cell& c : a.cells())
    coloured += c.fg != vtest::kDefaultColour || c.bg != vtest::kDefaultColour;
  EXPECT_EQ(coloured, 0) << "no cell has a colour";
  for (const vtest::Cell& c : b.cells())
    coloured += c.fg != vtest::kDefaultColour || c.bg != vtest::kDefaultColour;
  EXPECT_GT(coloured, 1000) << "without NO_COLOR the screen has its colours";
  plain.send("\r\x1b");
  EXPECT_EQ(plain.finish().code, 0);
  colour.send("\r\x1b");
  EXPECT_EQ(colour.finish().code, 0);
}

// The screen is wiped behind the program's back (as a shell does while
// the program is stopped); after SIGCONT, or a resize, it comes back as
// it was, and the run goes on.
TEST(Manners, TheScreenComesBackAfterAContinueOrAResize) {
  const std::string wipe = "\x1b[0m\x1b[2J\x1b[H$ fg\r\n";
  enum Way { kContinue, kResize };
  for (Way way : {kContinue, kResize}) {
    SCOPED_TRACE(way == kContinue ? "SIGCONT" : "SIGWINCH");
    vtest::TempDir dir;
    vtest::PtySession s(Options(dir));
    ASSERT_TRUE(s.started()) << s.error();
    ASSERT_TRUE(AtDriveField(s)) << s.output();
    s.send("\r");
    ASSERT_TRUE(s.waitFor(
        [&](const std::string&) {
          return s.render().cursor() == vtest::Position{13, 28};
        },
        kWaitMs));
    s.send("Box");
    ASSERT_TRUE(s.waitFor(
        [&](const std::string&) {
          return s.render().cursor() == vtest::Position{13, 31};
        },
        kWaitMs));
    vtest::VtermScreen before = s.render();
    std::size_t at = s.output().size();
    if (way == kContinue) {
      s.signal(SIGCONT);
    } else {
      s.resize(30, 100);
    }
    auto back = [&](const std::string& out) {
      vtest::VtermScreen v;
      v.feed(out.substr(0, at));
      v.feed(wipe);
      v.feed(out.substr(at));
      return v.difference(before).empty() && v.cursor() == before.cursor();
    };
    EXPECT_TRUE(s.waitFor(back, kWaitMs)) << "the screen as it was";
    if (way == kResize) {
      // Too small meanwhile: a note; large enough again: the screen.
      s.resize(20, 70);
      EXPECT_TRUE(s.waitFor(
          [&](const std::string& out) {
            return out.find("the terminal is 70 x 20", at) != std::string::npos;
          },
          kWaitMs));
      at = s.output().size();
      s.resize(25, 80);
      EXPECT_TRUE(s.waitFor(back, kWaitMs)) << "the screen as it was, after the note";
    }
    s.send("!\x1b");  // the run goes on: the field takes a key, Esc ends the form
    vtest::PtyExit exit = s.finish();
    EXPECT_TRUE(exit.exited && exit.code == 0) << vtest::Describe(exit);
    EXPECT_NE(dir.read("VORLA.LOG").find("Test System: Box! "), std::string::npos);
  }
}

TEST(Manners, ATerminalThatCannotPlaceTheCursorIsRefused) {
  const struct {
    const char* term;  // null: unset
    const char* said;
  } cases[] = {
      {"dumb", "vorla: the terminal (TERM=dumb) cannot place the cursor, which the screen needs\r\n"},
      {nullptr, "vorla: TERM is not set: the screen needs a terminal that can place the cursor\r\n"},
      {"", "vorla: TERM is empty: the screen needs a terminal that can place the cursor\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.term ? c.term : "unset");
    vtest::TempDir dir;
    vtest::PtyOptions o = Options(dir);
    std::vector<std::string> env;
    for (const std::string& v : *o.env)
      if (v.rfind("TERM=", 0) != 0) env.push_back(v);
    if (c.term) env.push_back(std::string("TERM=") + c.term);
    o.env = env;
    vtest::PtyResult r = vtest::RunInPty(o);
    EXPECT_TRUE(r.exit.exited && r.exit.code == 2) << vtest::Describe(r.exit);
    EXPECT_EQ(r.output, c.said);
    EXPECT_LE(r.output.size() - 2, 79u) << "a line an 80-column terminal does not wrap";
    EXPECT_EQ(r.output.find('\x1b'), std::string::npos) << "nothing drawn";
    EXPECT_FALSE(dir.exists("VORLA.LOG"));
  }
}

}  // namespace
