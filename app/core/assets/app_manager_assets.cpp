// Saving assets to a library folder with their thumbnails.

#include "app/core/application/app_manager.h"
#include "app/core/assets/asset_preview.h"

#include <stdexcept>

namespace app {

namespace {

// The scene graph keeps its paths as std::filesystem paths, the application as Boost ones:
// the caller's set and map are handed over in the library's form and taken back after the
// save, whichever way it ends, so that the files a failed save still created stay known.
class std_path_mirror_t {
public:
    std_path_mirror_t(std::set<boost::filesystem::path>& files, boost::bimap<boost::filesystem::path, boost::filesystem::path>& copies)
        : m_files(files), m_copies(copies)
    {
        for (const auto& f : files)
            files_.insert(f.native());
        for (const auto& c : copies.left)
            copies_.insert({c.first.native(), c.second.native()});
    }
    ~std_path_mirror_t()
    {
        for (const auto& f : files_)
            m_files.insert(f.native());
        for (const auto& c : copies_.left)
            m_copies.insert({c.first.native(), c.second.native()});
    }
    std_path_mirror_t(const std_path_mirror_t&) = delete;
    std_path_mirror_t& operator=(const std_path_mirror_t&) = delete;

    std::set<std::filesystem::path> files_;
    scenix::texture_copy_map_t copies_;

private:
    std::set<boost::filesystem::path>& m_files;
    boost::bimap<boost::filesystem::path, boost::filesystem::path>& m_copies;
};

} // namespace

void app_manager_t::save_asset(const boost::filesystem::path& folder, const plexo::iptr<scenix::i_scenix_t>& graph,
                               const std::shared_ptr<scenix::path_node_t>& node, const std::string& name, const plexo::guid_t& id,
                               const std::optional<scenix::math::vec3f>& environment_colour,
                               const std::optional<scenix::math::vec3f>& eye, const std::optional<scenix::math::vec3f>& target,
                               const std::optional<scenix::math::vec3f>& up, bool overwrite, std::function<bool(float)> progress,
                               std::set<boost::filesystem::path>& files,
                               boost::bimap<boost::filesystem::path, boost::filesystem::path>& copies)
{
    if (!asset_manager)
        throw std::logic_error("No asset manager");
    const asset_preview_view_t view{environment_colour, eye, target, up};
    const auto thumbnail = make_thumbnail_function(device, {preview_width, preview_height}, thumbnail_quality, view, std::move(progress));
    std_path_mirror_t mirror(files, copies);
    asset_manager->save(folder.native(), graph, node, name, id, overwrite, thumbnail, mirror.files_, mirror.copies_);
}

} // namespace app
