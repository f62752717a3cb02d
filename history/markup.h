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

}  // namespace history
