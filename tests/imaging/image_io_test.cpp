#include "imaging/file_mgr.h"
#include "imaging/image_io.h"
#include "image_io_fixture.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace gilext;
using namespace image_io_test;

namespace {

const std::string syntax_error = "Syntax error in file name or format not supported: ";

boost::shared_ptr<any_image_t> small_rgb32f()
{
    const float values[] = {1.0f, 0.5f, 0.25f, 0.0f, 2.0f, 4.0f};
    bytes_t raw(sizeof values);
    std::memcpy(raw.data(), values, sizeof values);
    return boost::make_shared<any_image_t>(image_from_bytes<rgb32f_pixel_t>(2, 1, raw));
}

} // namespace

TEST(image_io, file_names_pick_the_format_by_extension)
{
    scratch_dir dir;
    // Names that pass the check reach the file: a missing file fails to open (TIFF files are
    // opened by libtiff, with a message of their own).
    for (const char* name : {"sky.HDR", "sky.hdr", "lamp.IES", "lamp.ies", "lamp.Ies", "pic.Bmp", "old.TGA", "x.y.tga",
             "holiday.JPG", "holiday.jpeg", "photo.PNG", "render.Exr", "scan.TiF", "scan.tiff"}) {
        SCOPED_TRACE(name);
        any_image_t image;
        float gamma = 0;
        const bool tiff = std::string(name).find(".Ti") != std::string::npos || std::string(name).find(".ti") != std::string::npos;
        EXPECT_TRUE(fails_with([&] { read_any_image(dir.file(name), image, &gamma); },
            tiff ? "tiff_reader: fail to open file" : "file_mgr: failed to open file"));
    }
    // Names refused by the check, for reading and writing alike; nothing is created. The
    // whole path is checked: ".png" alone has nothing before the dot, "dir/.png" has.
    for (const std::string& path : {std::string(".png"), dir.file("image.png.bak"), dir.file("image.webp"),
             dir.file("no_extension"), dir.file("image."), dir.file("image.hdrx"), dir.file("image.j pg")}) {
        SCOPED_TRACE(path);
        any_image_t image;
        float gamma = 0;
        EXPECT_TRUE(fails_with([&] { read_any_image(path, image, &gamma); }, syntax_error + path));
        EXPECT_TRUE(fails_with([&] { write_image(path, small_rgb32f(), 90); }, syntax_error + path));
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    // TGA and IES are read but not written.
    for (const char* name : {"frame.tga", "frame.TGA", "lamp.ies", "lamp.IES"}) {
        SCOPED_TRACE(name);
        const std::string path = dir.file(name);
        EXPECT_TRUE(fails_with([&] { write_image(path, small_rgb32f(), 90); }, syntax_error + path));
    }
    EXPECT_TRUE(dir.entries().empty());
}

TEST(image_io, reads_report_layout_and_gamma_and_failures_leave_the_caller_unchanged)
{
    scratch_dir dir;
    write_image(dir.file("sky.HDR"), small_rgb32f(), 0);
    write_image(dir.file("pic.bmp"), small_rgb32f(), 0);
    write_image(dir.file("pic.png"), small_rgb32f(), 0);
    write_image(dir.file("holiday.JPG"), small_rgb32f(), 90);
    write_image(dir.file("scan.TiF"), small_rgb32f(), 0);
    write_image(dir.file("render.exr"), small_rgb32f(), 0);
    write_file(dir.file("pic.tga"), bytes_t{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 32, 0, 1, 2, 3, 4});
    write_file(dir.file("lamp.IES"), std::string("IESNA91\nTILT=NONE\n1 1 1 2 1 1 1 0 0 0 1 1 1\n0 90\n0\n1 1\nEND\n"));
    const struct {
        const char* name;
        std::size_t index;
        int width, height;
        float gamma;
    } cases[] = {
        {"sky.HDR", rgbe8_index, 2, 1, 1.0f},
        {"pic.bmp", rgb8_index, 2, 1, 2.2f},
        {"pic.png", rgb8_index, 2, 1, 2.2f},
        {"holiday.JPG", rgb8_index, 2, 1, 2.2f},
        {"scan.TiF", rgb8_index, 2, 1, 2.2f},
        {"render.exr", rgba16f_index, 2, 1, 1.0f},
        {"pic.tga", rgba8_index, 1, 1, 2.2f},
        {"lamp.IES", gray16f_index, 512, 256, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boost::shared_ptr<any_image_t> out;
        float gamma = 0;
        read_image(dir.file(c.name), out, &gamma);
        ASSERT_TRUE(out);
        EXPECT_EQ(out->index(), c.index);
        EXPECT_EQ(out->dimensions(), boost::gil::point_t(c.width, c.height));
        EXPECT_EQ(gamma, c.gamma);
    }

    // A missing file: the caller's image and gamma stay as they were.
    boost::shared_ptr<any_image_t> out = small_rgb32f();
    const any_image_t* before = out.get();
    float gamma = 0.5f;
    EXPECT_TRUE(fails_with([&] { read_image(dir.file("missing.hdr"), out, &gamma); }, "file_mgr: failed to open file"));
    EXPECT_EQ(out.get(), before);
    EXPECT_EQ(out->index(), std::size_t(rgb32f_index));
    EXPECT_EQ(gamma, 0.5f);
}

TEST(image_io, writes_replace_the_target_only_when_complete)
{
    scratch_dir dir;
    const std::string path = dir.file("out.hdr");
    write_file(path, std::string("old contents"));
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);

    // A successful write replaces the file, keeps its permissions and leaves nothing else.
    write_image(path, small_rgb32f(), 0);
    const bytes_t written = read_file(path);
    EXPECT_EQ(std::string(written.begin(), written.begin() + 10), "#?RADIANCE");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.hdr"});

    // A write that fails part-way (the file size limit stops it) keeps the old file whole.
    const bytes_t large_pixels = random_bytes(400 * 300 * 3, 3);
    const any_image_t large = image_from_bytes<rgb8_pixel_t>(400, 300, large_pixels);
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old_limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    rlimit limit = old_limit;
    limit.rlim_cur = 100000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    bool failed = false;
    try {
        write_view(dir.file("out.bmp"), boost::gil::view(const_cast<any_image_t&>(large)), 0);
    } catch (const std::ios_base::failure&) {
        failed = true;
    }
    bool failed_over_old = false;
    try {
        write_view(path, boost::gil::view(const_cast<any_image_t&>(large)), 0);
    } catch (const std::ios_base::failure&) {
        failed_over_old = true;
    }
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &old_limit), 0);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_TRUE(failed);
    EXPECT_TRUE(failed_over_old);
    EXPECT_EQ(read_file(path), written);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.hdr"});

    // Through a symbolic link the linked file is replaced and the link stays.
    const std::string link = dir.file("link.bmp");
    std::filesystem::create_symlink(dir.file("linked.bmp"), link);
    write_image(link, small_rgb32f(), 0);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(read_file(dir.file("linked.bmp")).size(), 54u + 8u);

    // A folder that does not exist cannot be written into.
    EXPECT_TRUE(fails_with([&] { write_image(dir.file("missing/out.bmp"), small_rgb32f(), 0); }, "file_mgr: failed to open file"));
}

TEST(image_io, a_read_only_target_is_refused_and_left_as_it_is)
{
    scratch_dir dir;
    const std::string path = dir.file("kept.png");
    write_file(path, std::string("precious"));
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    // Refused even where the rename would succeed (a writable folder, or the superuser).
    EXPECT_TRUE(fails_with([&] { write_image(path, small_rgb32f(), 0); }, "file_mgr: file is read-only"));
    EXPECT_EQ(read_file(path), text_bytes("precious"));
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"kept.png"});
}

TEST(image_io, a_write_removes_the_temporary_files_a_killed_writer_left)
{
    scratch_dir dir;
    const std::string path = dir.file("out.tif");
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    auto leave = [&](const std::string& name) {
        write_file(dir.file(name), std::string("partial"));
        std::filesystem::last_write_time(dir.file(name), old);
    };
    leave(".out.tif.0123456789abcdef.tmp"); // its writer is gone: no lock on it
    leave(".out.tif.00112233445566ff.tmp"); // a writer still at work holds its lock
    leave(".out.tif.notoneofours.tmp");     // not a name the writer makes
    leave(".other.tif.0123456789abcdef.tmp"); // another target's
    const int busy = ::open(dir.file(".out.tif.00112233445566ff.tmp").c_str(), O_RDONLY);
    ASSERT_GE(busy, 0);
    ASSERT_EQ(::flock(busy, LOCK_EX), 0);
    // (flock locks belong to the open file, so this process's lock counts as another writer's)

    write_image(path, small_rgb32f(), 0); // the TIFF writer reopens its file by name
    auto names = dir.entries();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".other.tif.0123456789abcdef.tmp", ".out.tif.00112233445566ff.tmp",
                                               ".out.tif.notoneofours.tmp", "out.tif"}));
    ::close(busy);
    boost::shared_ptr<any_image_t> back;
    float gamma = 0.f;
    read_image(path, back, &gamma);
    EXPECT_EQ(dimensions(*back), dimensions(*small_rgb32f()));
}
