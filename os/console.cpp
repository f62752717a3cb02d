#include "os/console.h"

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "os/errors.h"
#include "os/no_colour.h"
#include "os/screen_model.h"
#include "os/terminal.h"

namespace os {

namespace {

// The screen as the terminal shows it, the NO_COLOR filter and the note
// mode, all under one lock that is also held around the terminal write:
// what the model holds is what the terminal was sent, in the same order.
std::mutex screen_lock;
ScreenModel model;
// Once sealed (a run cut short), nothing more reaches the terminal; the
// thread that sealed it ends the run.
std::atomic<bool> sealed{false};
std::thread::id sealer;
ColourCut cut;
bool no_colour = false;
bool noted = false;
bool hidden = false;  // ConsoleHide: nothing reaches the terminal
bool folded = false;
bool fed = false;  // the program has drawn something
// Since the last write (ConsoleGiveBack); read without the lock by a stop,
// which holds it already.
std::atomic<bool> given_back{false};

// Room for the biggest screen template; larger pieces, which the program
// never sends, take the heap. Used only under screen_lock.
constexpr std::size_t kLocal = 4096;
unsigned char filtered[kLocal + ColourCut::kHeld];
char converted[ConsoleMaxOut(kLocal + ColourCut::kHeld)];
char repaint[ScreenModel::kRepaintMax];
char row_repaint[ScreenModel::kRowRepaintMax];

// The bottom rows as the model holds them, to tell whether a write changed
// what a folded terminal shows on its last row.
struct Bottom {
  ScreenModel::Cell cells[2][ScreenModel::kCols];
};
void TakeBottom(Bottom& b) {
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < ScreenModel::kCols; ++c)
      b.cells[r][c] = model.cell(ScreenModel::kRows - 1 + r, c + 1);
}
bool SameBottom(const Bottom& a, const Bottom& b) {
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < ScreenModel::kCols; ++c)
      if (a.cells[r][c].byte != b.cells[r][c].byte || !(a.cells[r][c].pen == b.cells[r][c].pen)) return false;
  return true;
}

// The whole text to standard output: a short or interrupted write goes on
// with the rest, and an output that would block (standard output may have
// been left non-blocking) is waited for, so that no byte of the screen is
// lost.
std::uint16_t WriteAll(const char* text, std::size_t length) {
  std::size_t done = 0;
  while (done < length) {
    ssize_t n = ::write(STDOUT_FILENO, text + done, length - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A hang-up or error shows in the next write's own error.
      pollfd ready{STDOUT_FILENO, POLLOUT, 0};
      while (::poll(&ready, 1, -1) < 0 && errno == EINTR) {
      }
      continue;
    }
    return n < 0 ? ErrorFromErrno(errno) : ERROR_WRITE_FAULT;
  }
  return kNoError;
}

// Before the first drawing on a terminal: as many line ends as it has rows,
// from wherever its cursor is, scroll every row up to the cursor's into
// its scrollback, so that what the user had on the screen is still there
// after the run.
void ScrollAway() {
  int columns = 0, rows = 0;
  if (!::isatty(STDOUT_FILENO) || !TerminalSize(&columns, &rows)) return;
  std::string ends;
  for (int r = 0; r < rows; ++r) ends += "\r\n";
  WriteAll(ends.data(), ends.size());
}

}  // namespace

std::uint16_t ConsoleWrite(const unsigned char* bytes, std::uint16_t count, std::uint16_t* actual) {
  std::lock_guard<std::mutex> hold(screen_lock);
  if (sealed.load()) {
    *actual = 0;
    return ERROR_WRITE_FAULT;
  }
  std::size_t room = std::size_t{count} + ColourCut::kHeld;
  std::unique_ptr<unsigned char[]> big_filtered;
  std::unique_ptr<char[]> big_converted;
  unsigned char* plain = filtered;
  char* out = converted;
  if (room > sizeof filtered) {
    plain = (big_filtered = std::make_unique<unsigned char[]>(room)).get();
    out = (big_converted = std::make_unique<char[]>(ConsoleMaxOut(room))).get();
  }
  const unsigned char* in = bytes;
  std::size_t length = count;
  if (no_colour) {
    length = DropColours(cut, bytes, count, plain);
    in = plain;
  }
  Bottom before;
  if (folded) TakeBottom(before);
  unsigned erases = model.erases();
  model.Feed(in, length);
  if (!fed && !hidden) ScrollAway();
  fed = true;
  given_back = false;
  *actual = count;
  // A terminal too small for the screen shows the note; the screen is kept
  // for the repaint that follows when it is large enough again.
  if (noted || hidden) return kNoError;
  // An erase of the whole screen would paint a larger terminal in its
  // colours beyond the screen, to stay there after the run: the piece is
  // sent as the repaint of the screen it leaves instead, which paints the
  // screen's cells alone.
  if (model.erases() != erases) {
    std::uint16_t rc = WriteAll(repaint, model.Repaint(repaint, folded));
    if (rc != kNoError) *actual = 0;
    return rc;
  }
  std::uint16_t rc = WriteAll(out, ConsoleConvert(in, length, out));
  if (rc != kNoError) *actual = 0;
  if (rc == kNoError && folded) {
    // The terminal put what went to the last row of the screen on its own
    // last row: that row is drawn again as the fold shows it.
    Bottom after;
    TakeBottom(after);
    if (!SameBottom(before, after))
      rc = WriteAll(row_repaint, model.RepaintRow(ScreenModel::kRows - 1, true, row_repaint));
  }
  return rc;
}

void ConsoleFold(bool on) {
  std::lock_guard<std::mutex> hold(screen_lock);
  if (folded == on) return;
  folded = on;
  if (sealed.load() || noted || hidden || !fed || given_back) return;
  WriteAll(row_repaint, model.RepaintRow(ScreenModel::kRows - 1, on, row_repaint));
}

namespace {
bool held_aside = false;  // by the thread between ConsoleHold and ConsoleRelease

// A second at most for a write in progress: one stuck on a terminal nobody
// reads must not stop the end or the stop.
bool LockWithin() {
  bool held = screen_lock.try_lock();
  for (int waited = 0; !held && waited < 1000; ++waited) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    held = screen_lock.try_lock();
  }
  return held;
}

// Before the terminal is given back for good or for a stop: a folded
// terminal's last row shows the screen's row 24 again, whatever message
// stood over it (under screen_lock).
void Unfold() {
  if (folded && fed && !noted && !hidden && !given_back && !sealed.load())
    WriteAll(row_repaint, model.RepaintRow(ScreenModel::kRows - 1, false, row_repaint));
}
}  // namespace

void ConsoleHold() {
  held_aside = LockWithin();
  if (held_aside) Unfold();
}

void ConsoleRelease() {
  if (held_aside) screen_lock.unlock();
  held_aside = false;
}

bool ConsoleNoteEnd() {
  std::lock_guard<std::mutex> hold(screen_lock);
  if (!noted || sealed.load()) return false;
  WriteAll("\r\n", 2);
  sealer = std::this_thread::get_id();
  sealed.store(true);
  return true;
}

std::string ConsoleText(int row, int column, int count) {
  std::lock_guard<std::mutex> hold(screen_lock);
  std::string text;
  char glyph[ConsoleMaxOut(1)];
  for (int c = column; c < column + count && c <= ScreenModel::kCols; ++c) {
    unsigned char byte = model.cell(row, c).byte;
    text.append(glyph, ConsoleConvert(&byte, 1, glyph));
  }
  return text;
}

void ConsoleRepaint() {
  std::lock_guard<std::mutex> hold(screen_lock);
  if (sealed.load() || hidden || given_back) return;
  noted = false;
  WriteAll(repaint, model.Repaint(repaint, folded));
}

void ConsoleNote(const char* utf8) {
  std::lock_guard<std::mutex> hold(screen_lock);
  if (sealed.load() || hidden || given_back) return;
  noted = true;
  char text[512] = "\x1b[0m\x1b[2J\x1b[1;1H";
  std::size_t n = std::strlen(text);
  for (const char* p = utf8; *p && n < sizeof text; ++p) text[n++] = *p;
  WriteAll(text, n);
}

void ConsoleGiveBack() {
  std::lock_guard<std::mutex> hold(screen_lock);
  given_back = true;
}

bool ConsoleGivenBack() { return given_back.load(); }

void ConsoleSeal() {
  bool held = LockWithin();
  if (held) Unfold();
  sealer = std::this_thread::get_id();
  sealed.store(true);
  if (held) screen_lock.unlock();
}

bool ConsoleSealedForOthers() { return sealed.load() && sealer != std::this_thread::get_id(); }

void ConsoleHide() {
  std::lock_guard<std::mutex> hold(screen_lock);
  hidden = true;
}

void ConsoleNoColour(bool on) {
  std::lock_guard<std::mutex> hold(screen_lock);
  no_colour = on;
  cut.count = 0;
}

}  // namespace os
