#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace app {

// Decodes UTF-8 bytes into code points. Every maximal ill-formed part (a stray
// continuation byte, a cut-off sequence, an overlong form, a surrogate, a value above
// U+10FFFF) becomes one U+FFFD, so text from any source can be shown without loss of
// the valid parts around it.
std::wstring decode_utf8_lossy(std::string_view bytes);

// Strict conversion of bytes that become paths, names or window texts. Input that is not
// well-formed (any part decode_utf8_lossy would replace) throws std::range_error "bad
// conversion": a stored name must never turn silently into another file's name.
std::wstring from_utf8(std::string_view bytes);

// Wide text to UTF-8; never fails. A wide character that is no Unicode scalar value (a lone
// surrogate, a value above U+10FFFF) becomes U+FFFD, as decode_utf8_lossy does for broken
// bytes: such a text names no file and no object, and the rest of it stays readable.
std::string to_utf8(const std::wstring& text);

// The UTF-16 code units of `text`. Lists of names are ordered by these units (characters
// above U+FFFF, as surrogate pairs, before U+E000...U+FFFF): one order on every platform.
std::u16string to_utf16(const std::wstring& text);

// Paths here hold the bytes of their UTF-8 text as they are: utf8_path checks the text as
// from_utf8 does and keeps its bytes; to_utf8 of a path gives those bytes back unchanged
// (a name read from the disk that is not UTF-8 stays the same file).
std::filesystem::path utf8_path(std::string_view bytes);
std::string to_utf8(const std::filesystem::path& path);

} // namespace app
