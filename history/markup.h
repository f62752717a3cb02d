// Text from the inputs, made safe for an XML document such as the SVG
// pictures.
#pragma once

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
  std::string out;

  // Appended as printf formats it, whatever its length, checked by the
  // compiler as printf is.
  __attribute__((format(printf, 2, 3))) void Format(const char* format, ...);
  void Text(double x, double y, std::string_view text, const char* attributes = "");
};

}  // namespace history
