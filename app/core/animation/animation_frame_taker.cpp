/*
 * Runs an animation render frame by frame from the renderer's passes. begin() sets up a job on the
 * GUI thread, on_pass() decides on the render thread whether a pass yields a frame, and
 * time_applied() lets the GUI thread release the next frame. Frame position and scene state are
 * written only from begin() and on_pass(). The generation handshake crosses threads through the
 * atomic applied_generation, and the failure counts sit behind failure_mutex so failures() can
 * read them from another thread.
 */
#include "app/core/animation/animation_frame_taker.h"

#include "app/core/animation/animation_frames.h"
#include "imaging/image_io.h"
#include "scenix/camera_scenes.h"
#include "scenix/params.h"

#include <boost/any.hpp>
#include <wx/string.h>

#include <exception>
#include <vector>

namespace app {

namespace {

// Returns an empty name for a missing scene list, a list of another type, an out-of-range index or
// a nameless scene, so the label then starts with " - Frame".
std::wstring scene_name(const plexo::any_map& camera, int scene)
{
    const auto it = camera.find(scenix::params::_scenes_);
    if (it == camera.end()) {
        return {};
    }
    const auto* scenes = boost::any_cast<std::vector<plexo::any_map>>(&it->second);
    if (!scenes || scene < 0 || scene >= int(scenes->size())) {
        return {};
    }
    const auto name = (*scenes)[scene].find(scenix::params::_name_);
    if (name == (*scenes)[scene].end()) {
        return {};
    }
    const auto* text = boost::any_cast<std::string>(&name->second);
    return text ? wxString::FromUTF8(*text).ToStdWstring() : std::wstring();
}

} // namespace

animation_frame_taker_t::animation_frame_taker_t(compute_images_t compute, frame_writer_t writer)
    : compute_images(std::move(compute)), write_file(std::move(writer))
{
}

void animation_frame_taker_t::write_image_file(const boost::filesystem::path& file, const gilext::any_image_view_t& image)
{
    // Linux file names are UTF-8 bytes already.
    gilext::write_view(file.string(), image, 100);
}

std::uint64_t animation_frame_taker_t::begin(animation_job_t new_job)
{
    job = std::move(new_job);
    extension = lower_extension(job.output);
    // Sets the length of one frame; for example, 25 fps gives 0.04 s.
    duration = 1.0f / job.fps;
    const frame_position_t first = first_frame(job.start_time, job.fps);
    current_time = first.time;
    first_index = index = first.index;
    total = frame_count(job.start_time, job.end_time, job.fps);
    last_scene = -1;
    // Asks for the generation after the last applied one. Passes of whatever rendered before then
    // fail the check in on_pass until the GUI thread reports this number.
    wanted_generation = applied_generation.load() + 1;
    {
        std::lock_guard lock(failure_mutex);
        // Clears the previous job's failures, so failures() covers only this render.
        failure_count = {};
    }
    return wanted_generation;
}

void animation_frame_taker_t::time_applied(std::uint64_t generation)
{
    applied_generation = generation;
}

bool animation_frame_taker_t::awaiting_time() const
{
    return applied_generation.load() != wanted_generation;
}

float animation_frame_taker_t::time() const
{
    return current_time;
}

std::int64_t animation_frame_taker_t::frame_index() const
{
    return index;
}

frame_failures_t animation_frame_taker_t::failures() const
{
    std::lock_guard lock(failure_mutex);
    return failure_count;
}

void animation_frame_taker_t::record_failure(const std::string& error)
{
    std::lock_guard lock(failure_mutex);
    // Uses a post-increment, so only the first failure of a job keeps its message.
    if (failure_count.failed++ == 0) {
        failure_count.first_error = error;
    }
}

animation_frame_taker_t::pass_report_t animation_frame_taker_t::on_pass(vorta::render_buffer_t& buffer,
                                                                        vorta::render_stats_t& stats) noexcept
{
    pass_report_t report;
    try {
        bool moving = false;
        const int scene = scenix::camera_find_scene(job.camera, current_time, moving);
        // Progress is reported on every pass, including passes that yield no frame, so the label
        // follows the frame while it refines.
        report.report = true;
        report.percentage = frame_percentage(current_time, job.start_time, job.end_time);
        report.label = frame_label(scene_name(job.camera, scene), index, current_time, report.percentage);
        // A pass past the end, or one rendered before the GUI thread applied this frame's time,
        // belongs to a stale time and must not become a frame.
        if (current_time >= job.end_time || applied_generation.load() != wanted_generation) {
            return report;
        }
        // The stats mutex stays held through write_frame, so the sample count and the buffer are
        // read under the same lock.
        std::unique_lock lock(stats.mutex);
        // A quality of 0 or less turns off the sample target. The size check rejects passes
        // rendered at another resolution.
        const bool ready_by_samples = job.quality > 0.0f && stats.samples_per_pixel >= job.quality &&
                                      buffer.width == job.resolution.x() && buffer.height == job.resolution.y();
        // A still camera in the previous frame's scene reuses the images already computed, so the
        // frame is written without waiting for samples.
        const bool ready_by_stillness = scene == last_scene && !moving;
        if (!ready_by_samples && !ready_by_stillness) {
            return report;
        }
        write_frame(buffer, scene, moving);
        // Time advances as the same running float sum that first_frame and frame_count use, so
        // index, time and total stay in step.
        current_time += duration;
        ++index;
        if (current_time >= job.end_time) {
            report.finished = true;
            report.percentage = 100;
        } else {
            report.next_frame = true;
            // The new generation is ahead of applied_generation, so passes stop counting until the
            // GUI thread applies time() and reports this number.
            report.generation = ++wanted_generation;
        }
    } catch (const std::exception& error) {
        record_failure(error.what());
    } catch (...) {
        record_failure("unknown error");
    }
    return report;
}

void animation_frame_taker_t::write_frame(vorta::render_buffer_t& buffer, int scene, bool moving)
{
    {
        std::lock_guard lock(failure_mutex);
        // Counted before writing, so `frames` includes the failed frames and the message can give
        // how many of how many.
        ++failure_count.frames;
    }
    try {
        // Last_scene is reset first so that a throw leaves no stale picture marked as reusable.
        if (scene != last_scene || moving) {
            // A picture that fails to compute must not be reused for a later frame.
            last_scene = -1;
            compute_images(buffer, images);
            last_scene = scene;
        }
        // An open encoder takes every frame; image files are written only when there is no encoder
        // or it is closed.
        if (job.encoder && job.encoder->is_open()) {
            if (!job.encoder->write_frame(boost::gil::const_view(images.display))) {
                record_failure("the video encoder did not take frame " + std::to_string(index));
            }
            return;
        }
        const boost::filesystem::path file = frame_file(job.output, index);
        // The float linear image goes to the HDR formats and the 8-bit display image to the rest.
        // The extension was lower-cased in begin(), so ".EXR" counts too.
        if (extension == ".exr" || extension == ".hdr") {
            write_file(file, gilext::any_image_view_t(boost::gil::view(images.linear)));
        } else {
            write_file(file, gilext::any_image_view_t(boost::gil::view(images.display)));
        }
    } catch (const std::exception& error) {
        record_failure(error.what());
    } catch (...) {
        record_failure("unknown error writing frame " + std::to_string(index));
    }
}

} // namespace app
