/*
 * Turns the terminal's size into a fit and keeps the console layer in step with it. FitTerminal
 * judges the size before anything is drawn and installs Redraw, which judges it again on the
 * signal thread after a resize or a continue. Both pass a fitting size to Follow; the atomic fit
 * carries the latest verdict to readers on other threads.
 */
#include "control/terminal_size.h"

#include <atomic>

#include "control/screen_end.h"
#include "os/console.h"
#include "os/screen_model.h"
#include "os/terminal.h"

namespace control {

namespace {

static_assert(kScreenColumns == os::ScreenModel::kCols && kScreenRows == os::ScreenModel::kRows);

constexpr int kFoldedRows = kScreenRows - 1;

std::atomic<Fit> fit{Fit::kWhole};
bool shown = true;

// The screen as the terminal's size now allows: the screen end of a stop or
// a cut follows it.
void Follow(Fit now) {
  fit.store(now);
  console::Text end = now == Fit::kFolded ? kFoldedScreenEnd : kScreenEnd;
  os::TerminalSetScreenEnd(end.bytes, end.count);
  os::ConsoleFold(now == Fit::kFolded);
}

// After a resize or a continue (the signal thread): the screen drawn again,
// or a note while it does not fit.
void Redraw() {
  int columns = 0, rows = 0;
  Fit now = os::TerminalSize(&columns, &rows) ? FitOf(columns, rows) : Fit::kWhole;
  if (now == Fit::kTooSmall) {
    // The screen end and the fold stay as the last fitting size set them; only the fit changes.
    fit.store(now);
    char note[160];
    std::snprintf(note, sizeof note,
                  "vorla: the terminal is %d x %d; the benchmark needs %d x %d (the run goes on)", columns,
                  rows, kScreenColumns, kFoldedRows);
    os::ConsoleNote(note);
    return;
  }
  Follow(now);
  os::ConsoleRepaint();
}

}  // namespace

// 80 x 24 folds, 80 x 25 is whole, and 79 columns are too small at any height.
Fit FitOf(int columns, int rows) {
  if (columns < kScreenColumns || rows < kFoldedRows) return Fit::kTooSmall;
  return rows < kScreenRows ? Fit::kFolded : Fit::kWhole;
}

bool FitTerminal(std::FILE* err) {
  int columns = 0, rows = 0;
  Fit now = os::TerminalSize(&columns, &rows) ? FitOf(columns, rows) : Fit::kWhole;
  if (now == Fit::kTooSmall) {
    // resize takes rows before columns, so the last two arguments are swapped.
    std::fprintf(err,
                 "vorla: the terminal is %d x %d; the benchmark needs at least %d x %d\n"
                 "vorla: make the window larger, or run: resize -s %d %d\n",
                 columns, rows, kScreenColumns, kFoldedRows, kScreenRows, kScreenColumns);
    return false;
  }
  Follow(now);
  // Set after Follow, so that a resize handled on the signal thread is not overwritten by the
  // older size.
  os::SetRedrawHandler(Redraw);
  return true;
}

Fit CurrentFit() { return fit.load(); }

console::Text ScreenEndNow() { return CurrentFit() == Fit::kFolded ? kFoldedScreenEnd : kScreenEnd; }

bool ScreenIsTerminal() { return IsTerminal(os::kStdout); }

bool IsTerminal(os::FileHandle handle) {
  std::uint16_t type = 0, attribute = 0;
  return os::DosQHandType(handle, &type, &attribute) == os::kNoError && type == os::HANDTYPE_DEVICE &&
         attribute == os::DEVATTR_CONSOLE;
}

void HideScreen() {
  shown = false;
  os::ConsoleHide();
}

bool ScreenShown() { return shown; }

}  // namespace control
