/*
 * Checks save_rendered_image, which asks a chooser callback for a path and writes the render
 * buffer there. Failures are reported through the message box handler. Each test gets a fresh
 * temporary folder named by process id, a 4 by 2 grey buffer, a handler that records messages
 * instead of showing them, and a frame. The destructor restores the previous handler and removes
 * the folder. answer builds a chooser that counts its calls and checks the parent, title and
 * wildcard it is given.
 */
#include "app/main_frame/save_image.h"

#include "app/core/jobs/message_box.h"

#include "support/recording_renderer.h"
#include "support/wx_test.h"

#include "imaging/image_io.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

class SaveImage : public ::testing::Test {
protected:
    SaveImage()
    {
        // The process id keeps separate test processes apart, and remove_all clears leftovers from
        // an earlier run.
        folder = fs::temp_directory_path() / ("lumivex_save_image_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        buffer->width = 4;
        buffer->height = 2;
        // 8 pixels fill 4 by 2, all opaque mid grey.
        buffer->pixels.assign(8, {0.5f, 0.5f, 0.5f, 1.0f});
        // Returning wxOK answers every box without showing it. The old handler is kept so the
        // destructor can put it back.
        previous = app::set_message_box_handler([this](const wxString& message, const wxString& caption, long) {
            messages.push_back(caption + ": " + message);
            return wxOK;
        });
        frame = wxtest::make_frame();
    }
    ~SaveImage() override
    {
        wxtest::destroy_now(frame);
        app::set_message_box_handler(previous);
        // The folder's own permissions are set back before remove_all deletes its contents.
        fs::permissions(folder, fs::perms::owner_all);
        fs::remove_all(folder);
    }
    // A chooser that answers `path` and remembers what the dialog was given.
    app::save_path_chooser_t answer(const fs::path& path)
    {
        return [this, path](wxWindow* parent, const wxString& title, const wxString& wildcard, const wxString&) {
            ++dialogs;
            EXPECT_EQ(parent, frame);
            EXPECT_EQ(title, "Save image as...");
            EXPECT_TRUE(wildcard.StartsWith("JPEG files (*.jpg;*.jpeg)|*.jpg;*.JPG;*.jpeg;*.JPEG|"));
            return wxString::FromUTF8(path.string());
        };
    }

    fs::path folder;
    wxFrame* frame = nullptr;
    int dialogs = 0;
    std::vector<wxString> messages;
    app::message_box_handler_t previous;
    plexo::iptr<vorta::i_renderer_t> renderer{new test_support::recording_renderer};
    std::shared_ptr<vorta::render_buffer_t> buffer = std::make_shared<vorta::render_buffer_t>();
};

TEST_F(SaveImage, WritesTheChosenFile)
{
    // The upper-case .PNG extension must still produce a file that reads back as an image of the
    // buffer's 4 by 2 size.
    const fs::path path = folder / "picture.PNG";
    EXPECT_TRUE(app::save_rendered_image(frame, renderer, buffer, answer(path)));
    EXPECT_EQ(dialogs, 1);
    boost::shared_ptr<gilext::any_image_t> image;
    float gamma = 0;
    gilext::read_image(path.string(), image, &gamma);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->dimensions(), boost::gil::point_t(4, 2));
    EXPECT_TRUE(messages.empty());
}

TEST_F(SaveImage, NoBufferNoDialog)
{
    // With no buffer, the chooser is never called and nothing is written.
    EXPECT_FALSE(app::save_rendered_image(frame, renderer, nullptr, answer(folder / "picture.png")));
    EXPECT_EQ(dialogs, 0);
    EXPECT_FALSE(fs::exists(folder / "picture.png"));
}

TEST_F(SaveImage, CancelWritesNothing)
{
    auto cancel = [this](wxWindow*, const wxString&, const wxString&, const wxString&) {
        ++dialogs;
        // An empty path is how a chooser cancels.
        return wxString();
    };
    EXPECT_FALSE(app::save_rendered_image(frame, renderer, buffer, cancel));
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_TRUE(messages.empty());
}

TEST_F(SaveImage, FailedWriteTellsTheWritersTextAndGoesOn)
{
    // Root writes into a read-only folder; a folder that is a file fails for everyone.
    fs::path target = folder / "locked" / "picture.png";
    // Permission bits do not stop root, so when running as root a plain file named locked blocks
    // the directory path instead.
    if (::geteuid() == 0) {
        std::ofstream(folder / "locked") << "x";
    } else {
        fs::create_directories(folder / "locked");
        fs::permissions(folder / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    }
    EXPECT_FALSE(app::save_rendered_image(frame, renderer, buffer, answer(target)));
    ASSERT_EQ(messages.size(), 1u);
    // The handler records caption and message joined by ": ", and the writer's own error text
    // follows the newline.
    EXPECT_TRUE(messages[0].StartsWith("Save Image: The image could not be saved to " + target.string() + ":\n"));
    EXPECT_GT(messages[0].length(), wxString("Save Image: The image could not be saved to " + target.string() + ":\n").length())
        << "the writer's own text follows";

    // The window and the program go on: the next save works.
    EXPECT_TRUE(app::save_rendered_image(frame, renderer, buffer, answer(folder / "again.bmp")));
    EXPECT_TRUE(fs::exists(folder / "again.bmp"));
    // Restores full permissions with replace so the destructor can remove the folder. When running
    // as root, this acts on the plain file instead.
    fs::permissions(folder / "locked", fs::perms::owner_all, fs::perm_options::replace);
}

} // namespace
