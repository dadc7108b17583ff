#pragma once

#include "vorta_ns.h"

#include "scenix/vec.h"

#include <cstdint>
#include <span>
#include <vector>

namespace VORTA_NS {

// The index buffer of a subdivision surface's position topology: every corner takes the
// index of the first corner seen at the same position (x, y, z compared as floats, so
// +0 and −0 are one coordinate). A position with a NaN coordinate equals no other and
// keeps its own index. `welded` is refilled to the length of `indices`.
void weld_indices(std::span<const std::uint32_t> indices, std::span<const scenix::math::vec3fa> positions,
                  std::vector<std::uint32_t>& welded);

} // namespace VORTA_NS
