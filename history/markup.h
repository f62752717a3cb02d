// Text from the inputs, made safe for an XML document such as the SVG
// pictures.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace history {

// Well-formed UTF-8 with the markup's characters escaped; a byte that
// starts no character, or a control character XML does not allow, becomes
// U+FFFD.
std::string MarkupText(std::string_view text);

// An SVG document as it is written: pieces formatted as printf formats
// them, and text elements with their text made safe. The pictures add
// their own shapes.
class SvgPage {
 public:
  // The page, in CSS pixels: its natural size fits a browser window and,
  // scaled, a printed page across.
  static constexpr double kWidth = 960;
  static constexpr const char* kInk = "#1a1a1a";  // the text's, and what is drawn in no colour of its own
  // A line of text fits across the page in this many characters; the
  // document's own title keeps them all.
  static constexpr std::size_t kTitleCharacters = 78;

  std::string out;

  // The document's start: the page of the height given on white, its
  // title for the browser, and the same title in bold at the top, at x.
  void Open(double height, std::string_view title, double x);

  // Appended as printf formats it, whatever its length, checked by the
  // compiler as printf is.
  __attribute__((format(printf, 2, 3))) void Format(const char* format, ...);
  void Text(double x, double y, std::string_view text, const char* attributes = "");
};

}  // namespace history
