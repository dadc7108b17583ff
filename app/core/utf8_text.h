#pragma once

#include <string>
#include <string_view>

namespace app {

// Decodes UTF-8 bytes into code points. Every maximal ill-formed part (a stray
// continuation byte, a cut-off sequence, an overlong form, a surrogate, a value above
// U+10FFFF) becomes one U+FFFD, so text from any source can be shown without loss of
// the valid parts around it.
std::wstring decode_utf8_lossy(std::string_view bytes);

} // namespace app
