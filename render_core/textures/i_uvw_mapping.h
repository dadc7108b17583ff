#pragma once

#include "vorta_ns.h"

#include "plexo/unknown.h"
#include "textures/texture_queries.h"

namespace VORTA_NS {

// Places texture coordinates given as values (the 2D lookups).
struct i_uvw_mapping_t : plexo::i_unknown_t {
    virtual void map(const uvw_mapping_query_t& query) = 0;
    virtual void map_gradient(const gradient_mapping_query_t& query) = 0;
};

// Places the texture coordinates of a surface hit.
struct i_surface_uvw_mapping_t : plexo::i_unknown_t {
    virtual void map(const surface_mapping_query_t& query) = 0;
};

} // namespace VORTA_NS
