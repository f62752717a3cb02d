// A terminal emulator (libvterm) for tests: fed the bytes a terminal would
// receive, it answers what a user would see, cell by cell. Rows and columns
// are counted from 1, as in the cursor sequences.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;

namespace vtest {

// Palette colour of a cell: 0-7 as set by 30-37/40-47, 8-15 for a bold
// foreground of 0-7 (bright), kDefaultColour for the terminal's own colour.
inline constexpr int kDefaultColour = -1;
inline constexpr int kBlack = 0, kRed = 1, kGreen = 2, kYellow = 3, kBlue = 4, kMagenta = 5, kCyan = 6,
                     kWhite = 7, kGrey = 8, kBrightYellow = 11;

struct Cell {
  char32_t code = ' ';  // an empty cell reads as a space
  int fg = kDefaultColour;
  int bg = kDefaultColour;
  bool bold = false;
  bool operator==(const Cell&) const = default;
};

struct Position {
  int row = 1;
  int col = 1;
  bool operator==(const Position&) const = default;
};

class VtermScreen {
 public:
  explicit VtermScreen(int rows = 25, int cols = 80);
  ~VtermScreen();
  VtermScreen(VtermScreen&&) noexcept;
  VtermScreen& operator=(VtermScreen&&) noexcept;

  int rows() const { return rows_; }
  int cols() const { return cols_; }

  // UTF-8, as a terminal receives it.
  void feed(std::string_view utf8);
  // The window made another size, as a user drags it.
  void resize(int rows, int cols);
  // Code page 437, as the program hands it to the console (TestBackend's
  // screen()); converted the way the console converts it.
  void feedCp437(std::string_view bytes);

  Cell cell(int row, int col) const;
  std::string text(int row, int col) const;  // the cell's character as UTF-8
  // width cells from (row, col) as UTF-8; the whole row when width is 0.
  std::string text(int row, int col, int width) const;
  std::string row(int r) const { return text(r, 1, 0); }
  Position cursor() const;

  // Every cell, row by row.
  std::vector<Cell> cells() const;
  // The rows scrolled off the top so far, oldest first, as UTF-8 text
  // without the blanks at their ends.
  const std::vector<std::string>& scrollback() const { return *scrollback_; }
  // The first cell at which two screens of the same size differ, as
  // "row R col C: ..." text, or "" when they are equal.
  std::string difference(const VtermScreen& other) const;

 private:
  int rows_, cols_;
  struct Free {
    void operator()(VTerm* vt) const;
  };
  std::unique_ptr<VTerm, Free> vt_;
  std::unique_ptr<std::vector<std::string>> scrollback_;  // where the terminal's callback writes
};

std::string Utf8(char32_t code);
std::string Describe(const Cell& cell);

}  // namespace vtest
