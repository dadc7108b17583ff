#pragma once

// Shared helpers of the image file tests: a private scratch folder, whole-file bytes,
// images with chosen bytes, the portable pixmap format for talking to ImageMagick, and a
// check of the layer's failure messages.

#include "imaging/pixel_types.h"

#include <boost/variant2/variant.hpp>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ios>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace image_io_test {

using bytes_t = std::vector<std::uint8_t>;

// A folder of its own per test, removed afterwards.
class scratch_dir {
public:
    scratch_dir()
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char& c : name)
            if (c == '/')
                c = '_';
        path_ = std::filesystem::temp_directory_path() / ("lumivex_image_io_" + std::to_string(::getpid()) + "_" + name);
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~scratch_dir() { std::filesystem::remove_all(path_); }

    std::string file(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& path() const { return path_; }

    // Names of the files in the folder.
    std::vector<std::string> entries() const
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(path_))
            names.push_back(e.path().filename().string());
        return names;
    }

private:
    std::filesystem::path path_;
};

inline void write_file(const std::string& path, const bytes_t& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

inline void write_file(const std::string& path, const std::string& text)
{
    write_file(path, bytes_t(text.begin(), text.end()));
}

inline bytes_t read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return bytes_t(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bytes_t operator+(bytes_t a, const bytes_t& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline bytes_t text_bytes(const std::string& text) { return bytes_t(text.begin(), text.end()); }

inline void put_le(bytes_t& out, std::uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        out.push_back(std::uint8_t(value >> (8 * i)));
}

// The bytes of an image's pixels, rows packed, top row first.
inline bytes_t pixel_bytes(const gilext::any_image_t& image)
{
    bytes_t out;
    boost::variant2::visit(
        [&](const auto& img) {
            const auto v = boost::gil::const_view(img);
            const std::size_t row = std::size_t(v.width()) * sizeof(typename std::decay_t<decltype(v)>::value_type);
            for (std::ptrdiff_t y = 0; y < v.height(); ++y) {
                const auto* p = reinterpret_cast<const std::uint8_t*>(&v(0, y));
                out.insert(out.end(), p, p + row);
            }
        },
        image);
    return out;
}

// An image of pixel type P whose pixel bytes are `bytes` (rows packed, top row first).
template <typename P>
gilext::any_image_t image_from_bytes(std::ptrdiff_t width, std::ptrdiff_t height, const bytes_t& bytes)
{
    gilext::image_of<P> img(width, height, 0);
    auto v = boost::gil::view(img);
    const std::size_t row = std::size_t(width) * sizeof(P);
    EXPECT_EQ(bytes.size(), row * std::size_t(height));
    for (std::ptrdiff_t y = 0; y < height; ++y)
        std::memcpy(reinterpret_cast<std::uint8_t*>(&v(0, y)), bytes.data() + std::size_t(y) * row, row);
    return gilext::any_image_t(std::move(img));
}

inline bytes_t random_bytes(std::size_t size, unsigned seed)
{
    std::mt19937 rng(seed);
    bytes_t out(size);
    for (auto& b : out)
        b = std::uint8_t(rng());
    return out;
}

// Portable pixmaps: P6 (RGB) and P7 (RGB_ALPHA), 8 bits, top row first.
inline bytes_t pnm_bytes(int width, int height, int channels, const bytes_t& pixels)
{
    std::string head = channels == 3
        ? "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n"
        : "P7\nWIDTH " + std::to_string(width) + "\nHEIGHT " + std::to_string(height)
            + "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    return text_bytes(head) + pixels;
}

// Pixels of a P6 file (as ImageMagick writes it: "P6\n<w> <h>\n255\n").
inline bytes_t ppm_pixels(const bytes_t& file, int& width, int& height)
{
    std::string text(file.begin(), file.end());
    std::istringstream in(text);
    std::string magic;
    int maxval = 0;
    in >> magic >> width >> height >> maxval;
    in.get();
    if (magic != "P6" || maxval != 255)
        return {};
    const std::size_t start = std::size_t(in.tellg());
    return bytes_t(file.begin() + std::ptrdiff_t(start), file.end());
}

// Runs a shell command; true when it exits with 0.
inline bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// The layer's failures are std::ios_base::failure whose text begins with the message.
inline ::testing::AssertionResult fails_with(const std::function<void()>& action, const std::string& message)
{
    try {
        action();
    } catch (const std::ios_base::failure& e) {
        const std::string what = e.what();
        if (what.rfind(message, 0) == 0)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "message \"" << what << "\", expected \"" << message << "\"";
    } catch (const std::exception& e) {
        return ::testing::AssertionFailure() << "other exception: " << e.what();
    }
    return ::testing::AssertionFailure() << "no exception, expected \"" << message << "\"";
}

} // namespace image_io_test
