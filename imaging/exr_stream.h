#pragma once

// OpenEXR streams over C files, so that OpenEXR files are opened like every other image
// file. Short reads and failed writes throw the library's I/O exceptions, as its stream
// contract asks; positions are 64-bit.

#include <OpenEXR/ImfIO.h>

#include <cstdint>
#include <cstdio>

namespace gilext {

class imfIStream : public Imf::IStream {
public:
    explicit imfIStream(FILE* file) : Imf::IStream(""), file_(file) {}

    bool read(char c[], int n) override;
    std::uint64_t tellg() override;
    void seekg(std::uint64_t position) override;
    void clear() override {}

private:
    FILE* file_; // not owned
};

class imfOStream : public Imf::OStream {
public:
    explicit imfOStream(FILE* file) : Imf::OStream(""), file_(file) {}

    void write(const char c[], int n) override;
    std::uint64_t tellp() override;
    void seekp(std::uint64_t position) override;

private:
    FILE* file_; // not owned
};

} // namespace gilext
