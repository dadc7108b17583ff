#pragma once

// Hair the render core grows itself. The scene-graph node carries only parameters (how
// many hairs to try, their length, thickness, fuzziness and bend, a seed, up to three
// images and `_surfaces_`, a scene graph to grow on); every build grows all curves again
// from them, so equal parameters on equal surfaces give equal hair.
//
// Generation places roots on the surfaces (a surface chosen by area, a point on it, a
// density test against the density image), puts them in Morton order, and grows one
// Catmull-Rom strand from each (shapes/procedural_hair_strands.h). The curves are then
// handed to Embree like those of a hair node.

#include "vorta_ns.h"

#include "images/i_image.h"
#include "shapes/hair_arrays.h"
#include "shapes/hair_base.h"
#include "shapes/procedural_hair_strands.h"

#include "plexo/any_map.h"
#include "scenix/node.h"

#include <functional>
#include <vector>

namespace VORTA_NS {

// The render image of an image parameter map (`_file_path_` and the rest); throws when
// there is none. The hair calls it only inside build, so it may refer to its maker (the
// scene cache) without holding it.
using hair_image_source_t = std::function<plexo::iptr<i_image_t>(const plexo::any_map& image_params)>;

class procedural_hair_t final : public hair_base_t {
public:
    // `node` must answer scenix::iid_procedural_hair; `filter_source` may be empty; without
    // `images` no image is used. Prints "Hair Size: 0" (the arrays start empty).
    static void create(plexo::iptr<i_shape_t>& out, const plexo::iptr<plexo::i_unknown_t>& node,
                       const plexo::iptr<plexo::i_unknown_t>& filter_source, hair_image_source_t images = {});

    // Grows the hair and makes its geometry (none when no strand grew). Running out of
    // memory records error 1 on the device, empties the arrays and leaves an empty geometry.
    void build(i_device_t& device) override;

    // Refills the arrays, the curve type and the memory size from the node's parameters and
    // prints "Procedural Hair Size: " and the byte count.
    void generate();

    curve_arrays_ref_t curve_arrays() const override { return m_arrays.ref(); }
    // The accepted roots of the last generation, in growth (Morton) order.
    const std::vector<hair_root_t>& roots() const noexcept { return m_roots; }

private:
    procedural_hair_t(const plexo::iptr<plexo::i_unknown_t>& node, const plexo::iptr<plexo::i_unknown_t>& filter_source,
                      hair_image_source_t images);
    ~procedural_hair_t() override;

    // The image of the sub-map `key` of the parameters, or null when it cannot be made.
    plexo::iptr<i_image_t> image_of(const plexo::any_map& params, const plexo::ustring& key) const;

    plexo::iptr<scenix::i_procedural_hair_t> m_node;
    hair_image_source_t m_images;
    hair_arrays_t m_arrays;
    std::vector<hair_root_t> m_roots;
};

} // namespace VORTA_NS
