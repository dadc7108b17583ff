#pragma once

// A look over an OpenEXR file's headers before the library reads them: the library
// allocates an attribute's value at the size its header claims before it finds out that the
// file is shorter, so a few damaged bytes could make it ask for gigabytes.

#include <cstdio>

namespace gilext {

// Walks every header attribute (name, type name, size, value) of the file from its current
// position, checking the names' lengths and each size against the bytes left in the file,
// then checks the data window against the bytes after the header (the raw pixel bytes can
// shrink no more than the file's compression allows) and, in a single-part scan-line file,
// every chunk offset against the file's size, and seeks back. Throws "exr_reader: ..." for
// a file that breaks them, before anything of the image's size is allocated. (A multi-part
// file's window is checked as the last part's.)
void check_exr_headers(FILE* file);

} // namespace gilext
