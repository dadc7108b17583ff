/*
 * Builds the main window's status line from the renderer type, the resolution and the render
 * statistics. Every field is formatted with boost::format and separated from the next by the
 * shared separator. The stats mutex is held for the whole build, so all fields come from the same
 * moment. Progress appears last, only when there is a quality target and a buffer; it reads "Done"
 * or a percentage as decided by rendering_done and render_progress_percent.
 */
#include "app/core/render/status_text.h"

#include "render_api/params.h"

#include <wx/intl.h>

#include <boost/format.hpp>

#include <mutex>

namespace app {
namespace {

// Eighteen blanks placed between fields.
const wxString separator(18, ' ');

std::string formatted(const boost::format& f)
{
    // Returns the formatted text as std::string so it can be appended to a wxString.
    return f.str();
}

} // namespace

wxString render_mode_status_name(const plexo::ustring& renderer_type)
{
    // The studio and normal constants hold each other's words: compare constants only.
    if (renderer_type == vorta::params::_studio_renderer_)
        return "Studio";
    if (renderer_type == vorta::params::_albedo_renderer_)
        return "Albedo";
    if (renderer_type == vorta::params::_normal_renderer_)
        return "Normal";
    if (renderer_type == vorta::params::_dl_renderer_)
        return "Direct";
    if (renderer_type == vorta::params::_depth_renderer_)
        return "Depth";
    // Any type matching none of the constants above, including an empty one, falls through to this
    // name.
    return "Global Illumination";
}

wxString status_text(const plexo::ustring& renderer_type, const size2_t& resolution, int quality,
                     vorta::render_stats_t& stats, const std::optional<size2_t>& buffer_size)
{
    std::lock_guard lock(stats.mutex);
    wxString text = "  " + render_mode_status_name(renderer_type) + separator;
    text += formatted(boost::format("%d x %d px") % resolution[0] % resolution[1]) + separator;

    // The times are in nanoseconds; a last pass of 50,000,000 ns is 0.05 s, which gives 20 fps.
    const double pass_seconds = double(stats.last_pass_time) * 1e-9;
    const double fps = pass_seconds > 0 ? 1.0 / pass_seconds : 0.0;
    // Millions of samples per second are the pass's pixel count over its time; a zero pass time
    // shows 0 for both speeds instead of dividing by zero.
    const double msps = pass_seconds > 0 ? double(stats.pixel_count) * 1e-6 / pass_seconds : 0.0;
    constexpr std::int64_t ns_per_second = 1'000'000'000;
    const std::int64_t total = stats.total_time;
    const std::int64_t hours = total / (3600 * ns_per_second);
    const std::int64_t minutes = total % (3600 * ns_per_second) / (60 * ns_per_second);
    // The total time is split into hours, minutes and seconds, so 3,725 s shows as 01:02:05; hours
    // are not wrapped at 24.
    const std::int64_t seconds = total % (60 * ns_per_second) / ns_per_second;
    text += formatted(boost::format("%5.2f fps") % fps) + separator;
    text += formatted(boost::format("%5.2f msps") % msps) + separator;
    text += formatted(boost::format("%5.1f spp") % stats.samples_per_pixel) + separator;
    text += formatted(boost::format("%02d:%02d:%02d s") % hours % minutes % seconds);

    // A zero or negative quality, or no buffer yet, leaves the line without a progress field.
    if (quality > 0 && buffer_size) {
        text += separator;
        if (rendering_done(quality, stats.samples_per_pixel, *buffer_size, resolution))
            text += _("Done");
        else
            text += formatted(boost::format("%d %%") %
                              render_progress_percent(quality, stats.samples_per_pixel, *buffer_size, resolution));
    }
    return text;
}

} // namespace app
