#pragma once

// Debug views of what path guiding has learned, handed out by the renderer under the names
// "sd tree" and "c tree". Each object is a snapshot: it never changes after it was made
// and may be read from any thread while rendering goes on. Each answers iid_object with
// its primary interface and its own id with the interface below.

#include "render_api/i_object.h"
#include "render_api/math.h"

#include "imaging/pixel_types.h"
#include "plexo/unknown.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <vector>

namespace vorta {

// One leaf of the spatial tree: its directional distribution.
struct i_d_tree_t : i_object_t {
    virtual float get_sum() const = 0;
    virtual float get_weight() const = 0;
    // sum / (4π · weight), 0 without weight.
    virtual float get_mean() const = 0;
    // Probability of sampling the BSDF rather than the distribution.
    virtual float get_sampling_fraction() const = 0;
    // The distribution as a colour-coded RGB8 picture: rows follow the azimuth, columns the
    // polar angle from the −z pole (left) to the +z pole (right).
    virtual boost::shared_ptr<gilext::any_image_t> render_image() const = 0;
    // True when `other` is a view of the same leaf of the same snapshot.
    virtual bool is_same(const plexo::iptr<i_d_tree_t>& other) const = 0;
};

// The spatial tree. Leaf indices run below the number of leaf centres, depth first.
struct i_sd_tree_t : i_object_t {
    virtual const std::vector<math::vec<float, 3>>& get_leaf_centers() const = 0;
    virtual const std::vector<math::box>& get_leaf_boxes() const = 0;
    virtual float get_leaf_sum(std::uint64_t i) const = 0;
    virtual float get_leaf_weight(std::uint64_t i) const = 0;
    virtual float get_leaf_mean(std::uint64_t i) const = 0;
    virtual float get_leaf_sampling_fraction(std::uint64_t i) const = 0;
    virtual boost::shared_ptr<gilext::any_image_t> get_leaf_image(std::uint64_t i) const = 0;
    // The leaf containing `position`.
    virtual plexo::iptr<i_d_tree_t> find_d_tree(const math::vec<float, 3>& position) const = 0;
    virtual plexo::iptr<i_d_tree_t> get_d_tree(std::uint64_t i) const = 0;
};

// The caustic tree: the centres of its leaves.
struct i_c_tree_t : i_object_t {
    virtual const std::vector<math::vec<float, 3>>& get_points() const = 0;
};

} // namespace vorta
