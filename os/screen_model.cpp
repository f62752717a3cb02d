#include "os/screen_model.h"

#include <algorithm>
#include <cstring>

#include "os/cp437.h"

namespace os {

namespace {

constexpr unsigned char kEsc = 0x1b;

using Pen = ScreenModel::Pen;

char* Put(char* o, const char* text) {
  std::size_t n = std::strlen(text);
  std::memcpy(o, text, n);
  return o + n;
}

char* Number(char* o, int v) {
  if (v >= 10) *o++ = static_cast<char>('0' + v / 10);
  *o++ = static_cast<char>('0' + v % 10);
  return o;
}

// The cursor sequence as the program writes it, two digits each.
char* Cursor(char* o, int row, int col) {
  *o++ = kEsc;
  *o++ = '[';
  *o++ = static_cast<char>('0' + (row + 1) / 10);
  *o++ = static_cast<char>('0' + (row + 1) % 10);
  *o++ = ';';
  *o++ = static_cast<char>('0' + (col + 1) / 10);
  *o++ = static_cast<char>('0' + (col + 1) % 10);
  *o++ = 'H';
  return o;
}

// The colour sequence that takes the terminal from `at` to `to`: only what
// changes, or a reset first when something must go back to the terminal's
// own (bold off, a default colour). Uses only the parameters the program
// itself sends.
char* Colours(char* o, Pen& at, const Pen& to) {
  if (at == to) return o;
  constexpr unsigned char D = ScreenModel::kDefault;
  bool reset = (at.bold && !to.bold) || (at.fg != D && to.fg == D) || (at.bg != D && to.bg == D);
  *o++ = kEsc;
  *o++ = '[';
  bool first = true;
  auto param = [&](int v) {
    if (!first) *o++ = ';';
    first = false;
    o = Number(o, v);
  };
  if (reset) {
    param(0);
    at = Pen{};
  }
  if (to.fg != at.fg) param(30 + to.fg);
  if (to.bg != at.bg) param(40 + to.bg);
  if (to.bold && !at.bold) param(1);
  *o++ = 'm';
  at = to;
  return o;
}

}  // namespace

void ScreenModel::Feed(const unsigned char* bytes, std::size_t n) {
  std::size_t i = 0;
  while (i < n) {
    // Text inside a row, most of what the program sends, is stored a run
    // at a time; the last column, controls and sequences go byte by byte.
    if (state_ == State::kText && !pending_) {
      Cell* line = cells_[row_];
      const Pen pen = pen_;
      int c = col_;
      std::size_t end = std::min(n, i + static_cast<std::size_t>(kCols - 1 - c));
      for (; i < end && bytes[i] >= 0x20 && bytes[i] != 0x7f; ++i) line[c++] = Cell{bytes[i], pen};
      col_ = c;
      if (i == n) break;
    }
    Take(bytes[i++]);
  }
}

void ScreenModel::Take(unsigned char b) {
  // CAN and SUB abandon a sequence; ESC starts a new one wherever it comes.
  if (b == 0x18 || b == 0x1a) {
    state_ = State::kText;
    return;
  }
  if (b == kEsc) {
    state_ =
        state_ == State::kString || state_ == State::kStringEscape ? State::kStringEscape : State::kEscape;
    return;
  }
  switch (state_) {
    case State::kText:
      if (b < 0x20) Control(b);
      else if (b != 0x7f) Print(b);
      return;
    case State::kEscape:
      if (b == '[') {
        nparams_ = 0;
        current_ = -1;
        state_ = State::kCsi;
      } else if (b == ']' || b == 'P' || b == 'X' || b == '^' || b == '_') {
        state_ = State::kString;
      } else if (b >= 0x20 && b <= 0x2f) {
        state_ = State::kEscapeMore;
      } else if (b < 0x20) {
        Control(b);
      } else {
        if (b == '7') {
          saved_row_ = row_;
          saved_col_ = col_;
          saved_pending_ = pending_;
          saved_pen_ = pen_;
        } else if (b == '8') {
          row_ = saved_row_;
          col_ = saved_col_;
          pending_ = saved_pending_;
          pen_ = saved_pen_;
        }
        state_ = State::kText;
      }
      return;
    case State::kEscapeMore:
      if (b < 0x20) Control(b);
      else if (b >= 0x30) state_ = State::kText;
      return;
    case State::kCsi:
      if (b >= '0' && b <= '9') {
        if (current_ < 0) current_ = 0;
        if (current_ < 10000) current_ = current_ * 10 + (b - '0');
      } else if (b == ';' || b == ':') {
        if (nparams_ < kMaxParams) params_[nparams_++] = current_;
        current_ = -1;
      } else if (b >= 0x40 && b <= 0x7e) {
        if (nparams_ < kMaxParams) params_[nparams_++] = current_;
        state_ = State::kText;
        Csi(b);
      } else if (b < 0x20) {
        Control(b);
      } else {
        // Private markers and intermediates: sequences the screen does not
        // depend on.
        state_ = State::kCsiIgnore;
      }
      return;
    case State::kCsiIgnore:
      if (b < 0x20) Control(b);
      else if (b >= 0x40 && b <= 0x7e) state_ = State::kText;
      return;
    case State::kString:
      if (b == 0x07) state_ = State::kText;
      return;
    case State::kStringEscape:
      if (b == '\\') {
        state_ = State::kText;
      } else {
        state_ = State::kEscape;
        Take(b);
      }
      return;
  }
}

void ScreenModel::Control(unsigned char b) {
  switch (b) {
    case 0x08:  // BS; from the wrap position it steps to the column before
      pending_ = false;
      if (col_ > 0) --col_;
      break;
    case 0x09:
      pending_ = false;
      col_ = std::min(kCols - 1, (col_ / 8 + 1) * 8);
      break;
    case 0x0a:
    case 0x0b:
    case 0x0c:
      pending_ = false;
      LineFeed();
      break;
    case 0x0d:
      pending_ = false;
      col_ = 0;
      break;
    default:  // BEL and the rest change nothing on the screen
      break;
  }
}

void ScreenModel::Print(unsigned char b) {
  if (pending_) {
    pending_ = false;
    col_ = 0;
    LineFeed();
  }
  cells_[row_][col_] = Cell{b, pen_};
  // At the last column the cursor stays and the next character wraps, as
  // on a VT100 or xterm.
  if (col_ == kCols - 1) pending_ = true;
  else ++col_;
}

void ScreenModel::LineFeed() {
  if (row_ < kRows - 1) {
    ++row_;
    return;
  }
  std::memmove(&cells_[0], &cells_[1], sizeof cells_[0] * (kRows - 1));
  Erase(kRows - 1, 0, kCols);
}

// Erased cells take the current colours, without bold, as a terminal that
// erases with the background colour keeps them.
void ScreenModel::Erase(int row, int from, int to) {
  Cell blank{' ', Pen{pen_.fg, pen_.bg, false}};
  for (int c = from; c < to; ++c) cells_[row][c] = blank;
}

int ScreenModel::Param(int i, int absent) const {
  return i < nparams_ && params_[i] >= 0 ? params_[i] : absent;
}

void ScreenModel::Csi(unsigned char final) {
  auto row = [](int r) { return std::clamp(r, 0, kRows - 1); };
  auto col = [](int c) { return std::clamp(c, 0, kCols - 1); };
  int n = std::max(1, Param(0, 1));
  switch (final) {
    case 'H':
    case 'f':
      row_ = row(n - 1);
      col_ = col(std::max(1, Param(1, 1)) - 1);
      pending_ = false;
      break;
    case 'A':
      row_ = row(row_ - n);
      pending_ = false;
      break;
    case 'B':
      row_ = row(row_ + n);
      pending_ = false;
      break;
    case 'C':
      col_ = col(col_ + n);
      pending_ = false;
      break;
    case 'D':
      col_ = col(col_ - n);
      pending_ = false;
      break;
    case 'G':
      col_ = col(n - 1);
      pending_ = false;
      break;
    case 'd':
      row_ = row(n - 1);
      pending_ = false;
      break;
    case 'J':
      switch (Param(0, 0)) {
        case 0:
          Erase(row_, col_, kCols);
          for (int r = row_ + 1; r < kRows; ++r) Erase(r, 0, kCols);
          break;
        case 1:
          for (int r = 0; r < row_; ++r) Erase(r, 0, kCols);
          Erase(row_, 0, col_ + 1);
          break;
        case 2:
          for (int r = 0; r < kRows; ++r) Erase(r, 0, kCols);
          ++erases_;
          break;
        default:
          break;
      }
      break;
    case 'K':
      switch (Param(0, 0)) {
        case 0:
          Erase(row_, col_, kCols);
          break;
        case 1:
          Erase(row_, 0, col_ + 1);
          break;
        case 2:
          Erase(row_, 0, kCols);
          break;
        default:
          break;
      }
      break;
    case 'm':
      Sgr();
      break;
    default:
      break;
  }
}

void ScreenModel::Sgr() {
  for (int i = 0; i < nparams_; ++i) {
    int v = Param(i, 0);
    if (v == 0) {
      pen_ = Pen{};
    } else if (v == 1) {
      pen_.bold = true;
    } else if (v == 22) {
      pen_.bold = false;
    } else if (v >= 30 && v <= 37) {
      pen_.fg = static_cast<unsigned char>(v - 30);
    } else if (v == 39) {
      pen_.fg = kDefault;
    } else if (v >= 40 && v <= 47) {
      pen_.bg = static_cast<unsigned char>(v - 40);
    } else if (v == 49) {
      pen_.bg = kDefault;
    } else if ((v == 38 || v == 48) && i + 1 < nparams_) {
      // Extended colours, which this screen cannot hold: skip their values.
      int kind = Param(i + 1, 0);
      i += kind == 5 ? 2 : kind == 2 ? 4 : 0;
    }
  }
}

bool ScreenModel::RowBlank(int row) const {
  for (const Cell& c : cells_[row - 1])
    if (c.byte != ' ') return false;
  return true;
}

int ScreenModel::ShownRow(int row, bool fold) const {
  if (fold && row == kRows - 1 && !RowBlank(kRows)) return kRows;
  return row;
}

char* ScreenModel::Row(char* o, Pen& at, int source, int target) const {
  o = Cursor(o, target, 0);
  // Runs of cells in one colour, converted at once.
  for (int c = 0; c < kCols;) {
    o = Colours(o, at, cells_[source][c].pen);
    unsigned char run[kCols];
    int n = 0;
    for (; c < kCols && cells_[source][c].pen == at; ++c) run[n++] = cells_[source][c].byte;
    o += Cp437ToUtf8(run, static_cast<std::size_t>(n), o);
  }
  return o;
}

char* ScreenModel::Tail(char* o, Pen& at, bool fold) const {
  // A terminal one row short has no row below the last it shows.
  int row = fold ? std::min(row_, kRows - 2) : row_;
  if (pending_) {
    // Written again so that the terminal waits to wrap there too.
    const Cell& last = cells_[row][kCols - 1];
    o = Cursor(o, row, kCols - 1);
    o = Colours(o, at, last.pen);
    o += Cp437ToUtf8(&last.byte, 1, o);
  } else {
    o = Cursor(o, row, col_);
  }
  return Colours(o, at, pen_);
}

std::size_t ScreenModel::Repaint(char* out, bool fold) const {
  char* o = out;
  Pen at;
  o = Put(o, "\x1b[0m\x1b[2J");
  for (int r = 1; r <= kRows; ++r) {
    if (fold && r == kRows) break;
    o = Row(o, at, ShownRow(r, fold) - 1, r - 1);
  }
  o = Tail(o, at, fold);
  return static_cast<std::size_t>(o - out);
}

std::size_t ScreenModel::RepaintRow(int row, bool fold, char* out) const {
  char* o = out;
  Pen at;
  o = Put(o, "\x1b[0m");
  o = Row(o, at, ShownRow(row, fold) - 1, row - 1);
  o = Tail(o, at, fold);
  return static_cast<std::size_t>(o - out);
}

}  // namespace os
