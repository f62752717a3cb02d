/*
 * Feeds bytes to a libvterm terminal and reads the result back as characters, colours and a cursor
 * position. Input goes through feed(), code page 437 being converted first, and the readers of
 * text and whole screens are built on cell(), which turns positions counted from 1 into
 * libvterm's, counted from 0. Lines leaving the top arrive through a callback in a list held by
 * pointer, so the address given to libvterm stays good when the object is moved.
 */
#include "tests/support/vterm_screen.h"

#include <vterm.h>

#include <sstream>

#include "os/console.h"

namespace vtest {

void VtermScreen::Free::operator()(VTerm* vt) const { vterm_free(vt); }

namespace {

int PushLine(int cols, const VTermScreenCell* cells, void* user) {
  std::string line;
  for (int c = 0; c < cols; ++c)
    line += Utf8(cells[c].chars[0] == 0 ? U' ' : static_cast<char32_t>(cells[c].chars[0]));
  // For a blank line find_last_not_of gives npos, and npos + 1 wraps to 0, which erases
  // everything.
  line.erase(line.find_last_not_of(' ') + 1);
  static_cast<std::vector<std::string>*>(user)->push_back(line);
  return 1;
}

// The entries go by position: the seventh is the one libvterm calls for a line pushed off the top.
// libvterm keeps the pointer, so the table must outlive the terminals.
constexpr VTermScreenCallbacks kCallbacks = {nullptr, nullptr, nullptr,  nullptr,
                                             nullptr, nullptr, PushLine, nullptr};

}  // namespace

VtermScreen::VtermScreen(int rows, int cols)
    : rows_(rows),
      cols_(cols),
      vt_(vterm_new(rows, cols)),
      scrollback_(std::make_unique<std::vector<std::string>>()) {
  vterm_set_utf8(vt_.get(), 1);
  VTermScreen* screen = vterm_obtain_screen(vt_.get());
  vterm_screen_set_callbacks(screen, &kCallbacks, scrollback_.get());
  vterm_screen_reset(screen, 1);
}

VtermScreen::~VtermScreen() = default;
VtermScreen::VtermScreen(VtermScreen&&) noexcept = default;
VtermScreen& VtermScreen::operator=(VtermScreen&&) noexcept = default;

void VtermScreen::feed(std::string_view utf8) {
  // libvterm keeps its parser state between calls, so an escape sequence may be split over two
  // feeds.
  vterm_input_write(vt_.get(), utf8.data(), utf8.size());
  vterm_screen_flush_damage(vterm_obtain_screen(vt_.get()));
}

void VtermScreen::resize(int rows, int cols) {
  // text(), cells() and difference() take their bounds from these, so they must change together
  // with the terminal.
  rows_ = rows;
  cols_ = cols;
  vterm_set_size(vt_.get(), rows, cols);
}

void VtermScreen::feedCp437(std::string_view bytes) {
  // Room for the longest conversion; n then tells how much of it was filled.
  std::string out(os::ConsoleMaxOut(bytes.size()) + 4, '\0');
  std::size_t n =
      os::ConsoleConvert(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), out.data());
  feed(std::string_view(out.data(), n));
}

namespace {

int Colour(const VTermColor& c, bool foreground, bool bold) {
  // This test comes first because a default colour also carries an ordinary colour value.
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return kDefaultColour;
  // The bit above the 24 colour bits keeps RGB apart from palette numbers: RGB black is 0x1000000,
  // not 0.
  if (!VTERM_COLOR_IS_INDEXED(&c)) return 0x1000000 | c.rgb.red << 16 | c.rgb.green << 8 | c.rgb.blue;
  int index = c.indexed.idx;
  // Bold red text, index 1, becomes 9; a background keeps its index.
  return foreground && bold && index < 8 ? index + 8 : index;
}

}  // namespace

Cell VtermScreen::cell(int row, int col) const {
  VTermScreenCell c{};
  vterm_screen_get_cell(vterm_obtain_screen(vt_.get()), VTermPos{row - 1, col - 1}, &c);
  Cell out;
  out.code = c.chars[0] == 0 ? U' ' : static_cast<char32_t>(c.chars[0]);
  out.bold = c.attrs.bold != 0;
  out.fg = Colour(c.fg, true, out.bold);
  out.bg = Colour(c.bg, false, out.bold);
  return out;
}

std::string VtermScreen::text(int row, int col) const { return Utf8(cell(row, col).code); }

std::string VtermScreen::text(int row, int col, int width) const {
  // Column 15 with width 6 ends at 20; a width past the edge is cut at the last column.
  int end = width == 0 ? cols_ : col + width - 1;
  std::string s;
  for (int c = col; c <= end && c <= cols_; ++c) s += text(row, c);
  return s;
}

Position VtermScreen::cursor() const {
  VTermPos p{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_.get()), &p);
  return Position{p.row + 1, p.col + 1};
}

std::vector<Cell> VtermScreen::cells() const {
  std::vector<Cell> all;
  for (int r = 1; r <= rows_; ++r)
    for (int c = 1; c <= cols_; ++c) all.push_back(cell(r, c));
  return all;
}

std::string VtermScreen::difference(const VtermScreen& other) const {
  if (rows_ != other.rows_ || cols_ != other.cols_) return "the screens differ in size";
  for (int r = 1; r <= rows_; ++r)
    for (int c = 1; c <= cols_; ++c) {
      Cell a = cell(r, c), b = other.cell(r, c);
      if (a == b) continue;
      std::ostringstream s;
      s << "row " << r << " col " << c << ": " << Describe(a) << " vs " << Describe(b);
      return s.str();
    }
  return "";
}

// The code's size picks one to four bytes, six bits in each continuation byte. U+00E9 gives C3 A9,
// U+2588 gives E2 96 88.
std::string Utf8(char32_t code) {
  std::string s;
  auto u = static_cast<unsigned>(code);
  auto put = [&s](unsigned v) { s += static_cast<char>(v); };
  if (u < 0x80) {
    put(u);
  } else if (u < 0x800) {
    put(0xC0 | u >> 6);
    put(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    put(0xE0 | u >> 12);
    put(0x80 | (u >> 6 & 0x3F));
    put(0x80 | (u & 0x3F));
  } else {
    put(0xF0 | u >> 18);
    put(0x80 | (u >> 12 & 0x3F));
    put(0x80 | (u >> 6 & 0x3F));
    put(0x80 | (u & 0x3F));
  }
  return s;
}

std::string Describe(const Cell& cell) {
  std::ostringstream s;
  s << "'" << Utf8(cell.code) << "' fg " << cell.fg << " bg " << cell.bg << (cell.bold ? " bold" : "");
  return s.str();
}

}  // namespace vtest
