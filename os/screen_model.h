// What the console shows, kept from the bytes the program sends it, so that
// a terminal that lost the screen (the shell drew on it while the run was
// stopped, a resize cleared it) can be given the whole of it again.
#pragma once

#include <cstddef>

#include "os/cp437.h"

namespace os {

class ScreenModel {
 public:
  static constexpr int kRows = 25, kCols = 80;
  // A colour as set by 30-37 and 40-47, or the terminal's own.
  static constexpr unsigned char kDefault = 9;

  struct Pen {
    unsigned char fg = kDefault;
    unsigned char bg = kDefault;
    bool bold = false;
    bool operator==(const Pen&) const = default;
  };
  struct Cell {
    unsigned char byte = ' ';  // code page 437
    Pen pen;
  };

  // The longest colour sequence a repaint sends ("ESC[0;3x;4x;1m"), the
  // longest cursor sequence ("ESC[rr;ccH") and the longest glyph.
  static constexpr std::size_t kSgrMax = 12, kCursorMax = 8, kGlyphMax = Cp437Utf8Max(1);
  // The most bytes Repaint writes.
  static constexpr std::size_t kRepaintMax = 4 + kSgrMax + 4 +
                                             kRows * (kCursorMax + kCols * (kSgrMax + kGlyphMax)) +
                                             2 * kCursorMax + 2 * kSgrMax + kGlyphMax;

  // Takes the next bytes the program sends, in code page 437 with its
  // escape sequences. A sequence may be cut anywhere between two calls.
  void Feed(const unsigned char* bytes, std::size_t n);

  // Writes into out (at least kRepaintMax bytes) the UTF-8 text that draws
  // the whole screen as it stands on a terminal in any state: the
  // terminal erased in its own colours, the cells with theirs (and nothing
  // beyond them on a larger terminal), then the cursor where it is, and
  // the colours the program set last, so that what it writes next looks
  // as it would have. Returns the length.
  // With fold, for a terminal one row shorter than the screen: its last
  // row shows the screen's last row while that holds any text (a message),
  // else the row above, and the cursor stays on the rows it has.
  std::size_t Repaint(char* out, bool fold = false) const;
  // One row (1-25) drawn again as Repaint would draw it, then the cursor and
  // the colours put back; at most kRowRepaintMax bytes.
  static constexpr std::size_t kRowRepaintMax =
      4 + kCursorMax + kCols * (kSgrMax + kGlyphMax) + 2 * kCursorMax + 2 * kSgrMax + kGlyphMax;
  std::size_t RepaintRow(int row, bool fold, char* out) const;
  // Every cell of the row (1-25) holds a space.
  bool RowBlank(int row) const;

  // Rows and columns counted from 1.
  const Cell& cell(int row, int col) const { return cells_[row - 1][col - 1]; }
  int row() const { return row_ + 1; }
  int col() const { return col_ + 1; }
  // The last column was written and the cursor waits there to wrap.
  bool pendingWrap() const { return pending_; }
  Pen pen() const { return pen_; }
  // How many times the whole screen was erased so far.
  unsigned erases() const { return erases_; }

 private:
  // Where the bytes so far leave a sequence; kString is a text sequence
  // (ESC ] ...) that runs to BEL or ESC \.
  enum class State : unsigned char { kText, kEscape, kEscapeMore, kCsi, kCsiIgnore, kString, kStringEscape };
  static constexpr int kMaxParams = 16;

  int ShownRow(int row, bool fold) const;
  char* Row(char* o, Pen& at, int source, int target) const;
  char* Tail(char* o, Pen& at, bool fold) const;
  void Take(unsigned char b);
  void Control(unsigned char b);
  void Print(unsigned char b);
  void LineFeed();
  void Csi(unsigned char final);
  void Sgr();
  void Erase(int row, int from, int to);
  int Param(int i, int absent) const;

  Cell cells_[kRows][kCols];
  int row_ = 0, col_ = 0;
  bool pending_ = false;
  Pen pen_;
  unsigned erases_ = 0;

  // ESC 7 saves the cursor, its colours and a pending wrap; ESC 8 puts
  // them back (a message on row 25 drawn between the two).
  int saved_row_ = 0, saved_col_ = 0;
  bool saved_pending_ = false;
  Pen saved_pen_;

  State state_ = State::kText;
  int params_[kMaxParams] = {};
  int nparams_ = 0;
  int current_ = -1;  // the parameter being read; -1 while it has no digit
};

}  // namespace os
