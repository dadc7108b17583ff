// The video encoder, checked through what ffprobe and ffmpeg read back from its files.

#include "app/core/animation/av_encoder.h"
#include "app/core/core_test_support.h"
#include "support/stderr_capture.h"

#include <boost/gil/image.hpp>
#include <boost/gil/algorithm.hpp>

#include <array>
#include <map>
#include <cstdio>
#include <sstream>

namespace {

using core_test::temp_folder_t;
namespace fs = boost::filesystem;
namespace gil = boost::gil;

// These sides are even, as yuv420p video needs, and every image and open in this file uses them.
constexpr int width = 64;
constexpr int height = 48;

// Output of a shell command line; the test builds the line only from its own temp paths.
std::string run_output(const std::string& command)
{
    // Reads the command's standard output until end of file. If popen fails the result is empty,
    // so the checks fail instead of the test crashing.
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        std::array<char, 4096> buffer;
        size_t n;
        while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
            out.append(buffer.data(), n);
        }
        pclose(pipe);
    }
    return out;
}

// Single quotes keep a temp path with spaces as one shell argument.
std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

// The video stream's fields as ffprobe reports them after counting the frames.
std::map<std::string, std::string> probe(const fs::path& file)
{
    // -count_frames makes ffprobe decode the stream so that nb_read_frames is filled. Each field
    // comes back as one key=value line.
    std::istringstream lines(run_output("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                        "stream=codec_name,profile,pix_fmt,width,height,r_frame_rate,nb_read_frames "
                                        "-of default=noprint_wrappers=1 " + quoted(file)));
    std::map<std::string, std::string> fields;
    for (std::string line; std::getline(lines, line);) {
        if (const auto eq = line.find('='); eq != std::string::npos) {
            fields[line.substr(0, eq)] = line.substr(eq + 1);
        }
    }
    return fields;
}

std::string probe(const fs::path& file, const std::string& field)
{
    // A field ffprobe did not print comes back empty.
    return probe(file)[field];
}

gil::rgba8_pixel_t colour_of(int image)
{
    // The alphas differ (255, 0 and 128), but only the three colour channels are compared after
    // decoding, so transparency must not change the colour seen.
    static const std::array<gil::rgba8_pixel_t, 5> colours = {
        gil::rgba8_pixel_t(200, 30, 40, 255), gil::rgba8_pixel_t(20, 180, 60, 0), gil::rgba8_pixel_t(40, 50, 220, 128),
        gil::rgba8_pixel_t(128, 128, 128, 255), gil::rgba8_pixel_t(240, 220, 30, 255)};
    // Images past the fifth reuse the colours, so image 7 gets colour 2.
    return colours[image % colours.size()];
}

// Writes `count` solid images, image i in colour_of(i).
bool write_images(app::av_encoder_t& encoder, int count)
{
    gil::rgba8_image_t image(width, height);
    for (int i = 0; i < count; ++i) {
        gil::fill_pixels(gil::view(image), colour_of(i));
        // Stops at the first frame the encoder refuses.
        if (!encoder.write_frame(gil::const_view(image))) {
            return false;
        }
    }
    return true;
}

fs::path encode(const fs::path& file, int fps, int count)
{
    app::av_encoder_t encoder;
    // EXPECT is used rather than ASSERT, so a failed open still returns the path and the probing
    // afterwards fails on its own.
    EXPECT_TRUE(encoder.open(file.wstring(), {width, height}, fps));
    EXPECT_TRUE(encoder.is_open());
    EXPECT_TRUE(write_images(encoder, count));
    encoder.close();
    EXPECT_FALSE(encoder.is_open());
    return file;
}

struct container_case {
    const char* name;
    int fps;
    const char* frame_rate;
    int frames;
};

TEST(av_encoder, containers_hold_every_image_as_h264_at_the_asked_rate)
{
    // Every case writes thirty images. At 15 fps the file reports 30/1 and 60 frames, holding each
    // image for two frames, while 25 and 30 fps keep one frame per image.
    const container_case cases[] = {
        {"clip.mp4", 25, "25/1", 30},  {"clip.mp4", 15, "30/1", 60}, {"clip.mp4", 30, "30/1", 30},
        {"clip.mov", 25, "25/1", 30},  {"clip.m4v", 25, "25/1", 30}, {"clip.mpg", 25, "25/1", 30},
        {"clip.m2v", 25, "25/1", 30},
    };
    for (const container_case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.fps));
        temp_folder_t folder;
        const fs::path file = encode(folder.path() / c.name, c.fps, 30);
        auto fields = probe(file);
        EXPECT_EQ(fields["codec_name"], "h264");
        EXPECT_EQ(fields["profile"], "High");
        EXPECT_EQ(fields["pix_fmt"], "yuv420p");
        EXPECT_EQ(fields["width"], std::to_string(width));
        EXPECT_EQ(fields["height"], std::to_string(height));
        EXPECT_EQ(fields["r_frame_rate"], c.frame_rate);
        EXPECT_EQ(fields["nb_read_frames"], std::to_string(c.frames));
    }
}

// Decoded frames as packed RGB bytes.
std::vector<std::uint8_t> decode_rgb(const fs::path& file)
{
    // Raw rgb24 on standard output: frames follow each other, three bytes per pixel, with no
    // header.
    const std::string out =
        run_output("ffmpeg -v error -i " + quoted(file) + " -f rawvideo -pix_fmt rgb24 -");
    return {out.begin(), out.end()};
}

TEST(av_encoder, decoded_colours_match_the_images_and_images_at_15_fps_are_held_two_frames)
{
    for (int fps : {25, 15}) {
        SCOPED_TRACE(fps);
        temp_folder_t folder;
        const int images = 12;
        const fs::path file = encode(folder.path() / "colours.mp4", fps, images);
        const std::vector<std::uint8_t> rgb = decode_rgb(file);
        // At 15 fps each image fills two decoded frames, matching the 30/1 rate above, so frame 5
        // shows image 2.
        const int per_image = fps == 15 ? 2 : 1;
        const size_t frame_bytes = size_t(width) * height * 3;
        ASSERT_EQ(rgb.size(), frame_bytes * images * per_image);
        for (int frame = 0; frame < images * per_image; ++frame) {
            const gil::rgba8_pixel_t expected = colour_of(frame / per_image);
            // Checks the first pixel, the middle one (row 24, column 32, index 1568) and the last.
            // The tolerance of 4 allows for rounding in the YUV conversion.
            for (int pixel : {0, width * height / 2 + width / 2, width * height - 1}) {
                const std::uint8_t* got = rgb.data() + frame * frame_bytes + pixel * 3;
                for (int channel = 0; channel < 3; ++channel) {
                    EXPECT_NEAR(got[channel], int(expected[channel]), 4)
                        << "frame " << frame << " pixel " << pixel << " channel " << channel;
                }
            }
        }
    }
}

TEST(av_encoder, a_name_no_container_matches_fails_and_leaves_no_file)
{
    temp_folder_t folder;
    app::av_encoder_t encoder;
    EXPECT_FALSE(encoder.is_open());
    // An extension no container matches fails before any file is created.
    EXPECT_FALSE(encoder.open((folder.path() / "clip.xyz").wstring(), {width, height}, 25));
    EXPECT_FALSE(encoder.is_open());
    EXPECT_TRUE(fs::is_empty(folder.path()));
}

TEST(av_encoder, an_unwritable_place_or_refused_setting_fails_the_open)
{
    temp_folder_t folder;
    std::ofstream(folder.path() / "plain_file") << "x";
    struct bad_case {
        fs::path file;
        scenix::math::vec<int, 2> size;
        int fps;
    };
    // A missing folder, a regular file used as a folder, odd sides and a rate of zero must each
    // fail the open and leave no file.
    const bad_case cases[] = {
        {folder.path() / "missing" / "clip.mp4", {width, height}, 25},
        {folder.path() / "plain_file" / "clip.mp4", {width, height}, 25},
        {folder.path() / "odd.mp4", {63, 47}, 25},
        {folder.path() / "rate.mp4", {width, height}, 0},
    };
    for (const bad_case& c : cases) {
        SCOPED_TRACE(c.file.string());
        app::av_encoder_t encoder;
        EXPECT_FALSE(encoder.open(c.file.wstring(), c.size, c.fps));
        EXPECT_FALSE(encoder.is_open());
        EXPECT_FALSE(fs::exists(c.file));
    }
}

TEST(av_encoder, an_image_of_another_size_is_refused)
{
    temp_folder_t folder;
    app::av_encoder_t encoder;
    ASSERT_TRUE(encoder.open((folder.path() / "clip.mp4").wstring(), {width, height}, 25));
    gil::rgba8_image_t small(width / 2, height);
    // The half-width image is refused but the encoder stays open, so the three later images are
    // the only frames in the file.
    EXPECT_FALSE(encoder.write_frame(gil::const_view(small)));
    EXPECT_TRUE(write_images(encoder, 3));
    encoder.close();
    EXPECT_EQ(probe(folder.path() / "clip.mp4", "nb_read_frames"), "3");
}

TEST(av_encoder, reopening_without_close_starts_the_new_file_at_time_zero)
{
    temp_folder_t folder;
    app::av_encoder_t encoder;
    ASSERT_TRUE(encoder.open((folder.path() / "first.mp4").wstring(), {width, height}, 25));
    ASSERT_TRUE(write_images(encoder, 7));
    ASSERT_TRUE(encoder.open((folder.path() / "second.mp4").wstring(), {width, height}, 25));
    // Opening again without close starts the new file's timestamps over, so its first frame has
    // pts 0.
    EXPECT_EQ(encoder.next_pts_value(), 0);
    ASSERT_TRUE(write_images(encoder, 4));
    encoder.close();
    const fs::path second = folder.path() / "second.mp4";
    EXPECT_EQ(probe(second, "nb_read_frames"), "4");
    // -read_intervals %+#1 reads only the first frame, and nokey prints just its pts.
    const std::string first_pts = run_output("ffprobe -v error -select_streams v:0 -show_entries frame=pts -read_intervals %+#1 "
                                             "-of default=noprint_wrappers=1:nokey=1 " + quoted(second));
    EXPECT_EQ(first_pts.substr(0, first_pts.find('\n')), "0");
    // The same encoder opens again after close.
    EXPECT_TRUE(encoder.open((folder.path() / "third.mp4").wstring(), {width, height}, 25));
    EXPECT_TRUE(encoder.is_open());
}


TEST(av_encoder, the_encoders_statistics_go_to_the_debug_log_not_to_standard_error)
{
    temp_folder_t folder;
    core_test::log_capture_t log;
    const wxLogLevel level_before = wxLog::GetLogLevel();
    // Debug level is raised so the encoder's debug records reach the capture. Standard error goes
    // to a file meanwhile, and both are restored before any check.
    wxLog::SetLogLevel(wxLOG_Debug);
    test_support::stderr_capture_t capture((folder.path() / "stderr.txt").string());
    encode(folder.path() / "stats.mp4", 25, 5);
    const std::string printed = capture.restore();
    wxLog::SetLogLevel(level_before);

    EXPECT_EQ(printed.find("libx264"), std::string::npos) << printed;
    int statistics = 0;
    for (const auto& record : log.records()) {
        EXPECT_EQ(record.level, wxLOG_Debug) << record.text;
        EXPECT_EQ(record.text.find('\n'), wxString::npos) << record.text;
        if (record.text.StartsWith("[libx264 @ ") && record.text.Contains("frame I:"))
            ++statistics;
    }
    EXPECT_EQ(statistics, 1);
}

} // namespace
