// Animation outputs are settled before anything renders: a bad place gives a message that
// names the file and the reason, and leaves nothing on disk.

#include "app/core/animation/animation_output.h"
#include "app/core/core_test_support.h"

namespace {

namespace fs = boost::filesystem;
using core_test::temp_folder_t;

TEST(animation_output, unusable_outputs_give_a_message_and_leave_nothing)
{
    temp_folder_t temp;
    const fs::path plain = temp.path() / "plain";
    // plain is a regular file, so any path through it has no directory to go into.
    std::ofstream(plain.string()) << "not a folder";
    struct bad_case {
        fs::path output;
        scenix::math::vec<int, 2> size;
        const char* reason;
    };
    const bad_case cases[] = {
        {temp.path() / "missing" / "walk.mp4", {64, 48}, "does not exist"},
        {temp.path() / "missing" / "walk.png", {64, 48}, "does not exist"},
        {plain / "walk.mp4", {64, 48}, "no directory"},
        {plain / "walk.png", {64, 48}, "no directory"},
        {plain / "deeper" / "walk.png", {64, 48}, "no directory"},
        {temp.path() / "odd.mp4", {65, 48}, "even width and height"},
        {temp.path() / "walk.xyz", {64, 48}, "no video or image format"},
    };
    for (const bad_case& c : cases) {
        SCOPED_TRACE(c.output.string());
        app::av_encoder_t encoder;
        // Each bad place must give a message naming the path and the reason, with the encoder left
        // closed and no file made.
        const wxString message = app::settle_animation_output(c.output, encoder, c.size, 25.f);
        EXPECT_NE(message.find(wxString::FromUTF8(c.output.string())), wxString::npos) << message;
        EXPECT_NE(message.find(c.reason), wxString::npos) << message;
        EXPECT_FALSE(encoder.is_open());
        EXPECT_FALSE(fs::exists(c.output));
    }
    // Only plain is left in the folder, so no failed case created a folder or file.
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.path()), fs::directory_iterator()), 1);
}

TEST(animation_output, good_outputs_open_the_video_or_accept_the_folder)
{
    temp_folder_t temp;
    // Image outputs need only their folder: settling returns no message and leaves the encoder
    // closed.
    for (const char* name : {"walk.png", "walk.PNG", "walk.jpg", "walk.exr"}) {
        app::av_encoder_t encoder;
        EXPECT_TRUE(app::settle_animation_output(temp.path() / name, encoder, {64, 48}, 25.f).empty()) << name;
        EXPECT_FALSE(encoder.is_open()) << name;
    }
    // Also run under a C locale (test_app_core_animation_animation_output_c_locale), where a path's
    // wide form cannot be had for these names.
    for (const char* name : {"anim.mp4", "anim.MOV", "Spaziergang \xC3\xA4\xE2\x82\xAC.mp4"}) {
        // Video names open the encoder and create the file at once. The last name holds bytes
        // outside ASCII.
        app::av_encoder_t encoder;
        EXPECT_TRUE(app::settle_animation_output(temp.path() / name, encoder, {64, 48}, 25.f).empty()) << name;
        EXPECT_TRUE(encoder.is_open()) << name;
        encoder.close();
        EXPECT_TRUE(fs::exists(temp.path() / name)) << "the video under its own name: " << name;
    }
}

TEST(animation_output, failures_are_summed_up_with_the_first_error)
{
    // The three values are failed frames, all frames and the first error. No failure gives an
    // empty message.
    EXPECT_TRUE(app::frame_failure_message({0, 10, ""}).empty());
    EXPECT_EQ(app::frame_failure_message({2, 10, "disk full at walk-0003.png"}),
              "2 of 10 frames could not be written.\nFirst error: disk full at walk-0003.png");
}

} // namespace
