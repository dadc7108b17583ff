#pragma once

// A look over an OpenEXR file's headers before the library reads them: the library
// allocates an attribute's value at the size its header claims before it finds out that the
// file is shorter, so a few damaged bytes could make it ask for gigabytes.

#include <cstdio>

namespace gilext {

// Walks every header attribute (name, type name, size, value) of the file from its current
// position, checking the names' lengths and each size against the bytes left in the file,
// and seeks back. Throws "exr_reader: ..." for a file that breaks them.
void check_exr_headers(FILE* file);

} // namespace gilext
