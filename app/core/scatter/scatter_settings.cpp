/*
 * Defines the two distribution names, the default scatter settings, a fresh asset entry as plain
 * property maps, and the random draw the placement code uses for seed-stable numbers.
 */
#include "app/core/scatter/scatter_settings.h"

#include "scenix/params.h"

#include <string>
#include <vector>

namespace app {

namespace sp = scenix::params;

const plexo::ustring scatter_random("scatter random");
const plexo::ustring scatter_projected_grid_pos_z("scatter projected grid pos z");

plexo::any_map make_default_scatter_params()
{
    return {{sp::_instance_count_, 1},
            {sp::_random_seed_, 173},
            {sp::_distribution_, scatter_random},
            {sp::_assets_, std::vector<plexo::any_map>{}}};
}

plexo::any_map make_asset_entry()
{
    plexo::any_map entry = {{sp::_file_path_, std::string()},
                            {sp::_proportion_, 1.f},
                            {plexo::ustring("x align"), sp::_center_},
                            {plexo::ustring("y align"), sp::_center_},
                            {plexo::ustring("z align"), sp::_min_},
                            {sp::_dir_align_, sp::_pos_z_axis_},
                            {plexo::ustring("rnd sc min"), 1.f},
                            {plexo::ustring("rnd sc max"), 1.f}};
    // These twelve keys all start at 0, so an entry adds no bias, offset spread or rotation until
    // edited.
    for (const char* key : {"x bias", "y bias", "z bias", "x rnd bias", "y rnd bias", "z rnd bias", "x rnd rot min", "x rnd rot max",
                            "y rnd rot min", "y rnd rot max", "z rnd rot min", "z rnd rot max"})
        entry[plexo::ustring(key)] = 0.f;
    return entry;
}

double next_canonical(std::mt19937& generator)
{
    const double a = double(generator());
    const double b = double(generator());
    // The first output is the low part and the second the high part, so swapping the calls changes
    // every value. For example, a = 0 and b = 2^31 gives 2^63 / 2^64 = 0.5.
    return (a + b * 4294967296.0) / 18446744073709551616.0;
}

} // namespace app
