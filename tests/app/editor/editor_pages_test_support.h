#pragma once

// Shared by the renderer and scene page tests: the real main window with a real renderer
// and the Editor over it, the flags of every command the command manager executes, and
// the render passes the renderer delivers.

#include "app/core/application/app_manager.h"
#include "app/core/application/recent_files.h"
#include "app/core/jobs/message_box.h"
#include "app/editor/editor.h"
#include "app/main_frame/main_frame.h"
#include "../main_frame/main_frame_test_support.h"
#include "editor_test_support.h"

#include "render_api/i_renderer.h"
#include "render_api/loader.h"

#include "support/wx_test.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/textctrl.h>

#include <cstring>
#include <mutex>
#include <vector>

namespace pagetest {

using pixels_t = std::vector<vorta::render_buffer_t::pixel_t>;

inline bool same_pixels(const pixels_t& a, const pixels_t& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(a[0])) == 0;
}

// Replaces a text field's text by typing (the caret put there by a click).
inline void type_into(wxTextCtrl* field, const char* text)
{
    wxtest::click(field, wxPoint(field->GetClientSize().x / 2, field->GetClientSize().y / 2));
    wxtest::press_key(WXK_END);
    for (size_t i = field->GetValue().length(); i > 0; --i)
        wxtest::press_key(WXK_BACK);
    ASSERT_TRUE(wxtest::wait_until([&] { return field->GetValue().empty(); }));
    wxtest::type_text(text);
    ASSERT_TRUE(wxtest::wait_until([&] { return field->GetValue() == wxString::FromUTF8(text); }));
}

inline std::vector<wxTextCtrl*> text_fields(wxDialog& dialog)
{
    std::vector<wxTextCtrl*> fields;
    for (wxWindow* child : dialog.GetChildren())
        if (auto* text = dynamic_cast<wxTextCtrl*>(child))
            fields.push_back(text);
    return fields;
}

// Answers the next modal dialog: one text per field typed, then the button clicked.
inline void answer_dialog(std::vector<const char*> texts, wxWindowID button)
{
    wxtest::answer_next_modal([texts, button](wxDialog& shown) {
        const std::vector<wxTextCtrl*> fields = text_fields(shown);
        ASSERT_EQ(fields.size(), texts.size());
        for (size_t i = 0; i < fields.size(); ++i)
            type_into(fields[i], texts[i]);
        auto* pressed = dynamic_cast<wxButton*>(shown.FindWindow(button));
        ASSERT_NE(pressed, nullptr);
        wxtest::click(pressed, wxPoint(pressed->GetClientSize().x / 2, pressed->GetClientSize().y / 2));
    });
}

class MainFramePages : public testing::Test {
protected:
    // The main window on a new document, rendering with the renderer settings laid over
    // the document's own; the Editor beside it.
    void open(const plexo::any_map& renderer_settings)
    {
        mwtest::use_built_resources();
        manager.history = std::make_shared<app::recent_files_t>();
        manager.device = vorta::create_device(LUMIVEX_BIN_DIR);
        ASSERT_TRUE(manager.device);
        previous_handler = app::set_message_box_handler([](const wxString&, const wxString&, long) { return int(wxYES); });
        ASSERT_NO_FATAL_FAILURE(
            mwtest::show_main_frame(manager, frame, wxSize(800, 600), wxDEFAULT_FRAME_STYLE | wxBORDER_SIMPLE | wxTAB_TRAVERSAL));
        frame->init({});
        ASSERT_TRUE(manager.renderer);
        manager.renderer->lock();
        manager.set_document_params({{app::document_key::renderer, renderer_settings}});
        manager.renderer->unlock({}, true);
        watch_passes();
        manager.command_manager->add_before_execute(
            [this](const plexo::iptr<command::i_command_t>& command, const plexo::iptr<plexo::i_context_t>&) {
                executed_flags.push_back(edtest::flags_of(command));
            });

        editor = new app::Editor(frame, &manager, "Editor", wxPoint(840, 20), wxSize(360, 500),
                                 wxDEFAULT_FRAME_STYLE | wxBORDER_SIMPLE);
        manager.editor = editor;
        editor->Show();
        ASSERT_TRUE(wxtest::wait_until([&] { return editor->IsShownOnScreen(); }));
    }

    // Passes are recorded from now on (again after a new document or an opened project).
    void watch_passes()
    {
        observer = manager.renderer->add_pass_observer(
            [this](const std::shared_ptr<vorta::render_buffer_t>& buffer, const std::shared_ptr<vorta::render_stats_t>& stats) {
                float spp = 0;
                {
                    std::lock_guard lock(stats->mutex);
                    spp = stats->samples_per_pixel;
                }
                std::lock_guard lock(passes_mutex);
                // The pass of each render that first reaches the compared count.
                const bool compared = spp >= compared_spp && (passes.empty() || passes.back() < compared_spp ||
                                                              spp <= passes.back());
                pixels_t pixels;
                int w = 0, h = 0;
                {
                    std::lock_guard buffer_lock(buffer->mutex);
                    w = buffer->width;
                    h = buffer->height;
                    if (compared)
                        pixels.assign(buffer->pixels.begin(), buffer->pixels.end());
                }
                // A render's first pass: the count fell back (or the very first pass).
                if (passes.empty() || spp <= passes.back()) {
                    std::lock_guard buffer_lock(buffer->mutex);
                    first_pictures.emplace_back(buffer->pixels.begin(), buffer->pixels.end());
                }
                passes.push_back(spp);
                sizes.push_back({w, h});
                if (!pixels.empty())
                    pictures.push_back(std::move(pixels));
                return true;
            });
    }

    void TearDown() override
    {
        if (manager.renderer && observer >= 0)
            manager.renderer->remove_pass_observer(observer);
        // The Editor goes with the main window, its parent.
        if (manager.main_frame)
            wxtest::destroy_now(frame);
        if (manager.renderer) {
            manager.renderer->stop();
            manager.renderer->join();
        }
        app::set_message_box_handler(previous_handler);
    }

    template <class Page>
    Page* page(std::size_t tab)
    {
        return dynamic_cast<Page*>(editor->pages.at(tab));
    }

    std::size_t pass_count()
    {
        std::lock_guard lock(passes_mutex);
        return passes.size();
    }
    scenix::math::vec2i last_size()
    {
        std::lock_guard lock(passes_mutex);
        return sizes.empty() ? scenix::math::vec2i(0, 0) : sizes.back();
    }
    std::size_t picture_count()
    {
        std::lock_guard lock(passes_mutex);
        return pictures.size();
    }
    pixels_t picture(std::size_t i)
    {
        std::lock_guard lock(passes_mutex);
        return pictures.at(i);
    }
    // Waits until the render of the current scene has reached the compared sample count.
    pixels_t next_picture(std::size_t seen_before)
    {
        EXPECT_TRUE(wxtest::wait_until([&] { return picture_count() > seen_before; }, 60000));
        return picture_count() > seen_before ? picture(seen_before) : pixels_t();
    }
    // Quiet: no pass within half a second (the quality target paused the renderer).
    void settle()
    {
        for (std::size_t seen = 0; seen != pass_count();) {
            seen = pass_count();
            wxtest::pump(500);
        }
    }
    int undo_flags()
    {
        return edtest::flags_of(manager.command_manager->peek_undo());
    }

    app::app_manager_t manager{nullptr};
    app::MainFrame* frame = nullptr;
    app::Editor* editor = nullptr;
    int observer = -1;
    std::mutex passes_mutex;
    std::vector<float> passes;
    std::vector<scenix::math::vec2i> sizes;
    // Renders of one scene are compared at their first pass with this many samples per pixel.
    static constexpr float compared_spp = 8.0f;
    std::vector<pixels_t> pictures;
    std::vector<pixels_t> first_pictures;
    std::vector<int> executed_flags;
    app::message_box_handler_t previous_handler;
};

} // namespace pagetest
