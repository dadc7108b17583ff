#pragma once

// Takes the frames of an animation render from the document renderer's passes. The
// renderer calls on_pass() on its render thread after every pass; a frame is ready when
// the pass reached the quality target at the animation's resolution, or at once when
// the camera stands still in the scene of the frame before (its picture is reused).
//
// After a frame the GUI thread applies the next frame's time to the document and then
// reports it with time_applied(). Passes finishing in between were rendered at the old
// time and still meet the target: every frame carries a generation number, and a pass
// counts only once the generation it belongs to has been applied.
//
// Write failures (an encoder that refuses a frame, any exception of the images or the
// writer) are counted and the render goes on; failures() reports them afterwards.

#include "app/core/animation/av_encoder.h"
#include "imaging/pixel_types.h"
#include "plexo/any_map.h"
#include "render_api/render_buffer.h"
#include "render_api/render_stats.h"
#include "scenix/vec.h"

#include <boost/filesystem/path.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace app {

struct animation_images_t {
    gilext::rgba32f_image_t linear; // the frame as rendered
    gilext::rgba8_image_t display;  // tone-mapped to 8 bits
};

struct animation_job_t {
    plexo::any_map camera; // the camera's parameters: scene list and timeline
    float start_time = 0.0f;
    float end_time = 0.0f;
    float fps = 25.0f;
    float quality = 4.0f;
    scenix::math::vec<int, 2> resolution{720, 480};
    boost::filesystem::path output; // the video, or the pattern of the image files
    std::shared_ptr<av_encoder_t> encoder; // open for a video output
};

struct frame_failures_t {
    std::int64_t failed = 0;
    std::int64_t frames = 0; // frames handed to the output
    std::string first_error;
};

class animation_frame_taker_t {
public:
    // Fills both images from the pass's buffer (the viewport's tone mapping).
    using compute_images_t = std::function<void(vorta::render_buffer_t&, animation_images_t&)>;
    // Writes one image file; throws on failure.
    using frame_writer_t = std::function<void(const boost::filesystem::path&, const gilext::any_image_view_t&)>;

    struct pass_report_t {
        bool report = false;         // the progress shows `percentage` and `label`
        int percentage = 0;          // 0 … 100
        std::wstring label;
        bool finished = false;       // the last frame was taken
        bool next_frame = false;     // apply time() to the document, then time_applied(generation)
        std::uint64_t generation = 0;
    };

    animation_frame_taker_t(compute_images_t compute, frame_writer_t writer);

    // Gets ready for a render (GUI thread, before the renderer is switched to it): the
    // first frame is the first one not before the start. No pass counts until the GUI
    // thread reports the returned generation with time_applied(), once the document's
    // renderer holds the animation's settings and the first frame's time: until then the
    // renderer may still finish passes of whatever it rendered before.
    std::uint64_t begin(animation_job_t job);

    // The render thread's step after a pass; never throws.
    pass_report_t on_pass(vorta::render_buffer_t& buffer, vorta::render_stats_t& stats) noexcept;

    // The GUI thread applied the time of `generation`'s frame to the document.
    void time_applied(std::uint64_t generation);
    // True from a frame's hand-over until the GUI thread applied the next frame's time.
    bool awaiting_time() const;

    // Time and number of the frame being rendered.
    float time() const;
    std::int64_t frame_index() const;
    std::int64_t first_frame_index() const { return first_index; }
    std::int64_t frame_total() const { return total; }
    frame_failures_t failures() const;

    // The image writer of the program: the file's format from its extension, any case.
    static void write_image_file(const boost::filesystem::path& file, const gilext::any_image_view_t& image);

private:
    void write_frame(vorta::render_buffer_t& buffer, int scene, bool moving);
    void record_failure(const std::string& error);

    compute_images_t compute_images;
    frame_writer_t write_file;
    animation_job_t job;
    animation_images_t images;
    std::string extension; // lower case, dot included
    float duration = 0.04f;
    float current_time = 0.0f;
    std::int64_t first_index = 0;
    std::int64_t index = 0;
    std::int64_t total = 0;
    int last_scene = -1;
    std::uint64_t wanted_generation = 0;
    std::atomic<std::uint64_t> applied_generation{0};
    mutable std::mutex failure_mutex;
    frame_failures_t failure_count;
};

} // namespace app
