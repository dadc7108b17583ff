#pragma once

// What the material page shows for the selected geometry instances: averages of every
// numeric parameter (each instance counting once, instances that share a map object read
// once and weighted by their number), whether any material textures a parameter, the one
// name they share, and how many are two-sided.

#include "scenix/path_node.h"

#include "plexo/any_map.h"
#include "plexo/ustring.h"

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace app {

// The kinds of value a material page row shows.
enum class material_value_kind_t { scalar, pair, colour };

struct material_row_key_t {
    plexo::ustring name;
    material_value_kind_t kind;
};

// The parameters of one face, in the order the refresh fills them.
const std::vector<material_row_key_t>& material_face_keys();
// The material-level parameters with a value row (index of refraction, displacement).
const std::vector<plexo::ustring>& material_page_keys();

struct material_summary_t {
    std::size_t instances = 0;
    std::size_t two_sided = 0; // instances whose material is two-sided
    std::set<std::string> names; // the distinct material names ("" for none)
    plexo::any_map page_values; // _displacement_, _medium_
    plexo::any_map node_values; // _tessellation_
    plexo::any_map front_values;
    plexo::any_map back_values;
    std::map<plexo::ustring, bool> page_textured;
    std::map<plexo::ustring, bool> front_textured;
    std::map<plexo::ustring, bool> back_textured;

    // 0 none two-sided, 1 all, 2 some (undetermined).
    int two_sided_state() const;
    // The shared name, or "" when the materials are named differently.
    std::string shared_name() const;
};

// A material map that lacks `_two_sided_` or holds something else than a bool there reads
// as one-sided, and a face that is missing or not a map as one without values: materials
// from older files or other programs must not stop the page from showing the rest. A
// parameter that a map lacks counts with the value the renderer takes for it (size 1 by
// 1, roughness 0.5, an index of refraction of 1 without a medium ...); one without such a
// default (normal, emission) adds nothing.
material_summary_t summarize_materials(const scenix::path_node_set_t& instances);

} // namespace app
