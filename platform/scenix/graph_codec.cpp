/*
 * Serialises a scene graph to bytes and back, and frames such bytes as checked records. encoder_t
 * sorts the placed path nodes by path, writes each scene node once into a shared node table with
 * its dependencies before it, and emits one record per path node: either plain, holding a table
 * index, or a reference, holding a file reference plus its placed sub-nodes. decoder_t reads the
 * same layout in the same order, rebuilds table nodes through the library's creators, adds all
 * path nodes to the graph in one call, then sets the graph's parameters and current camera.
 * write_checked and read_checked wrap a body in magic bytes, a 64-bit length and a CRC-32, while
 * confine and text_path keep file paths read from data inside a chosen folder.
 */
#include "graph_codec.h"

#include "scenix/asset.h"
#include "scenix/asset_params.h"
#include "scenix/interning.h"
#include "scenix/node.h"
#include "scenix/params.h"

#include "plexo/value_reader.h"
#include "plexo/value_writer.h"

#include <boost/crc.hpp>

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <stdexcept>

namespace scenix::detail {

namespace {

// decode refuses any body whose leading version differs from this one.
constexpr std::uint32_t body_version = 1;
// Magic bytes that open every checked record; read_checked compares them before anything else.
constexpr std::array<std::uint8_t, 4> record_magic{'S', 'X', 'G', 'R'};
// Largest single allocation step while reading a record body.
constexpr std::size_t read_step = std::size_t(1) << 20;
// One graph record; far above any scene that fits in memory, low enough that a hostile
// length is refused at once.
constexpr std::uint64_t max_record = std::uint64_t(1) << 38;

// The enumerators' values are the kind bytes stored in the node table. Reordering or inserting
// entries changes what existing data decodes to.
enum node_kind : std::uint8_t {
    kind_group = 0,
    kind_transform,
    kind_camera,
    kind_light,
    kind_material,
    kind_item,
    kind_geometry_instance,
    kind_multi_instance,
    kind_mesh,
    kind_sphere,
    kind_plane,
    kind_hair,
    kind_procedural_hair,
    kind_model_asset, // an asset without a matrix of its own (imported models and their items)
    kind_asset_node,
    kind_asset_group,
    kind_unresolved,
    kind_asset_camera, // a camera that came with an asset: its parameters and the asset's node
    kind_count
};

// First byte of each path-node record.
enum record_kind : std::uint8_t { record_plain = 0, record_reference = 1 };

// Every format error surfaces as std::runtime_error carrying this prefix.
[[noreturn]] void fail(const std::string& what) { throw std::runtime_error("invalid scene data: " + what); }

template <class I>
plexo::iptr<I> as(const plexo::iptr<i_node_t>& node, const plexo::guid_t& iid)
{
    return plexo::iptr<I>::query(node, iid);
}

template <class I>
plexo::iptr<i_node_t> node_of(const plexo::iptr<I>& object)
{
    return plexo::iptr<i_node_t>::query(object, iid_node);
}

// A null map reads as the static empty map, so the returned reference stays valid after the call.
const any_map& map_of(const map_ptr& m)
{
    static const any_map empty;
    return m ? m->get() : empty;
}

// ---- writing -------------------------------------------------------------------------

void put_path(plexo::value_writer_t& w, const path_t& path)
{
    // A path is written as its name count followed by each name; get_path reads it back in the
    // same order.
    w.put_size(path.size());
    for (const auto& name : path)
        w.put_string(name.string());
}

template <class V>
void put_floats(plexo::value_writer_t& w, const std::vector<V>& values, int lanes)
{
    // The element count is followed by `lanes` floats per element, each cast to float; get_floats
    // must be called with the same lane count.
    w.put_size(values.size());
    for (const auto& v : values)
        for (int i = 0; i < lanes; ++i)
            w.put(float(v[i]));
}

void put_uints(plexo::value_writer_t& w, const std::vector<std::uint32_t>& values)
{
    w.put_size(values.size());
    for (const auto v : values)
        w.put(v);
}

void put_matrix(plexo::value_writer_t& w, const matrix_t& m)
{
    // Sixteen floats, column by column, with no count; get_matrix reads them back in that order.
    for (const auto& c : m.c)
        for (int i = 0; i < 4; ++i)
            w.put(c[i]);
}

// One instance serves a single encode: the node table, its index and the counter persist across
// all records of that call.
class encoder_t {
public:
    explicit encoder_t(const encode_options_t& options) : m_options(options) {}

    std::vector<std::uint8_t> encode(const map_ptr& params, const path_t& camera, std::vector<placed_path_node_t> nodes)
    {
        // Lexicographic order on paths places every path before its extensions and keeps each
        // subtree contiguous, for example {a} < {a,b} < {a,c} < {b}. The open-reference stack in
        // make_records depends on this.
        std::sort(nodes.begin(), nodes.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        // Records are built first because building them fills the node table and m_count, which
        // are written ahead of the records.
        const auto records = make_records(nodes);

        plexo::value_writer_t w;
        // Body layout: version, graph parameters, camera path, node count, node table bytes,
        // record count, then the records. The table has no per-node lengths, so the decoder must
        // consume each node's fields exactly.
        w.put(body_version);
        put_map(w, params, nullptr);
        put_path(w, camera);
        w.put_size(m_count);
        w.put_bytes(m_table.bytes().data(), m_table.bytes().size());
        w.put_size(records.size());
        for (const auto& r : records)
            w.put_bytes(r.data(), r.size());
        return w.take();
    }

private:
    // A reference whose subtree is still being read: `record` is the slot reserved for it,
    // `places` collects its placed sub-nodes, and `head` is its own path node.
    struct open_reference_t {
        path_t path;
        plexo::iptr<i_asset_t> asset;
        any_map reference;
        std::vector<boost::any> places;
        std::size_t record;
        path_node_ptr head;
    };

    std::vector<std::vector<std::uint8_t>> make_records(const std::vector<placed_path_node_t>& nodes)
    {
        std::vector<std::vector<std::uint8_t>> records;
        std::vector<open_reference_t> open;
        // A resolved asset's record can only be written once all its places are known, so it is
        // filled into its reserved slot here.
        auto close = [&](open_reference_t& r) {
            if (!r.asset)
                return; // an unresolved reference's places are in its parameters already
            r.reference[params::_placed_nodes_] = std::move(r.places);
            records[r.record] = reference_record(r.path, r.reference, r.head);
        };
        for (const auto& [path, node] : nodes) {
            // Because of the sort, once a path leaves a reference's subtree no later path returns
            // to it. For example, with {a} open, {a,b} keeps it open and {c} closes it.
            while (!open.empty() && !is_prefix(open.back().path, path)) {
                close(open.back());
                open.pop_back();
            }
            // Only the innermost open reference is consulted. A path node that is exactly the
            // asset's own node at that relative path becomes a place; anything else falls through
            // to its own record.
            if (!open.empty() && open.back().asset && is_place_of(open.back(), path, node)) {
                open.back().places.push_back(place_of(open.back().path, path, node));
                continue;
            }
            open_reference_t r;
            // A reference can open inside another one; it is pushed on top of the stack.
            if (reference_of(node, r)) {
                r.path = path;
                r.head = node;
                r.record = records.size();
                // Resolved assets get an empty placeholder until close; unresolved references are
                // written at once, since close does nothing for them.
                records.push_back(r.asset ? std::vector<std::uint8_t>{} : reference_record(path, r.reference, node));
                open.push_back(std::move(r));
                continue;
            }
            records.push_back(plain_record(path, node));
        }
        // References still open at the end are closed innermost first.
        while (!open.empty()) {
            close(open.back());
            open.pop_back();
        }
        return records;
    }

    // A path node written as a reference: an unresolved one, or a library asset when
    // references are wanted.
    bool reference_of(const path_node_ptr& pn, open_reference_t& r) const
    {
        const auto& node = pn->get_node();
        // An unresolved reference is written with its stored reference parameters, even when no
        // manager is set.
        if (const auto unresolved = as<i_unresolved_ref_t>(node, iid_unresolved_ref)) {
            r.reference = map_of(unresolved->get_reference_params());
            return true;
        }
        // Without a manager, library assets are written in full as plain records.
        if (!m_options.manager)
            return false;
        const auto asset = as<i_asset_t>(node, iid_asset);
        // Asset groups are never written as references.
        if (!asset || plexo::iptr<i_asset_t>::query(node, iid_asset_group))
            return false;
        const auto& params = map_of(asset->get_asset_params());
        const auto it = params.find(params::_file_path_);
        if (it == params.end())
            return false;
        const auto file = text_path(it->second);
        if (file.empty())
            return false;
        // An empty result from the manager means no reference can be made, and the asset is
        // written in full instead.
        const auto reference = m_options.manager->make_reference(file);
        if (reference.empty())
            return false;
        r.asset = asset;
        // The reference map keeps only the made reference and, if present, the name. The path
        // node's local maps are still written with the record.
        r.reference = {{params::_file_path_, reference.generic_string()}};
        if (const auto name = params.find(params::_name_); name != params.end())
            r.reference[params::_name_] = name->second;
        return true;
    }

    static bool is_place_of(const open_reference_t& r, const path_t& path, const path_node_ptr& pn)
    {
        // Strips the reference's own path; the loop at 540 already ensured it is a prefix of
        // `path`.
        const path_t relative(path.begin() + std::ptrdiff_t(r.path.size()), path.end());
        const auto& nodes = r.asset->get_nodes();
        const auto it = nodes.find(relative);
        // Compares node identity, not content: an equal but distinct node does not count as a
        // place.
        return it != nodes.end() && it->second == pn->get_node();
    }

    static boost::any place_of(const path_t& top, const path_t& path, const path_node_ptr& pn)
    {
        // Each place holds its relative path, local params and local material; transform
        // parameters are added only when the path node has them.
        any_map place{{params::_relative_path_, path_to_any_vector(path_t(path.begin() + std::ptrdiff_t(top.size()), path.end()))},
                      {params::_node_params_, map_of(pn->get_local_params())},
                      {params::_material_params_, map_of(pn->get_local_material())}};
        if (const auto t = pn->get_transform_params())
            place[params::_transform_params_] = t->get();
        return place;
    }

    // Layout: kind byte, path, reference map, then the three local maps.
    std::vector<std::uint8_t> reference_record(const path_t& path, const any_map& reference, const path_node_ptr& pn)
    {
        plexo::value_writer_t w;
        w.put(std::uint8_t(record_reference));
        put_path(w, path);
        w.put_map(reference);
        put_local_maps(w, pn);
        return w.take();
    }

    std::vector<std::uint8_t> plain_record(const path_t& path, const path_node_ptr& pn)
    {
        // The node and everything it uses enter the table before this record refers to its index.
        const std::uint32_t index = add_node(pn->get_node());
        plexo::value_writer_t w;
        w.put(std::uint8_t(record_plain));
        put_path(w, path);
        w.put(index);
        put_local_maps(w, pn);
        return w.take();
    }

    void put_local_maps(plexo::value_writer_t& w, const path_node_ptr& pn)
    {
        // Order is local params, optional transform map, local material; read_record reads them in
        // the same order. The transform map gets no owner for the filter.
        put_map(w, pn->get_local_params(), pn->get_node());
        put_optional_map(w, pn->get_transform_params(), nullptr);
        put_map(w, pn->get_local_material(), pn->get_node());
    }

    void put_map(plexo::value_writer_t& w, const map_ptr& m, const plexo::iptr<i_node_t>& owner)
    {
        // Without a filter the stored map is written directly.
        if (!m_options.filter) {
            w.put_map(map_of(m));
            return;
        }
        // The filter works on a copy, so the path node's own maps are never altered; `owner` tells
        // it which node the map belongs to.
        any_map copy = map_of(m);
        m_options.filter(copy, owner);
        w.put_map(copy);
    }

    void put_optional_map(plexo::value_writer_t& w, const map_ptr& m, const plexo::iptr<i_node_t>& owner)
    {
        // A presence flag precedes the map; get_optional_map reads the flag first.
        w.put(bool(m));
        if (m)
            put_map(w, m, owner);
    }

    // The node's index in the table, writing it (and what it uses, first) when new.
    std::uint32_t add_node(const plexo::iptr<i_node_t>& node)
    {
        // A null node is written as the no_node sentinel.
        if (!node)
            return no_node;
        // Keyed by address, so a node shared by several path nodes or assets is written once and
        // every later use reuses its index.
        if (const auto it = m_index.find(node.get()); it != m_index.end())
            return it->second;
        // Nodes never change once made, so a node cannot hold itself; a component from
        // outside might, and would otherwise recurse without end.
        if (!m_writing.insert(node.get()).second)
            fail("a node that holds itself");
        // The node's bytes go into a separate writer because nested add_node calls append
        // dependencies to m_table first. For example, an instance of a new mesh gives the mesh
        // index 0 and the instance index 1.
        plexo::value_writer_t w;
        write_node(w, node);
        m_writing.erase(node.get());
        // The index is assigned only after the dependencies are written, so it matches this node's
        // position in m_table and the decoder's node_at sees only earlier nodes.
        const std::uint32_t index = m_count++;
        m_index.emplace(node.get(), index);
        // Holding the node keeps its address from being reused by another node while it is a key
        // in m_index.
        m_order.push_back(node);
        m_table.put_bytes(w.bytes().data(), w.bytes().size());
        return index;
    }

    std::uint32_t add_node(const plexo::iptr<i_geometry_t>& geometry)
    {
        if (!geometry)
            return no_node;
        const auto node = node_of(geometry);
        // A geometry has to expose the node interface to be stored in the table.
        if (!node)
            fail("a geometry that is no node");
        return add_node(node);
    }

    void write_node(plexo::value_writer_t& w, const plexo::iptr<i_node_t>& node)
    {
        // Kinds are tried from the most to the least specific.
        if (as<i_unresolved_ref_t>(node, iid_unresolved_ref)) {
            w.put(std::uint8_t(kind_unresolved));
            put_map(w, node->get_params(), node);
            return;
        }
        // Assets are checked before transforms; write_asset then decides among asset group, asset
        // node and model asset.
        if (const auto asset = as<i_asset_t>(node, iid_asset)) {
            write_asset(w, node, asset);
            return;
        }
        if (const auto t = as<i_transform_t>(node, iid_transform)) {
            w.put(std::uint8_t(kind_transform));
            put_map(w, node->get_params(), node);
            w.put(t->is_geometry_group());
            w.put(t->is_camera_holder());
            w.put(t->is_light_holder());
            return;
        }
        if (as<i_camera_t>(node, iid_camera)) {
            // A camera with no asset behind it is written plain. Otherwise the asset enters the
            // table first and its index follows the parameters.
            const auto asset = asset_of(node);
            if (!asset)
                return put_plain(w, kind_camera, node);
            const std::uint32_t asset_index = add_node(node_of(asset));
            w.put(std::uint8_t(kind_asset_camera));
            put_map(w, node->get_params(), node);
            w.put(asset_index);
            return;
        }
        if (as<i_light_t>(node, iid_light))
            return put_plain(w, kind_light, node);
        if (as<i_material_t>(node, iid_material))
            return put_plain(w, kind_material, node);
        if (const auto multi = as<i_multi_geometry_instance_t>(node, iid_multi_geometry_instance)) {
            std::vector<std::uint32_t> geometries;
            for (const auto& g : multi->get_geometries())
                geometries.push_back(add_node(g));
            w.put(std::uint8_t(kind_multi_instance));
            put_map(w, node->get_params(), node);
            put_uints(w, geometries);
            // The count of default materials comes first; the decoder refuses a count larger than
            // the number of geometries.
            w.put_size(multi->get_default_materials().size());
            for (const auto& m : multi->get_default_materials())
                put_optional_map(w, m, node);
            return;
        }
        // Geometry kinds are handled in write_geometry, and an unrecognised one fails the whole
        // encode.
        if (as<i_geometry_t>(node, iid_geometry)) {
            write_geometry(w, node);
            return;
        }
        if (const auto instance = as<i_geometry_instance_t>(node, iid_geometry_instance)) {
            const std::uint32_t geometry = add_node(instance->get_geometry());
            const auto asset = asset_of(node);
            // No asset is written as no_node, which the decoder reads as optional.
            const std::uint32_t asset_index = asset ? add_node(node_of(asset)) : no_node;
            w.put(std::uint8_t(kind_geometry_instance));
            put_map(w, node->get_params(), node);
            w.put(geometry);
            put_optional_map(w, instance->get_default_material(), node);
            w.put(asset_index);
            return;
        }
        // Image nodes are stored as items holding only their parameters.
        if (as<i_node_t>(node, iid_image))
            return put_plain(w, kind_item, node);
        // Any node matching none of the kinds above keeps only its parameters, as a group.
        put_plain(w, kind_group, node);
    }

    static plexo::iptr<i_asset_t> asset_of(const plexo::iptr<i_node_t>& node)
    {
        const auto asset_node = as<i_asset_node_t>(node, iid_asset_node);
        return asset_node ? asset_node->get_asset() : nullptr;
    }

    void put_plain(plexo::value_writer_t& w, node_kind kind, const plexo::iptr<i_node_t>& node)
    {
        w.put(std::uint8_t(kind));
        put_map(w, node->get_params(), node);
    }

    // Every node and item of the asset is added to the table before the asset's own kind byte, so
    // their indices are lower than the asset's.
    void write_asset(plexo::value_writer_t& w, const plexo::iptr<i_node_t>& node, const plexo::iptr<i_asset_t>& asset)
    {
        std::vector<std::pair<path_t, std::uint32_t>> nodes;
        for (const auto& [path, n] : asset->get_nodes())
            nodes.emplace_back(path, add_node(n));
        std::vector<std::pair<plexo::ustring, std::uint32_t>> items;
        for (const auto& [name, n] : asset->get_items())
            items.emplace_back(name, add_node(n));
        const auto transform = as<i_transform_t>(node, iid_transform);
        const bool group = bool(plexo::iptr<i_asset_t>::query(node, iid_asset_group));
        // Precedence is asset group, then asset with a transform (asset node), then model asset.
        w.put(std::uint8_t(group ? kind_asset_group : transform ? kind_asset_node : kind_model_asset));
        put_map(w, node->get_params(), node);
        // The model flag is stored separately from the kind.
        w.put(bool(plexo::iptr<i_asset_t>::query(node, iid_model_asset)));
        // The three flags and the matrix follow only when the node is a transform.
        if (transform) {
            w.put(transform->is_geometry_group());
            w.put(transform->is_camera_holder());
            w.put(transform->is_light_holder());
            put_matrix(w, transform->get_matrix());
        }
        w.put_size(nodes.size());
        for (const auto& [path, index] : nodes) {
            put_path(w, path);
            w.put(index);
        }
        w.put_size(items.size());
        for (const auto& [name, index] : items) {
            w.put_string(name.string());
            w.put(index);
        }
    }

    void write_geometry(plexo::value_writer_t& w, const plexo::iptr<i_node_t>& node)
    {
        // Mesh layout: positions and normals with 3 lanes, indices, attribute sets and colour sets
        // each with 4 lanes behind their counts, then face ids.
        if (const auto mesh = as<i_mesh_t>(node, iid_mesh)) {
            w.put(std::uint8_t(kind_mesh));
            put_map(w, node->get_params(), node);
            put_floats(w, mesh->get_positions(), 3);
            put_floats(w, mesh->get_normals(), 3);
            put_uints(w, mesh->get_indices());
            w.put_size(mesh->get_attribute_sets().size());
            for (const auto& set : mesh->get_attribute_sets())
                put_floats(w, set, 4);
            w.put_size(mesh->get_color_sets().size());
            for (const auto& set : mesh->get_color_sets())
                put_floats(w, set, 4);
            put_uints(w, mesh->get_face_ids());
            return;
        }
        if (as<i_sphere_t>(node, iid_sphere))
            return put_plain(w, kind_sphere, node);
        if (as<i_plane_t>(node, iid_plane))
            return put_plain(w, kind_plane, node);
        // Hair layout: vertices and tangents with 4 lanes, normals and their derivatives with 3,
        // curve uvs with 2, then indices and curve ids.
        if (const auto hair = as<i_hair_t>(node, iid_hair)) {
            w.put(std::uint8_t(kind_hair));
            put_map(w, node->get_params(), node);
            put_floats(w, hair->get_vertices(), 4);
            put_floats(w, hair->get_tangents(), 4);
            put_floats(w, hair->get_normals(), 3);
            put_floats(w, hair->get_normal_derivatives(), 3);
            put_floats(w, hair->get_curve_uvs(), 2);
            put_uints(w, hair->get_indices());
            put_uints(w, hair->get_curve_ids());
            return;
        }
        if (as<i_procedural_hair_t>(node, iid_procedural_hair))
            return put_plain(w, kind_procedural_hair, node);
        fail("a geometry of an unknown kind");
    }

    // Written wherever a node reference is absent; node_at accepts it only where the reference is
    // optional.
    static constexpr std::uint32_t no_node = 0xFFFFFFFFu;

    // Held by reference, so the options must outlive the encoder.
    const encode_options_t& m_options;
    std::map<const i_node_t*, std::uint32_t> m_index;
    // Nodes whose bytes are being written right now; meeting one again means a cycle.
    std::set<const i_node_t*> m_writing;
    std::vector<plexo::iptr<i_node_t>> m_order; // keeps every written node alive while its address is a key
    plexo::value_writer_t m_table;
    std::uint32_t m_count = 0;
};

// ---- reading -------------------------------------------------------------------------

path_t get_path(plexo::value_reader_t& r)
{
    const std::size_t n = r.get_count(4);
    path_t path;
    path.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        path.emplace_back(r.get_string());
    return path;
}

template <class V>
std::vector<V> get_floats(plexo::value_reader_t& r, int lanes)
{
    // Each element is filled lane by lane, in the order put_floats wrote them.
    const std::size_t n = r.get_count(std::size_t(lanes) * 4);
    std::vector<V> values(n);
    for (auto& v : values)
        for (int i = 0; i < lanes; ++i)
            v[i] = r.get<float>();
    return values;
}

std::vector<std::uint32_t> get_uints(plexo::value_reader_t& r)
{
    const std::size_t n = r.get_count(4);
    std::vector<std::uint32_t> values(n);
    for (auto& v : values)
        v = r.get<std::uint32_t>();
    return values;
}

matrix_t get_matrix(plexo::value_reader_t& r)
{
    matrix_t m;
    for (auto& c : m.c)
        for (int i = 0; i < 4; ++i)
            c[i] = r.get<float>();
    return m;
}

// Rewrites every nested file path of `map` into `folder`.
void confine_paths(boost::any& value, const std::filesystem::path& folder, int depth)
{
    // Maps, lists of values and lists of maps are walked; any other value is left untouched.
    if (auto* m = boost::any_cast<any_map>(&value)) {
        for (auto& [key, v] : *m) {
            // Only nested file paths are rewritten; the top-level map's own _file_path_ stays as
            // it is. For example, {_file_path_: "a", child: {_file_path_: "../x.png"}} keeps "a"
            // and gives folder/x.png for the child.
            if (key == params::_file_path_ && depth > 0) {
                const auto file = text_path(v);
                // A value that is not text, or empty text, is left unchanged.
                if (file.empty())
                    continue;
                const std::string confined = confine(folder, file).string();
                // The rewritten path keeps the string type the value had.
                if (boost::any_cast<plexo::ustring>(&v))
                    v = plexo::ustring(confined);
                else
                    v = confined;
                continue;
            }
            confine_paths(v, folder, depth + 1);
        }
    } else if (auto* list = boost::any_cast<std::vector<boost::any>>(&value)) {
        for (auto& v : *list)
            confine_paths(v, folder, depth + 1);
    } else if (auto* maps = boost::any_cast<std::vector<any_map>>(&value)) {
        for (auto& m : *maps) {
            // Each map is wrapped so the map branch above handles it, then moved back into place.
            boost::any wrapped(std::move(m));
            confine_paths(wrapped, folder, depth + 1);
            m = boost::any_cast<any_map>(std::move(wrapped));
        }
    }
}

// Reads one body into a graph: the node table first, then the path-node records. m_nodes holds the
// table in written order.
class decoder_t {
public:
    decoder_t(std::span<const std::uint8_t> bytes, i_scenix_t& graph, const decode_options_t& options)
        : m_r(bytes), m_graph(graph), m_options(options)
    {
    }

    void decode()
    {
        const auto version = m_r.get<std::uint32_t>();
        if (version != body_version)
            fail("format version " + std::to_string(version) + " is not supported");
        map_ptr params = get_map();
        const path_t camera = get_path(m_r);
        // Each table node can refer only to nodes read before it, since node_at checks against
        // what m_nodes holds so far.
        const std::size_t count = m_r.get_count(2);
        m_nodes.reserve(count);
        for (std::size_t i = 0; i < count; ++i)
            m_nodes.push_back(read_node());
        const std::size_t records = m_r.get_count(10);
        path_node_set_t path_nodes;
        for (std::size_t i = 0; i < records; ++i)
            path_nodes.insert(read_record());
        // Bytes left over after the records make the whole body invalid.
        if (m_r.remaining() != 0)
            fail(std::to_string(m_r.remaining()) + " bytes after the content");
        // Everything is read before the graph changes. If the graph refuses the nodes, for example
        // a path already taken, the error becomes a scene-data error and params and camera stay
        // unchanged.
        try {
            m_graph.add_path_nodes(path_nodes);
        } catch (const std::invalid_argument& e) {
            fail(e.what());
        }
        m_graph.set_params(std::move(params));
        m_graph.set_current_camera_path(camera);
    }

private:
    any_map get_any_map()
    {
        // Confinement runs only when a folder is set.
        if (m_options.confine_folder.empty())
            return m_r.get_map();
        boost::any value(m_r.get_map());
        confine_paths(value, m_options.confine_folder, 0);
        return boost::any_cast<any_map>(std::move(value));
    }

    // Every map read is passed through intern_map.
    map_ptr get_map() { return intern_map(get_any_map()); }

    map_ptr get_optional_map() { return m_r.get_bool() ? get_map() : nullptr; }

    plexo::iptr<i_node_t> node_at(std::uint32_t index, bool optional = false) const
    {
        // The sentinel means "no node" only where optional; where a node is required it fails as
        // out of range.
        if (index == 0xFFFFFFFFu && optional)
            return nullptr;
        if (index >= m_nodes.size())
            fail("a node refers to node " + std::to_string(index) + " of " + std::to_string(m_nodes.size()));
        return m_nodes[index];
    }

    plexo::iptr<i_asset_t> asset_at(std::uint32_t index, bool optional) const
    {
        const auto node = node_at(index, optional);
        if (!node)
            return nullptr;
        // The node must expose the asset interface, or decoding fails.
        auto asset = plexo::iptr<i_asset_t>::query(node, iid_asset);
        if (!asset)
            fail("node " + std::to_string(index) + " is no asset");
        return asset;
    }

    plexo::iptr<i_geometry_t> geometry_at(std::uint32_t index, bool optional = false) const
    {
        const auto node = node_at(index, optional);
        if (!node)
            return nullptr;
        auto geometry = plexo::iptr<i_geometry_t>::query(node, iid_geometry);
        if (!geometry)
            fail("node " + std::to_string(index) + " is no geometry");
        return geometry;
    }

    plexo::iptr<i_node_t> read_node()
    {
        // Fields are read in exactly the order write_node wrote them, since the table has no
        // lengths to skip by.
        const auto kind = m_r.get<std::uint8_t>();
        switch (kind) {
        case kind_group: return create_group_node(get_map());
        case kind_camera: return create_camera_node(get_map());
        case kind_light: return create_light_node(get_map());
        case kind_material: return create_material_node(get_map());
        case kind_item: return create_item_node(get_map());
        case kind_unresolved: return create_unresolved_ref_node(get_map());
        case kind_transform: {
            auto params = get_map();
            const bool g = m_r.get_bool(), c = m_r.get_bool(), l = m_r.get_bool();
            return create_transform_node(std::move(params), g, c, l);
        }
        case kind_geometry_instance: {
            auto params = get_map();
            auto geometry = geometry_at(m_r.get<std::uint32_t>());
            auto material = get_optional_map();
            // The asset index may be the sentinel.
            auto asset = asset_at(m_r.get<std::uint32_t>(), true);
            return create_geometry_instance_node(std::move(params), std::move(geometry), std::move(material), std::move(asset));
        }
        case kind_asset_camera: {
            auto params = get_map();
            // An asset camera requires its asset; the sentinel fails here.
            return create_camera_node(std::move(params), asset_at(m_r.get<std::uint32_t>(), false));
        }
        case kind_multi_instance: {
            auto params = get_map();
            std::vector<plexo::iptr<i_geometry_t>> geometries;
            for (const auto index : get_uints(m_r))
                geometries.push_back(geometry_at(index));
            const std::size_t n = m_r.get_count(1);
            // Matches the encoder: there may be fewer default materials than geometries, never
            // more.
            if (n > geometries.size())
                fail("more materials than geometries");
            std::vector<map_ptr> materials;
            for (std::size_t i = 0; i < n; ++i)
                materials.push_back(get_optional_map());
            return create_multi_geometry_instance_node(std::move(params), std::move(geometries), std::move(materials));
        }
        case kind_mesh: {
            auto params = get_map();
            auto positions = get_floats<math::vec3fa>(m_r, 3);
            auto normals = get_floats<math::vec3fa>(m_r, 3);
            auto indices = get_uints(m_r);
            std::vector<std::vector<math::vec4f>> attributes(m_r.get_count(4));
            for (auto& set : attributes)
                set = get_floats<math::vec4f>(m_r, 4);
            std::vector<std::vector<math::vec4f>> colours(m_r.get_count(4));
            for (auto& set : colours)
                set = get_floats<math::vec4f>(m_r, 4);
            auto face_ids = get_uints(m_r);
            return node_of(create_mesh(std::move(params), std::move(positions), std::move(normals), std::move(indices), std::move(attributes),
                                       std::move(colours), std::move(face_ids)));
        }
        case kind_sphere: return node_of(create_sphere(get_map()));
        case kind_plane: return node_of(create_plane(get_map()));
        case kind_procedural_hair: return node_of(create_procedural_hair(get_map()));
        case kind_hair: {
            auto params = get_map();
            curve_arrays_t curves;
            curves.vertices = get_floats<math::vec4f>(m_r, 4);
            curves.tangents = get_floats<math::vec4f>(m_r, 4);
            curves.normals = get_floats<math::vec3fa>(m_r, 3);
            curves.normal_derivatives = get_floats<math::vec3fa>(m_r, 3);
            curves.curve_uvs = get_floats<math::vec2f>(m_r, 2);
            curves.indices = get_uints(m_r);
            curves.curve_ids = get_uints(m_r);
            return node_of(create_hair(std::move(params), std::move(curves)));
        }
        case kind_model_asset:
        case kind_asset_node:
        case kind_asset_group: return read_asset(node_kind(kind));
        // An unknown kind byte fails rather than guessing the length of the node.
        default: fail("unknown node kind " + std::to_string(kind));
        }
    }

    plexo::iptr<i_node_t> read_asset(node_kind kind)
    {
        any_map params = get_any_map();
        // When asset_file is set, it replaces any stored file path, after confinement has already
        // run on the map.
        if (!m_options.asset_file.empty())
            params[params::_file_path_] = plexo::ustring(m_options.asset_file.string());
        map_ptr params_object = intern_map(std::move(params));
        const bool model = m_r.get_bool();
        bool g = false, c = false, l = false;
        matrix_t matrix;
        // A model asset carries no flags or matrix; it keeps the default-constructed matrix.
        if (kind != kind_model_asset) {
            g = m_r.get_bool();
            c = m_r.get_bool();
            l = m_r.get_bool();
            matrix = get_matrix(m_r);
        }
        std::map<path_t, plexo::iptr<i_node_t>> nodes;
        for (std::size_t i = 0, n = m_r.get_count(8); i < n; ++i) {
            path_t path = get_path(m_r);
            nodes[std::move(path)] = node_at(m_r.get<std::uint32_t>());
        }
        std::map<plexo::ustring, plexo::iptr<i_node_t>> items;
        for (std::size_t i = 0, n = m_r.get_count(8); i < n; ++i) {
            plexo::ustring name(m_r.get_string());
            items[std::move(name)] = node_at(m_r.get<std::uint32_t>());
        }
        if (kind == kind_asset_group) {
            // A group read with nodes or items is rejected.
            if (!nodes.empty() || !items.empty())
                fail("an asset group with content");
            return create_asset_group(std::move(params_object), matrix);
        }
        if (kind == kind_asset_node)
            return create_asset_node(std::move(params_object), g, c, l, std::move(nodes), std::move(items), matrix, model);
        return node_of(create_asset(std::move(params_object), std::move(nodes), std::move(items), model));
    }

    path_node_ptr read_record()
    {
        const auto kind = m_r.get<std::uint8_t>();
        path_t path = get_path(m_r);
        plexo::iptr<i_node_t> node;
        if (kind == record_plain) {
            node = node_at(m_r.get<std::uint32_t>());
        } else if (kind == record_reference) {
            // A reference record comes back as an unresolved reference node carrying the stored
            // reference map.
            node = create_unresolved_ref_node(get_map());
        } else {
            fail("unknown path-node record " + std::to_string(kind));
        }
        auto local = get_map();
        auto transform = get_optional_map();
        auto material = get_map();
        // The path node is built through the graph but not added; decode adds the whole set in one
        // call.
        return m_graph.make_path_node(path, node, std::move(local), std::move(transform), std::move(material));
    }

    plexo::value_reader_t m_r;
    i_scenix_t& m_graph;
    const decode_options_t& m_options;
    std::vector<plexo::iptr<i_node_t>> m_nodes;
};

// CRC-32 over the body only, excluding header and trailer.
std::uint32_t crc_of(const std::vector<std::uint8_t>& data)
{
    boost::crc_32_type crc;
    crc.process_bytes(data.data(), data.size());
    return crc.checksum();
}

std::size_t read_fully(const byte_source_t& source, void* data, std::size_t size)
{
    std::size_t got = 0;
    // The source may return fewer bytes than asked for; a return of 0 ends the loop, and the short
    // total tells the caller the stream ended.
    while (got < size) {
        const std::size_t n = source(static_cast<std::uint8_t*>(data) + got, size - got);
        if (n == 0)
            break;
        got += n;
    }
    return got;
}

} // namespace

std::vector<std::uint8_t> encode_graph(const map_ptr& params, const path_t& camera, std::vector<placed_path_node_t> nodes,
                                       const encode_options_t& options)
{
    // A fresh encoder per call, so the node table and indices always start empty.
    return encoder_t(options).encode(params, camera, std::move(nodes));
}

void decode_graph(std::span<const std::uint8_t> bytes, i_scenix_t& graph, const decode_options_t& options)
{
    decoder_t(bytes, graph, options).decode();
}

void write_checked(const byte_sink_t& sink, const std::vector<std::uint8_t>& bytes)
{
    // Layout: 4 magic bytes, the body length as 64 bits, the body, then its 4-byte CRC.
    plexo::value_writer_t header;
    header.put_bytes(record_magic.data(), record_magic.size());
    header.put(std::uint64_t(bytes.size()));
    plexo::value_writer_t trailer;
    trailer.put(crc_of(bytes));
    sink(header.bytes().data(), header.bytes().size());
    sink(bytes.data(), bytes.size());
    sink(trailer.bytes().data(), trailer.bytes().size());
}

std::vector<std::uint8_t> read_checked(const byte_source_t& source)
{
    // 12 bytes: the 4-byte magic followed by the 8-byte length.
    std::array<std::uint8_t, 12> header;
    if (read_fully(source, header.data(), header.size()) != header.size())
        fail("the stream ends inside a record header");
    if (!std::equal(record_magic.begin(), record_magic.end(), header.begin()))
        fail("not a scene record");
    plexo::value_reader_t h(std::span<const std::uint8_t>(header).subspan(record_magic.size()));
    const auto length = h.get<std::uint64_t>();
    if (length > max_record)
        fail("a record of " + std::to_string(length) + " bytes");
    // Read in bounded steps: a hostile length costs no more than the bytes really there.
    std::vector<std::uint8_t> data;
    while (data.size() < length) {
        // Memory grows only as bytes arrive. For example, a length of 3 MiB on a stream holding
        // 100 bytes allocates one 1 MiB step, reads short and fails.
        const std::size_t step = std::size_t(std::min<std::uint64_t>(read_step, length - data.size()));
        const std::size_t at = data.size();
        data.resize(at + step);
        if (read_fully(source, data.data() + at, step) != step)
            fail("the stream ends inside a record");
    }
    std::array<std::uint8_t, 4> trailer;
    if (read_fully(source, trailer.data(), trailer.size()) != trailer.size())
        fail("the stream ends before a record's checksum");
    plexo::value_reader_t t{std::span<const std::uint8_t>(trailer)};
    // A mismatch rejects the record before any decoding takes place.
    if (t.get<std::uint32_t>() != crc_of(data))
        fail("a record's checksum does not match: the data is damaged");
    return data;
}

// Absolute, rooted or climbing paths keep only their file name, placed inside `folder`; others are
// normalised under it. For example, "../../data/x.png" gives folder/x.png, "sub/../z.png" gives
// folder/z.png, and "a/b.png" gives folder/a/b.png.
std::filesystem::path confine(const std::filesystem::path& folder, const std::filesystem::path& file)
{
    const auto normal = file.lexically_normal();
    // A path climbs when its normalised form still starts with "..".
    const bool climbs = !normal.empty() && *normal.begin() == "..";
    // has_root_path also catches paths that have a root but are not absolute.
    if (file.is_absolute() || file.has_root_path() || climbs) {
        const auto name = file.filename();
        // A name that is no file name ("..", ".") stays the folder itself: nothing to read.
        if (name.empty() || name == "." || name == "..")
            return folder.lexically_normal();
        return (folder / name).lexically_normal();
    }
    return (folder / normal).lexically_normal();
}

std::filesystem::path text_path(const boost::any& value)
{
    // Both string types are converted to a path as UTF-8 bytes. Any other type gives an empty
    // path, which callers treat as having no file.
    if (const auto* u = boost::any_cast<plexo::ustring>(&value))
        return std::filesystem::path(std::u8string(u->string().begin(), u->string().end()));
    if (const auto* s = boost::any_cast<std::string>(&value))
        return std::filesystem::path(std::u8string(s->begin(), s->end()));
    return {};
}

} // namespace scenix::detail
