/*
 * Helpers for the editor tests. flags_of reads the application flags of a command, giving -1 when
 * the command has none. test_host_t implements editor_host_t: it logs each command's flags, stops
 * after logging when decline is set, and otherwise runs or records the command through its own
 * undo manager. test_document_t builds a scene graph with a transform holding a perspective
 * camera, plus a sphere, and points the manager's current sensor at that transform. test_page_t
 * ties two parameter rows to edits of those two nodes, so tests can drive gestures and inspect the
 * commands they produce.
 */
#pragma once

// Shared by the editor tests: a stand-in for the main window (an editor host that runs
// commands through a real undo manager, counts them and can decline them as the
// long-render question does) and a small document with the default camera and a sphere.

#include "app/core/application/app_manager.h"
#include "app/core/commands/i_command.h"
#include "app/core/document/app_keys.h"
#include "app/editor/color_param.h"
#include "app/editor/editor_host.h"
#include "app/editor/editor_page.h"
#include "app/editor/float_param.h"
#include "support/wx_test.h"

#include "scenix/commands.h"
#include "scenix/factory.h"
#include "scenix/params.h"
#include "scenix/path.h"
#include "scenix/scenix.h"
#include "undo/command_manager.h"

#include "plexo/any_compare.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/gbsizer.h>

#include <memory>
#include <vector>

namespace edtest {

namespace sp = scenix::params;

inline int flags_of(const plexo::iptr<command::i_command_t>& command)
{
    // Queries the application command interface by its id; a command that lacks it yields -1,
    // which no real flag set uses.
    auto flags = plexo::iptr<app::i_command_t>::query(command, app::iid_command);
    return flags ? flags->get_flags() : -1;
}

class test_host_t : public wxFrame, public app::editor_host_t {
public:
    test_host_t() : wxFrame(nullptr, wxID_ANY, "host", wxPoint(40, 40), wxSize(480, 320))
    {
        // A real command manager, so undo in a test actually reverts the scene.
        EXPECT_TRUE(command::create_command_manager({}, command::iid_command_manager, manager.out()));
        // Derived from this frame; editor_style returns it, and tests compare tab icon colours
        // against it.
        style = app::derive_ui_style(this);
    }

    bool execute_command(const plexo::iptr<command::i_command_t>& command) override
    {
        // Logged before the decline check, so a declined command still shows in executed_flags.
        executed_flags.push_back(flags_of(command));
        if (decline)
            return false;
        // Runs without recording, so undo_steps stays as it was.
        manager->execute(command, {});
        return true;
    }
    void record_command(const plexo::iptr<command::i_command_t>& command) override
    {
        recorded_flags.push_back(flags_of(command));
        // Recording never declines and counts one undo step.
        manager->record(command, {});
        ++undo_steps;
    }
    bool execute_and_record_command(const plexo::iptr<command::i_command_t>& command) override
    {
        executed_flags.push_back(flags_of(command));
        // Both logs get the flags even when declined, so a declined step appears in recorded_flags
        // while undo_steps is unchanged.
        recorded_flags.push_back(flags_of(command));
        if (decline)
            return false;
        manager->execute_and_record(command, {});
        ++undo_steps;
        return true;
    }
    const app::ui_style_t& editor_style() const override { return style; }

    void undo()
    {
        manager->undo();
        // Keeps undo_steps in step with the steps undone through this host.
        --undo_steps;
    }

    plexo::iptr<command::i_command_manager_t> manager;
    app::ui_style_t style;
    std::vector<int> executed_flags;
    std::vector<int> recorded_flags;
    // Steps recorded through this host minus steps undone through it.
    int undo_steps = 0;
    // When true, execute calls return false and change nothing, as a No to the long-render
    // question would.
    bool decline = false;
};

// The default camera "Perspective" (field of view 30) and a sphere with a principled
// material, as the current document of an application controller.
struct test_document_t {
    // The manager is built with nullptr; the graph below becomes its scene.
    test_document_t() : manager(nullptr)
    {
        graph = scenix::create_scenix();
        graph->init();
        // The camera hangs under this transform, and the transform's path becomes the current
        // sensor.
        const auto holder = scenix::create_transform_path_node(graph, graph->get_root_path(),
                                                               {{sp::_name_, std::string("Perspective Transform")}},
                                                               {}, 0, 1, 0);
        camera = scenix::create_camera_path_node(
            graph, holder->get_path(),
            {{sp::_name_, std::string("Perspective")}, {sp::_type_, sp::_perspective_}, {sp::_fov_, 30.0f}}, {});
        // Sphere of radius 1 with a principled material whose front base colour is 0.8 grey; both
        // update_page and ColorParamChanged read this _front_ map.
        sphere = scenix::create_sphere_path_node(
            graph, graph->get_root_path(), {{sp::_radius_, 1.0f}},
            {{sp::_type_, sp::_principled_},
             {sp::_front_, plexo::any_map{{sp::_basecolor_, scenix::math::vec3f(0.8f, 0.8f, 0.8f)}}}});
        // Nodes are made first and then added in one call, with the holder before its camera
        // child.
        graph->add_path_nodes({holder, camera, sphere});
        manager.scene_graph = graph;
        // The sensor is stored as the holder's path in any-vector form, not as the camera's path.
        manager.document_settings[app::document_key::current_sensor] = scenix::path_to_any_vector(holder->get_path());
    }

    float fov() const { return scenix::get(camera->get_params(), sp::_fov_, 0.0f, -1.0f); }

    app::app_manager_t manager;
    plexo::iptr<scenix::i_scenix_t> graph;
    scenix::path_node_ptr camera;
    scenix::path_node_ptr sphere;
};

inline bool same_map(const scenix::map_ptr& a, const scenix::map_ptr& b)
{
    // Two null maps count as equal; a null map and a non-null map do not.
    if (!a || !b)
        return a == b;
    // Equal when neither map is less than the other under any_map_less, so contents are compared
    // rather than pointers.
    return !plexo::any_map_less(a->get(), b->get()) && !plexo::any_map_less(b->get(), a->get());
}

// A page of two rows: the camera's field of view and the sphere's front base colour,
// with the flags of the camera and material pages.
class test_page_t : public app::EditorPage {
public:
    test_page_t(wxWindow* parent, app::app_manager_t* app, scenix::path_node_ptr camera, scenix::path_node_ptr sphere)
        : EditorPage(parent, app), camera(std::move(camera)), sphere(std::move(sphere))
    {
        grid = new wxGridBagSizer();
        SetSizer(grid);
        // Row 0 edits the field of view within 1 to 170; row 1 edits the base colour.
        fov = add_float_param(nullptr, rows, this, grid, 0, sp::_fov_, "Field of View", false, 1, 170, 1, 170);
        colour = add_color_param(nullptr, rows, this, grid, 1, sp::_basecolor_, "Base Color", false);
        grid->AddGrowableCol(1);
        // Fills both rows from the scene once, so they start at the scene's values.
        update_page();
    }

    bool FloatParamChanged(app::MaterialFace* face, const plexo::ustring& name, float value, bool final) override
    {
        faces.push_back(face);
        // Every float row edits the camera, passing the camera page's flags to edit_node_param,
        // which joins the steps of one gesture.
        return edit_node_param(gesture, camera, name, value, final, 0x31, 0x1233);
    }

    bool ColorParamChanged(app::MaterialFace*, const plexo::ustring& name, const app::colour3& value,
                           bool final) override
    {
        // current is the sphere's local material and may be null; in_force is the front map of the
        // material in effect.
        const scenix::map_ptr current = sphere->get_local_material();
        scenix::map_ptr next = current;
        const auto in_force = boost::any_cast<plexo::any_map>(sphere->get_material()->get().at(sp::_front_));
        // When the value already holds, next stays equal to current. Otherwise the local front map
        // is copied and the one key is set: from a null local map, values becomes {_front_: {name:
        // value}}.
        if (!holds_value(get_scene()->make_params(in_force), name, value)) {
            plexo::any_map values = current ? current->get() : plexo::any_map();
            plexo::any_map front;
            if (const auto it = values.find(sp::_front_); it != values.end())
                front = boost::any_cast<plexo::any_map>(it->second);
            front[name] = value;
            values[sp::_front_] = front;
            next = get_scene()->make_params(values);
        }
        // Captured by reference; run_gesture_step calls it with the from and to maps to build the
        // material params command.
        const command_maker_t make = [&](const scenix::map_ptr& from, const scenix::map_ptr& to) {
            return scenix::create_node_params_command(get_scene(), scenix::node_params_command_material, sphere,
                                                      from, to);
        };
        // Colour edits use their own gesture, so a colour drag never merges with a field-of-view
        // drag; they carry the material page's flags.
        return run_gesture_step(colour_gesture, current, next, final, make, 0x21, 0x1223);
    }

    void update_page() override
    {
        // Reads the material in effect, not the local one; at() throws when _front_ or _basecolor_
        // is missing.
        fov->SetValue(scenix::get(camera->get_params(), sp::_fov_, 0.0f, -1.0f));
        const auto front = boost::any_cast<plexo::any_map>(sphere->get_material()->get().at(sp::_front_));
        colour->SetValue(boost::any_cast<app::colour3>(front.at(sp::_basecolor_)));
    }

    scenix::path_node_ptr camera;
    scenix::path_node_ptr sphere;
    wxGridBagSizer* grid;
    app::param_rows_t rows;
    std::shared_ptr<app::FloatParam> fov;
    std::shared_ptr<app::ColorParam> colour;
    app::edit_gesture_t gesture;
    app::edit_gesture_t colour_gesture;
    std::vector<app::MaterialFace*> faces;
};

} // namespace edtest
