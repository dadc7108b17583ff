// A real render thread against the GUI thread's commands: passes hand their buffer over,
// are tone-mapped and counted toward the quality target while commands lock and unlock the
// renderer, ask the long-render question and read the status line. Run under
// ThreadSanitizer by make tsan.

#include "app/core/commands/command.h"
#include "app/core/commands/command_hub.h"
#include "app/core/application/app_manager.h"
#include "app/core/render/last_pass.h"
#include "app/core/assets/model_placement.h"
#include "app/core/render/render_progress.h"
#include "app/core/render/renderer_unlock.h"
#include "app/core/render/status_text.h"
#include "app/core/render/tone_mapping.h"
#include "app/core/commands/restart_question.h"

#include "app/core/document_test_support.h"

#include "render_api/params.h"
#include "scenix/params.h"
#include "undo/command_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Changes the renderer's gain: a tone change, which needs no new pass.
class gain_command : public app::command_t {
public:
    // Passes the manager so execute can reach its renderer. 0x21 is the same word as the hub
    // test's first row, where it brings a question, a lock and an unlock with resume.
    gain_command(app::app_manager_t* manager, float gain) : app::command_t(manager, 0x21), gain(gain) {}
    void execute(const plexo::iptr<command::i_command_manager_t>&, const plexo::iptr<plexo::i_context_t>&) override
    {
        // Runs between the hub's lock and unlock, on the test thread, while the render thread
        // keeps delivering passes.
        manager()->renderer->set_params({{scenix::params::_gain_, gain}});
    }
    void undo(const plexo::iptr<command::i_command_manager_t>&, const plexo::iptr<plexo::i_context_t>&) override {}

private:
    float gain;
};

// The main window's side: the real renderer, nothing shown.
class renderer_effects : public app::command_effects_t {
public:
    renderer_effects(app::app_manager_t& manager, app::last_pass_t& last) : manager(manager), last(last) {}
    bool confirm_render_restart(int flags) override
    {
        // Uses the real restart-question logic on the last pass's stats and the steady clock. The
        // answer callback always returns wxYES, so no dialog is shown.
        return app::confirm_render_restart(flags, question_state, last.stats(),
                                           {vorta::steady_now_ns, [] { return int(wxYES); }});
    }
    void lock_renderer() override { manager.renderer->lock(); }
    void unlock_renderer(bool show_progress, bool resume) override
    {
        // The empty factory means no progress dialog is created.
        app::unlock_renderer(*manager.renderer, show_progress, resume, {});
    }
    void begin_busy_cursor() override {}
    void end_busy_cursor() override {}
    void mark_mask_dirty() override {}
    void fit_camera() override {}
    void update_toolbar() override {}
    void update_selection_mask() override {}
    void update_editor_controls() override {}
    void refresh_editor_now() override {}
    void update_selection_manager_controls() override {}
    void update_outliner_controls() override {}
    void update_outliner_data() override {}
    void update_scroll_bars() override {}
    bool is_modified() const override { return true; }
    void set_modified() override {}
    void update_title() override {}
    void notify_asset_manager() override {}

    app::app_manager_t& manager;
    app::last_pass_t& last;
    // The question state starts from the current steady time.
    app::restart_question_state_t question_state = app::initial_restart_question_state(vorta::steady_now_ns());
};

TEST(CommandRenderConcurrency, PassesAndCommandsShareTheRendererCleanly)
{
    // The test needs a real device and stops here without one.
    ASSERT_TRUE(document_test::real_device());
    app::app_manager_t manager{nullptr};
    manager.device = document_test::real_device();
    command::create_command_manager(nullptr, command::iid_command_manager, manager.command_manager.out());
    manager.new_scene();
    const auto& renderer = manager.renderer;
    // The scene and parameters are set up under the lock, before the pass observer is added.
    renderer->lock();
    ASSERT_TRUE(app::add_model_to_scene(manager.scene_graph, LUMIVEX_BIN_DIR "/../res/samples/sample_scene.obj", {}));
    // At 48x32 and 4 bytes per pixel, a tone-mapped frame is 4*48*32 = 6144 bytes, which the loop
    // checks below.
    renderer->set_params({{vorta::params::_resolution_, scenix::math::vec2i(48, 32)}, {vorta::params::_quality_, 4}});
    renderer->unlock({}, false);

    app::last_pass_t last;
    std::mutex frame_mutex;
    std::vector<std::uint8_t> frame;
    std::int64_t frame_version = 0;
    std::atomic<int> passes{0}, done_passes{0};
    // The observer runs on the render thread after each pass, with that pass's buffer and stats.
    renderer->add_pass_observer([&](const std::shared_ptr<vorta::render_buffer_t>& buffer,
                                    const std::shared_ptr<vorta::render_stats_t>& stats) {
        // Every seventh pass throws from inside this wrapper. The final EXPECT_GE checks that the
        // wrapper keeps those throws from ending the render thread.
        return app::run_pass_observer("Render pass", [&] {
            last.store(buffer, stats);
            {
                // The buffer mutex is taken before frame_mutex. The GUI side takes only
                // frame_mutex, so the two threads never take these locks in opposite orders.
                std::lock_guard buffer_lock(buffer->mutex);
                std::lock_guard frame_lock(frame_mutex);
                // Tone-maps only when the buffer stamp has changed, so a repeated notice for the
                // same buffer does no work.
                if (buffer->stamp != frame_version) {
                    frame.resize(4 * std::size_t(buffer->width) * std::size_t(buffer->height));
                    app::tone_map_rgba8(*buffer, frame.data(), renderer->get_task_group_context());
                    frame_version = buffer->stamp;
                }
            }
            // Quality and resolution are read from the renderer outside both buffer locks.
            const int quality = renderer->get_quality();
            const auto resolution = renderer->get_resolution();
            app::size2_t size;
            {
                // The buffer lock is released before the stats lock is taken, so the two are never
                // held together.
                std::lock_guard buffer_lock(buffer->mutex);
                size = {buffer->width, buffer->height};
            }
            std::lock_guard stats_lock(stats->mutex);
            // Counts the passes that rendering_done judges against the quality target for the pass
            // size and the renderer's resolution.
            done_passes += app::rendering_done(quality, stats->samples_per_pixel, size, resolution);
            ++passes;
            if (passes % 7 == 0)
                throw std::runtime_error("an observer that fails now and then");
        });
    });

    renderer_effects effects(manager, last);
    app::command_hub_t hub(effects);
    hub.watch(manager.command_manager);
    // Passes start only after the observer, the effects and the hub all exist.
    renderer->resume();

    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int commands = 0;
    // Runs until there are at least 40 passes and 20 commands, or until the 60-second cap.
    while ((passes < 40 || commands < 20) && std::chrono::steady_clock::now() < until) {
        // The gain rises by 0.01 per command, so each command sets a new value.
        EXPECT_TRUE(hub.execute(manager.command_manager,
                                plexo::iptr<command::i_command_t>(new gain_command(&manager, 1.0f + 0.01f * float(commands)))));
        ++commands;
        // The status line is built only once a pass has been stored, and the buffer's size is read
        // under its mutex.
        if (const auto stats = last.stats()) {
            const auto buffer = last.buffer();
            std::optional<app::size2_t> size;
            {
                std::lock_guard lock(buffer->mutex);
                size = app::size2_t{buffer->width, buffer->height};
            }
            EXPECT_FALSE(app::status_text({}, renderer->get_resolution(), renderer->get_quality(), *stats, size).empty());
        }
        {
            std::lock_guard lock(frame_mutex);
            // The frame is either empty, before any pass is tone-mapped, or exactly one 48x32
            // RGBA8 image.
            EXPECT_TRUE(frame.empty() || frame.size() == 4u * 48u * 32u);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GE(passes.load(), 40) << "the throwing observer must not stop the render thread";
    // The render thread is stopped and joined before the observer's captured locals go out of
    // scope.
    renderer->stop();
    renderer->join();
}

} // namespace
