/*
 * Serializes scene files through one component that either writes to an output stream or reads
 * from an input stream. Objects travel as their class id followed by whatever the object's save
 * writes. The component also carries an asset manager, which graph code reaches through a private
 * interface. save_graph encodes the graph's parameters, camera and path nodes into one checked
 * record. load_graph resets the graph, decodes one record, and resets again if decoding fails.
 * resolve_references then replaces each unresolved reference whose file the manager can load with
 * the loaded asset's path nodes.
 */
#include "scenix/scenix_serializer.h"

#include "component.h"
#include "graph_codec.h"
#include "graph_io.h"
#include "scenix/asset_params.h"
#include "scenix/object_factory.h"
#include "scenix/params.h"

#include <stdexcept>

namespace scenix {

namespace {

// Answered only by our serializers: the way to their asset manager.
const plexo::guid_t iid_scenix_serializer = plexo::parse_guid("{5C3E1A70-9B24-4D6F-A8E2-31F7C0D40101}");

// serializer_asset_manager queries this interface, and only serializer_t answers it, so any other
// serializer yields a null manager.
struct i_scenix_serializer_t : plexo::i_unknown_t {
    virtual plexo::iptr<i_asset_manager_t> asset_manager() const = 0;
};

// The default-constructed id marks a null object in the stream. write_object refuses it as a real
// class id so that read_object can tell the two apart.
const plexo::guid_t nil_id{};

// The public factories set exactly one of m_out and m_in, which fixes the direction. The memory
// serializer may set both. write and read check their stream before use.
class serializer_t final : public detail::component_t<plexo::i_serializer_t, i_scenix_serializer_t> {
public:
    serializer_t(plexo::iptr<plexo::i_ostream_t> out, plexo::iptr<plexo::i_istream_t> in, plexo::iptr<plexo::i_object_factory_t> factory,
                 int version, plexo::iptr<i_asset_manager_t> manager)
        : m_out(std::move(out)), m_in(std::move(in)), m_factory(std::move(factory)), m_version(version), m_manager(std::move(manager))
    {
    }

    int version() override { return m_version; }

    void write(const void* data, std::size_t size) override
    {
        if (!m_out)
            throw std::runtime_error("serializer: this serializer reads, it cannot write");
        m_out->write(data, size);
    }

    void read(void* data, std::size_t size) override
    {
        if (!m_in)
            throw std::runtime_error("serializer: this serializer writes, it cannot read");
        std::size_t got = 0;
        // A stream read may return fewer bytes than asked, so this loops until the buffer is full.
        // A zero-byte read means the stream ended early.
        while (got < size) {
            const std::size_t n = m_in->read(static_cast<std::uint8_t*>(data) + got, size - got);
            if (n == 0)
                throw std::runtime_error("serializer: unexpected end of stream");
            got += n;
        }
    }

    // The framework's object layout: the class id, then what the object's save writes.
    void write_object(const plexo::iptr<plexo::i_serializable_t>& object) override
    {
        if (!object) {
            write(nil_id.bytes.data(), nil_id.bytes.size());
            return;
        }
        const plexo::guid_t clsid = object->class_id();
        if (clsid == nil_id)
            throw std::runtime_error("serializer: an object's class id must not be the nil id");
        write(clsid.bytes.data(), clsid.bytes.size());
        object->save(*this);
    }

    // Returns null for the nil id. Otherwise it creates the class, lets it load its own data from
    // this serializer, and returns it as its i_unknown_t interface.
    plexo::iptr<plexo::i_unknown_t> read_object() override
    {
        plexo::guid_t clsid;
        read(clsid.bytes.data(), clsid.bytes.size());
        if (clsid == nil_id)
            return {};
        // Without a factory given at construction, the library's own object_factory() creates
        // instances.
        const auto factory = m_factory ? m_factory : object_factory();
        plexo::iptr<plexo::i_serializable_t> object;
        if (!factory->create_instance(clsid, {}, plexo::iid_serializable, object.out()) || !object)
            throw std::runtime_error("serializer: no serializable class " + clsid.str());
        object->load(*this);
        return plexo::iptr<plexo::i_unknown_t>::query(object, plexo::iid_unknown);
    }

    plexo::iptr<i_asset_manager_t> asset_manager() const override { return m_manager; }

private:
    void* find_interface(const plexo::guid_t& iid) override
    {
        if (iid == plexo::iid_serializer)
            return as<plexo::i_serializer_t>();
        if (iid == iid_scenix_serializer)
            return as<i_scenix_serializer_t>();
        return nullptr;
    }

    plexo::iptr<plexo::i_ostream_t> m_out;
    plexo::iptr<plexo::i_istream_t> m_in;
    plexo::iptr<plexo::i_object_factory_t> m_factory;
    int m_version;
    plexo::iptr<i_asset_manager_t> m_manager;
};

// Wraps a newly made serializer as the framework's serializer interface pointer.
template <class T>
plexo::iptr<plexo::i_serializer_t> hold(T* s)
{
    return plexo::iptr<plexo::i_serializer_t>(static_cast<plexo::i_serializer_t*>(s));
}

constexpr int no_version = 0;

// Gives null when the key is absent, so make_path_node's rules apply: a null local map is empty
// and null transform parameters stay null. A value that is not an any_map throws bad_any_cast,
// which resolve catches per entry.
map_ptr optional_map(const i_scenix_t& graph, const any_map& place, const plexo::ustring& key)
{
    const auto it = place.find(key);
    return it == place.end() ? nullptr : graph.make_params(boost::any_cast<const any_map&>(it->second));
}

// The path nodes that take the place of an unresolved reference whose asset loaded.
void resolve(i_scenix_t& graph, const path_node_ptr& head, const loaded_asset_t& loaded, const any_map& reference, path_node_set_t& added)
{
    // The caller removes `head` and everything below it. Each other path node under `top` is
    // therefore re-added unchanged, and its path is marked taken so that no placed node lands on
    // it.
    const path_t& top = head->get_path();
    const auto existing = graph.get_path_nodes()->subtree(top);
    std::set<path_t> taken;
    for (const auto& n : existing)
        if (n != head) {
            taken.insert(n->get_path());
            added.insert(n);
        }
    // The loaded asset's node takes head's path and keeps head's local parameters, transform
    // parameters and local material.
    added.insert(graph.make_path_node(top, loaded.node, head->get_local_params(), head->get_transform_params(), head->get_local_material()));
    const auto places = reference.find(params::_placed_nodes_);
    const auto* list = places == reference.end() ? nullptr : boost::any_cast<std::vector<boost::any>>(&places->second);
    if (!list)
        return;
    const auto source = loaded.graph->get_path_nodes();
    for (const auto& entry : *list) {
        try {
            const auto& place = boost::any_cast<const any_map&>(entry);
            const path_t relative = any_vector_to_path(boost::any_cast<const std::vector<boost::any>&>(place.at(params::_relative_path_)));
            // Each relative path is mapped from the loaded asset to the reference. For example,
            // with the asset at /lib, top at /a/ref and relative [x, y], the node at /lib/x/y is
            // placed at /a/ref/x/y.
            path_t from = loaded.path_node->get_path(), to = top;
            from.insert(from.end(), relative.begin(), relative.end());
            to.insert(to.end(), relative.begin(), relative.end());
            const auto original = source->find(from);
            // An empty relative path would be top itself, which is already made. A missing
            // original or a path that is already taken is skipped.
            if (!original || relative.empty() || taken.count(to))
                continue;
            added.insert(graph.make_path_node(to, original->get_node(), optional_map(graph, place, params::_node_params_),
                                              optional_map(graph, place, params::_transform_params_),
                                              optional_map(graph, place, params::_material_params_)));
        } catch (const boost::bad_any_cast&) {
        } catch (const std::out_of_range&) {
        }
    }
}

} // namespace

// A null stream throws. A null manager means every asset is written whole.
plexo::iptr<plexo::i_serializer_t> create_scenix_serializer(const plexo::iptr<plexo::i_ostream_t>& stream, int version,
                                                            const plexo::iptr<i_asset_manager_t>& manager)
{
    if (!stream)
        throw std::runtime_error("create_scenix_serializer: null stream");
    return hold(new serializer_t(stream, nullptr, nullptr, version, manager));
}

plexo::iptr<plexo::i_serializer_t> create_scenix_serializer(const plexo::iptr<plexo::i_istream_t>& stream,
                                                            const plexo::iptr<plexo::i_object_factory_t>& factory, int version,
                                                            const plexo::iptr<i_asset_manager_t>& manager)
{
    if (!stream)
        throw std::runtime_error("create_scenix_serializer: null stream");
    // The reading serializer; `factory` may be null.
    return hold(new serializer_t(nullptr, stream, factory, version, manager));
}


plexo::iptr<i_asset_manager_t> serializer_asset_manager(plexo::i_serializer_t& serializer)
{
    const auto ours = plexo::iptr<i_scenix_serializer_t>::query(&serializer, iid_scenix_serializer);
    return ours ? ours->asset_manager() : nullptr;
}

namespace detail {

// A serializer with no version and no manager, so assets are written whole and references are not
// resolved on reading.
plexo::iptr<plexo::i_serializer_t> create_memory_serializer(plexo::iptr<plexo::i_ostream_t> out, plexo::iptr<plexo::i_istream_t> in)
{
    return hold(new serializer_t(std::move(out), std::move(in), nullptr, no_version, nullptr));
}

void save_graph(i_scenix_t& graph, plexo::i_serializer_t& out)
{
    encode_options_t options;
    // With the serializer's manager, encode_graph can write library assets as references. A null
    // manager writes them whole.
    options.manager = serializer_asset_manager(out);
    std::vector<placed_path_node_t> nodes;
    for (const auto& n : *graph.get_path_nodes())
        nodes.emplace_back(n->get_path(), n);
    const auto bytes = encode_graph(graph.get_params(), graph.get_current_camera_path(), std::move(nodes), options);
    // write_checked frames the bytes so that read_checked can verify the whole record before
    // decode_graph sees any of it.
    write_checked([&](const void* data, std::size_t size) { out.write(data, size); }, bytes);
}

void load_graph(i_scenix_t& graph, plexo::i_serializer_t& in)
{
    // The graph is emptied first so that decoding starts from no path nodes, empty parameters and
    // no camera.
    graph.init();
    const auto bytes = read_checked([&](void* data, std::size_t size) {
        in.read(data, size);
        // in.read either fills the whole buffer or throws, so the callback can report the full
        // size.
        return size;
    });
    try {
        decode_graph(bytes, graph, {});
    } catch (...) {
        // A failed decode would leave a half-built graph, so the graph is emptied again before the
        // exception is rethrown.
        graph.init();
        throw;
    }
}

void resolve_references(i_scenix_t& graph, const plexo::iptr<i_asset_manager_t>& manager)
{
    // Without a manager, every reference stays unresolved.
    if (!manager)
        return;
    path_node_set_t removed, added;
    for (const auto& n : *graph.get_path_nodes()) {
        const auto unresolved = plexo::iptr<i_unresolved_ref_t>::query(n->get_node(), iid_unresolved_ref);
        // Only unresolved-reference nodes that carry reference parameters are candidates.
        if (!unresolved || !unresolved->get_reference_params())
            continue;
        // A reference inside one that is being replaced goes with it.
        if (std::any_of(removed.begin(), removed.end(), [&](const auto& r) { return is_prefix(r->get_path(), n->get_path()); }))
            continue;
        const any_map& reference = unresolved->get_reference_params()->get();
        const auto it = reference.find(params::_file_path_);
        if (it == reference.end())
            continue;
        const auto file = manager->resolve_reference(text_path(it->second));
        // An empty result means the manager found no file, so the reference stays unresolved and
        // is tried again on the next call.
        if (file.empty())
            continue;
        const auto loaded = manager->load(file);
        if (!loaded || !loaded.graph || !loaded.path_node)
            continue;
        // Replacements are only collected here; the graph itself changes after the loop.
        removed.insert(n);
        resolve(graph, n, loaded, reference, added);
    }
    if (removed.empty())
        return;
    // Removal must come first. The added path nodes reuse head's path and the paths of its kept
    // descendants, and add_path_nodes throws on any path still taken.
    graph.remove_path_nodes(removed);
    graph.add_path_nodes(added);
}

} // namespace detail

} // namespace scenix
