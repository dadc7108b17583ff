/*
 * Adapts a C file to OpenEXR's input and output stream interfaces, using ftello and fseeko for
 * 64-bit positions and throwing the library's exceptions on short reads, failed writes and failed
 * seeks.
 */
#include "imaging/exr_stream.h"

#include <Iex.h>

#include <sys/types.h>

namespace gilext {

bool imfIStream::read(char c[], int n)
{
    if (n < 0 || std::fread(c, 1, std::size_t(n), file_) != std::size_t(n))
        throw Iex::InputExc("Unexpected end of file.");
    // The result says whether more data follows: one byte is peeked and pushed back, so false
    // means the read ended exactly at the end of the file.
    const int next = std::getc(file_);
    if (next == EOF)
        return false;
    std::ungetc(next, file_);
    return true;
}

std::uint64_t imfIStream::tellg()
{
    const off_t position = ftello(file_);
    if (position < 0)
        throw Iex::InputExc("Cannot get the file position.");
    return std::uint64_t(position);
}

void imfIStream::seekg(std::uint64_t position)
{
    // off_t is signed, so larger positions are refused rather than cast to negative offsets.
    if (position > std::uint64_t(INT64_MAX) || fseeko(file_, off_t(position), SEEK_SET) != 0)
        throw Iex::InputExc("Cannot set the file position.");
}

void imfOStream::write(const char c[], int n)
{
    if (n < 0 || std::fwrite(c, 1, std::size_t(n), file_) != std::size_t(n))
        throw Iex::IoExc("Cannot write to the file.");
}

std::uint64_t imfOStream::tellp()
{
    const off_t position = ftello(file_);
    if (position < 0)
        throw Iex::IoExc("Cannot get the file position.");
    return std::uint64_t(position);
}

void imfOStream::seekp(std::uint64_t position)
{
    if (position > std::uint64_t(INT64_MAX) || fseeko(file_, off_t(position), SEEK_SET) != 0)
        throw Iex::IoExc("Cannot set the file position.");
}

} // namespace gilext
