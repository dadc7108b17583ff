/*
 * Maps class ids to factories for scenix components and hands out one shared object factory. It
 * also keeps the process-wide count of running imports, so that a shutdown can wait for them.
 * create_instance looks up the class id in a static table, builds a default object (null
 * parameters, empty arrays) and queries it for the requested interface. Import scopes count
 * themselves in and out under one mutex. cleanup_fbx_manager raises a stop flag, waits for the
 * count to reach zero, then clears its flags and wakes any import that was held back.
 */
#include "scenix/object_factory.h"

#include "component.h"
#include "graph_io.h"
#include "import_scope.h"
#include "scenix/asset.h"
#include "scenix/asset_manager.h"
#include "scenix/import_process.h"
#include "scenix/node.h"

#include "plexo/basic_istream.h"
#include "plexo/basic_ostream.h"

#include <boost/make_shared.hpp>

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>

namespace scenix {

// Each class id below keys exactly one entry of makers().
const plexo::guid_t clsid_scenix = plexo::parse_guid("{5C3E1A70-9B24-4D6F-A8E2-31F7C0D40201}");
const plexo::guid_t clsid_asset_manager = plexo::parse_guid("{5C3E1A70-9B24-4D6F-A8E2-31F7C0D40202}");
const plexo::guid_t clsid_scenix_serializer = plexo::parse_guid("{5C3E1A70-9B24-4D6F-A8E2-31F7C0D40203}");
const plexo::guid_t clsid_transform = plexo::parse_guid("{5C3E1A70-9B24-4D6F-A8E2-31F7C0D40204}");
const plexo::guid_t clsid_group = plexo::parse_guid("{5C3E1A70-9B24-4D6F-A8E2-31F7C0D40205}");
const plexo::guid_t clsid_camera = plexo::parse_guid("{5C3E1A70-9B24-4D6F-A8E2-31F7C0D40206}");
const plexo::guid_t clsid_light = plexo::parse_guid("{5C3E1A70-9B24-4D6F-A8E2-31F7C0D40207}");
const plexo::guid_t clsid_material = plexo::parse_guid("{5C3E1A70-9B24-4D6F-A8E2-31F7C0D40208}");
const plexo::guid_t clsid_geometry_instance = plexo::parse_guid("{5C3E1A70-9B24-4D6F-A8E2-31F7C0D40209}");
const plexo::guid_t clsid_mesh = plexo::parse_guid("{5C3E1A70-9B24-4D6F-A8E2-31F7C0D4020A}");
const plexo::guid_t clsid_sphere = plexo::parse_guid("{5C3E1A70-9B24-4D6F-A8E2-31F7C0D4020B}");
const plexo::guid_t clsid_plane = plexo::parse_guid("{5C3E1A70-9B24-4D6F-A8E2-31F7C0D4020C}");
const plexo::guid_t clsid_hair = plexo::parse_guid("{5C3E1A70-9B24-4D6F-A8E2-31F7C0D4020D}");
const plexo::guid_t clsid_procedural_hair = plexo::parse_guid("{5C3E1A70-9B24-4D6F-A8E2-31F7C0D4020E}");
const plexo::guid_t clsid_asset = plexo::parse_guid("{5C3E1A70-9B24-4D6F-A8E2-31F7C0D4020F}");
const plexo::guid_t clsid_asset_group = plexo::parse_guid("{5C3E1A70-9B24-4D6F-A8E2-31F7C0D40210}");
const plexo::guid_t clsid_unresolved_ref = plexo::parse_guid("{5C3E1A70-9B24-4D6F-A8E2-31F7C0D40211}");
const plexo::guid_t clsid_item = plexo::parse_guid("{5C3E1A70-9B24-4D6F-A8E2-31F7C0D40212}");

namespace {

template <class I>
plexo::iptr<plexo::i_unknown_t> unknown(const plexo::iptr<I>& object)
{
    // Querying for iid_unknown gives every maker the same return type, whatever interface its
    // factory returns.
    return plexo::iptr<plexo::i_unknown_t>::query(object, plexo::iid_unknown);
}

plexo::iptr<plexo::i_unknown_t> memory_serializer()
{
    // One stringstream backs both streams, so what the serializer writes through `out` it can read
    // back through `in`; binary mode passes bytes through unchanged.
    const auto buffer = boost::make_shared<std::stringstream>(std::ios::in | std::ios::out | std::ios::binary);
    plexo::iptr<plexo::i_ostream_t> out;
    plexo::iptr<plexo::i_istream_t> in;
    plexo::basic_ostream_t::create({}, buffer, plexo::iid_ostream, out.out());
    plexo::basic_istream_t::create({}, buffer, plexo::iid_istream, in.out());
    return unknown(detail::create_memory_serializer(out, in));
}

using maker_t = std::function<plexo::iptr<plexo::i_unknown_t>()>;

const std::map<plexo::guid_t, maker_t>& makers()
{
    // The table is built once, on first use. Each lambda makes a fresh default object on every
    // call, so created instances are never shared.
    static const std::map<plexo::guid_t, maker_t> table{
        {clsid_scenix, [] { return unknown(create_scenix()); }},
        {clsid_asset_manager, [] { return unknown(create_asset_manager(nullptr, {}, {}, {})); }},
        {clsid_scenix_serializer, memory_serializer},
        {clsid_transform, [] { return unknown(create_transform_node(nullptr, false, false, false)); }},
        {clsid_group, [] { return unknown(create_group_node(nullptr)); }},
        {clsid_camera, [] { return unknown(create_camera_node(nullptr)); }},
        {clsid_light, [] { return unknown(create_light_node(nullptr)); }},
        {clsid_material, [] { return unknown(create_material_node(nullptr)); }},
        {clsid_geometry_instance, [] { return unknown(create_geometry_instance_node(nullptr, nullptr)); }},
        {clsid_mesh, [] { return unknown(create_mesh(nullptr, {}, {}, {}, {}, {}, {})); }},
        {clsid_sphere, [] { return unknown(create_sphere(nullptr)); }},
        {clsid_plane, [] { return unknown(create_plane(nullptr)); }},
        {clsid_hair, [] { return unknown(create_hair(nullptr, {})); }},
        {clsid_procedural_hair, [] { return unknown(create_procedural_hair(nullptr)); }},
        {clsid_asset, [] { return unknown(create_asset_node(nullptr, 0, 0, 0, {}, {}, matrix_t{}, false)); }},
        {clsid_asset_group, [] { return unknown(create_asset_group(nullptr, matrix_t{})); }},
        {clsid_unresolved_ref, [] { return unknown(create_unresolved_ref_node(nullptr)); }},
        {clsid_item, [] { return unknown(create_item_node(nullptr)); }},
    };
    return table;
}

class factory_t final : public detail::component_t<plexo::i_object_factory_t> {
public:
    bool create_instance(const plexo::guid_t& clsid, const plexo::iptr<plexo::i_unknown_t>& outer, const plexo::guid_t& iid,
                         void** out) override
    {
        // The out pointer is cleared before any return, so every false path leaves it empty.
        plexo::clear_out(out);
        if (outer)
            return false; // our classes cannot be aggregated
        const auto it = makers().find(clsid);
        if (it == makers().end())
            return false;
        // A maker that yields null, or an object that does not answer `iid`, makes the call return
        // false.
        const auto object = it->second();
        return object && object->query_interface(iid, out);
    }

private:
    void* find_interface(const plexo::guid_t& iid) override
    {
        // Only iid_object_factory is answered here; any other id gives null.
        return iid == plexo::iid_object_factory ? as<plexo::i_object_factory_t>() : nullptr;
    }
};

// The import machinery: how many imports run, and whether a stop is under way.
struct imports_t {
    // Guards all three flags and the count below; `idle` is waited on both for `running` reaching
    // zero and for `stopping` clearing.
    std::mutex mutex;
    std::condition_variable idle;
    // The number of live import scopes; it rises in the constructor and falls in the destructor.
    int running = 0;
    // True only while cleanup_fbx_manager runs.
    bool stopping = false;
    // Set by init_fbx_manager or by any import scope, and cleared only by cleanup_fbx_manager.
    bool started = false;
};

imports_t& imports()
{
    static imports_t state;
    return state;
}

} // namespace

plexo::iptr<plexo::i_object_factory_t> object_factory()
{
    // One factory for the whole process, made on the first call; the static keeps its reference
    // for the life of the program.
    static const plexo::iptr<plexo::i_object_factory_t> factory(new factory_t);
    return factory;
}

namespace detail {

import_scope_t::import_scope_t()
{
    auto& s = imports();
    std::unique_lock lock(s.mutex);
    // An import asked for while a stop runs waits for it, then starts the machinery again.
    s.idle.wait(lock, [&] { return !s.stopping; });
    // An import marks the machinery started even if init_fbx_manager was never called.
    s.started = true;
    ++s.running;
}

import_scope_t::~import_scope_t()
{
    auto& s = imports();
    std::lock_guard lock(s.mutex);
    // Only the last scope to leave wakes the waiters, which is what a cleanup waiting for zero
    // needs.
    if (--s.running == 0)
        s.idle.notify_all();
}

bool import_scope_t::stopped() const
{
    auto& s = imports();
    std::lock_guard lock(s.mutex);
    // A long import can poll this to quit early while cleanup waits for it.
    return s.stopping;
}

} // namespace detail

bool init_fbx_manager()
{
    std::error_code ec;
    // With the error_code overload a missing or unreadable path yields false instead of throwing;
    // `started` is set whether the program exists or not.
    const bool present = std::filesystem::is_regular_file(importer_program(), ec);
    auto& s = imports();
    std::lock_guard lock(s.mutex);
    s.started = true;
    return present;
}

void cleanup_fbx_manager()
{
    auto& s = imports();
    std::unique_lock lock(s.mutex);
    // With the flag raised, new import scopes block in their constructors, so `running` can only
    // fall while this waits.
    s.stopping = true;
    s.idle.wait(lock, [&] { return s.running == 0; });
    s.stopping = false;
    // Clearing both flags and notifying releases the imports that were held back; each of them
    // sets `started` again.
    s.started = false;
    s.idle.notify_all();
}

bool fbx_manager_running()
{
    auto& s = imports();
    std::lock_guard lock(s.mutex);
    // This reports whether the machinery was started, not whether an import is running now.
    return s.started;
}

} // namespace scenix
