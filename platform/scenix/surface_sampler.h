#pragma once

// Area-uniform point samplers over triangle sets, placed by a world matrix. Internal to
// the library: geometry nodes make them through i_surface_samplable_t.

#include "scenix/node.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace scenix::detail {

struct triangle_source_t {
    plexo::iptr<plexo::i_unknown_t> owner; // keeps the arrays alive
    const std::vector<math::vec3fa>* positions = nullptr;
    const std::vector<math::vec3fa>* normals = nullptr; // may be empty: geometric normals then
    const std::vector<math::vec4f>* uvs = nullptr; // may be null or empty: uv (0, 0) then
    std::vector<std::array<std::uint32_t, 3>> triangles; // indices checked by the maker
};

// Triangles of a mesh's index array (quads split along their 0-2 diagonal); faces with an
// index outside the position array are left out.
std::vector<std::array<std::uint32_t, 3>> mesh_triangles(const std::vector<std::uint32_t>& indices, std::size_t positions, bool quads);

std::shared_ptr<surface_sampler_t> make_triangle_sampler(const matrix_t& world, triangle_source_t source);

} // namespace scenix::detail
