// The kept screen drawn on a terminal one row short of it: its last row
// shows row 25 while a message stands there, row 24 otherwise; the cursor
// and colours come back as the program left them.
#include <gtest/gtest.h>

#include <string>

#include "console/templates.h"
#include "os/screen_model.h"
#include "tests/support/vterm_screen.h"

namespace {

using os::ScreenModel;

void Feed(ScreenModel& model, const std::string& bytes) {
  model.Feed(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

std::string Repaint(const ScreenModel& model, bool fold) {
  std::string out(ScreenModel::kRepaintMax, '\0');
  out.resize(model.Repaint(out.data(), fold));
  return out;
}

std::string RepaintRow(const ScreenModel& model, int row, bool fold) {
  std::string out(ScreenModel::kRowRepaintMax, '\0');
  out.resize(model.RepaintRow(row, fold, out.data()));
  return out;
}

std::string Message(const std::string& text) {
  return "\x1b"
         "7\x1b[25;01H\x1b[0m" +
         (text + std::string(79, ' ')).substr(0, 79) +
         "\x1b"
         "8";
}

TEST(ScreenFold, TheLastRowShowsAMessageWhileItStands) {
  ScreenModel model;
  const console::Text background = console::MSG01A();
  Feed(model, std::string(background.bytes, background.count));
  Feed(model, "\x1b[11;57H\x1b[1;33;44m");  // the drive field's cursor and colours
  vtest::VtermScreen whole(25, 80);
  whole.feedCp437(std::string(background.bytes, background.count));
  const std::string bottom = whole.row(24);

  for (bool message : {false, true}) {
    SCOPED_TRACE(message ? "a message stands" : "no message");
    Feed(model, Message(message ? "drive d: not ready" : ""));
    vtest::VtermScreen folded(24, 80);
    folded.feed(Repaint(model, true));
    for (int r = 1; r <= 23; ++r) EXPECT_EQ(folded.row(r), whole.row(r)) << "row " << r;
    EXPECT_EQ(folded.row(24), message ? "drive d: not ready" + std::string(62, ' ') : bottom);
    EXPECT_EQ(folded.cursor(), (vtest::Position{11, 57}));
    // One row drawn again over anything, as the fold shows it, leaves the
    // cursor and the colours where they were.
    folded.feed("\x1b[24;1H\x1b[0;35;42mjunk");
    folded.feed(RepaintRow(model, 24, true));
    EXPECT_EQ(folded.row(24), message ? "drive d: not ready" + std::string(62, ' ') : bottom);
    EXPECT_EQ(folded.cursor(), (vtest::Position{11, 57}));
    folded.feed("X");
    EXPECT_EQ(folded.cell(11, 57).fg, vtest::kBrightYellow);
    EXPECT_EQ(folded.cell(11, 57).bg, vtest::kBlue);
  }
  // Without the fold, row 24 is row 24 whatever stands on row 25.
  vtest::VtermScreen unfolded(24, 80);
  unfolded.feed(RepaintRow(model, 24, false));
  EXPECT_EQ(unfolded.row(24), bottom);
}

}  // namespace
