// A scene graph held in a property map (a procedural hair's `_surfaces_`, the surfaces it
// grows on) as a value the framework can order, write and read: without it a map holding
// one could be neither interned next to another such map nor saved in a project.

#include "graph_codec.h"

#include "scenix/scenix.h"

#include "plexo/value_reader.h"
#include "plexo/value_type.h"
#include "plexo/value_writer.h"

#include <stdexcept>

namespace scenix::detail {

namespace {

using object_t = plexo::iptr<plexo::i_unknown_t>;

// The graph is written whole, its assets embedded: the copy of the surfaces belongs to
// the value and never refers to the library.
void write_graph(plexo::value_writer_t& w, const object_t& object)
{
    const auto graph = plexo::iptr<i_scenix_t>::query(object, iid_scenix);
    if (!graph)
        throw std::runtime_error("cannot write an object that is not a scene graph");
    std::vector<placed_path_node_t> nodes;
    for (const auto& n : *graph->get_path_nodes())
        nodes.emplace_back(n->get_path(), n);
    const auto bytes = encode_graph(graph->get_params(), graph->get_current_camera_path(), std::move(nodes), {});
    w.put_size(bytes.size());
    w.put_bytes(bytes.data(), bytes.size());
}

object_t read_graph(plexo::value_reader_t& r)
{
    const auto bytes = r.get_span(r.get_count(1));
    auto graph = create_scenix();
    graph->init();
    decode_graph(bytes, *graph, {});
    return object_t::query(graph, plexo::iid_unknown);
}

// Objects have no value of their own: two are the same value only when they are the same
// object.
bool object_less(const object_t& a, const object_t& b)
{
    return std::less<const void*>()(a.get(), b.get());
}

} // namespace

plexo::value_type_t graph_value_type()
{
    return plexo::make_value_type<object_t>("scenix.graph", write_graph, read_graph, object_less);
}

} // namespace scenix::detail
