/*
 * Lets the material tests build scenes and watch the commands they produce. scene_t gives each
 * sphere its own transform under the root, and material() supplies the principled maps those
 * spheres take. A test passes scene.scope(...) and a sink_t to an edit, then inspects sink.log and
 * the resulting maps through front_of and front_value. sink_t forwards to a real undo manager, so
 * tests can call sink.manager->undo() directly.
 */
#pragma once

// Shared by the material edit tests: spheres with principled materials in a scene graph,
// and a command sink that runs commands through a real undo manager, keeps their flags and
// children, and can decline live steps as the long-render question does.

#include "app/core/commands/command_hub.h"
#include "app/core/commands/i_command.h"
#include "app/core/commands/material_edit.h"

#include "scenix/factory.h"
#include "scenix/params.h"
#include "scenix/scenix.h"

#include "undo/command_manager.h"
#include "undo/interfaces.h"

#include "plexo/any_compare.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mattest {

namespace sp = scenix::params;
using scenix::math::vec2f;
using scenix::math::vec3f;

inline int flags_of(const plexo::iptr<command::i_command_t>& c) { return app::command_flags_of(c); }

// Gives 0 for a command that does not answer the multi-command query.
inline std::size_t children_of(const plexo::iptr<command::i_command_t>& c)
{
    const auto multi = plexo::iptr<command::i_multi_command_t>::query(c, command::iid_multi_command);
    return multi ? multi->get_commands().size() : 0;
}

struct sink_t : app::command_target_t {
    sink_t() { EXPECT_TRUE(command::create_command_manager({}, command::iid_command_manager, manager.out())); }

    // One sink call: its kind, the command's flags and child count, and the command itself.
    struct entry_t {
        std::string kind; // "execute", "record", "execute_and_record"
        int flags;
        std::size_t children;
        plexo::iptr<command::i_command_t> command;
    };

    // Logged before the decline check, so a refused call still appears in log and in
    // count("execute").
    bool execute_command(const plexo::iptr<command::i_command_t>& c) override
    {
        log.push_back({"execute", flags_of(c), children_of(c), c});
        if (decline)
            return false;
        manager->execute(c, {});
        return true;
    }
    // Never declined, so the record that ends a gesture after a refused live step still reaches
    // the manager.
    void record_command(const plexo::iptr<command::i_command_t>& c) override
    {
        log.push_back({"record", flags_of(c), children_of(c), c});
        manager->record(c, {});
    }
    // Unlike the fog test's target, this hands the command to the manager in a single
    // execute_and_record call.
    bool execute_and_record_command(const plexo::iptr<command::i_command_t>& c) override
    {
        log.push_back({"execute_and_record", flags_of(c), children_of(c), c});
        if (decline)
            return false;
        manager->execute_and_record(c, {});
        return true;
    }
    std::size_t count(const std::string& kind) const
    {
        std::size_t n = 0;
        // The comparison adds 1 for each entry of that kind.
        for (const entry_t& e : log)
            n += e.kind == kind;
        return n;
    }

    plexo::iptr<command::i_command_manager_t> manager;
    std::vector<entry_t> log;
    // Applies to execute and execute_and_record only.
    bool decline = false;
};

// A material with a front face of the given entries (and `_name_`, `_two_sided_`).
inline plexo::any_map material(const plexo::any_map& front, const std::string& name = "Mat", bool two_sided = false,
                               const plexo::any_map& back = {})
{
    // The back face defaults to an empty map; the type is always principled.
    return {{sp::_type_, sp::_principled_},
            {sp::_name_, name},
            {sp::_two_sided_, two_sided},
            {sp::_front_, front},
            {sp::_back_, back}};
}

struct scene_t {
    scene_t()
    {
        graph = scenix::create_scenix();
        graph->init();
    }
    // A sphere instance of its own under the root, named "Ball<n>".
    scenix::path_node_ptr add_sphere(const plexo::any_map& material_params, const plexo::any_map& params = {})
    {
        // _radius_ is set to 1 over whatever params holds.
        plexo::any_map p = params;
        p[sp::_radius_] = 1.0f;
        // made is increased before use, so the first sphere's transform is named "Ball1".
        const auto holder = scenix::create_transform_path_node(
            graph, graph->get_root_path(), {{sp::_name_, "Ball" + std::to_string(++made)}}, {}, 1, 0, 0);
        // The transform goes into the graph before the sphere is created under its path.
        graph->add_path_nodes({holder});
        const auto sphere = scenix::create_sphere_path_node(graph, holder->get_path(), p, material_params);
        graph->add_path_nodes({sphere});
        return sphere;
    }
    // A scope over the given instances in this graph, with its first member null.
    app::material_scope_t scope(const scenix::path_node_set_t& instances) const { return {nullptr, graph, instances}; }

    plexo::iptr<scenix::i_scenix_t> graph;
    int made = 0;
};

// Throws if the material has no _front_ entry or it is not a map.
inline plexo::any_map front_of(const scenix::path_node_ptr& node)
{
    return boost::any_cast<plexo::any_map>(node->get_material()->get().at(sp::_front_));
}

template <class T>
T front_value(const scenix::path_node_ptr& node, const plexo::ustring& key)
{
    return boost::any_cast<T>(front_of(node).at(key));
}

} // namespace mattest
