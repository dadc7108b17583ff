#pragma once

// Version texts A.B.C and the version integer A<<16 | B<<8 | C that the program compares
// (as an unsigned 32-bit value; 0 stands for a missing or unreadable version).

#include <string>

namespace app {

// The version integer of `text`, or 0 when it is not a version. Blanks around the parts
// are allowed, and any one punctuation character separates them ("4.13.0", "4-13-0",
// " 4 . 13 . 0\n"); each part is a decimal number up to 255, as one field holds no more.
unsigned int parse_version(const std::string& text);

// "A.B.C" from the low 24 bits of `version`.
std::string format_version(int version);

} // namespace app
