// Right-to-left text prepared for our left-to-right renderer: Arabic letters joined into their
// presentation forms (lam-alef ligatures included), mirrored brackets, and each line put in
// visual order. The renderer draws code points left to right; Arabic goes through here once
// before it reaches a label (text still in base letter forms is shaped by the renderer as a last
// resort, and shaped text is never shaped twice). Any thread.
#pragma once
#include <string>
#include <string_view>

namespace engine::text {

// UTF-8 in, UTF-8 out. Lines ('\n') are shaped and ordered one by one and keep their order;
// the paragraph direction is right to left, so Latin words and digits inside an Arabic line
// land where an Arabic reader expects them. Invalid UTF-8 bytes become U+FFFD.
std::string ShapeArabic(std::string_view utf8);

}  // namespace engine::text
