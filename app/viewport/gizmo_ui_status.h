#pragma once

// Dragging a handle of the gizmo: the arrows move the selection along a world axis, the
// rings turn it about one, the cubes scale it about the gizmo's centre. Every step moves
// the selected nodes live; the whole drag becomes one undo step when the state goes.

#include "app/core/commands/command_target.h"
#include "app/viewport/gizmo_state.h"
#include "app/viewport/ui_status.h"

#include "scenix/path_node.h"
#include "scenix/values.h"
#include "scenix/vec.h"

#include <map>
#include <memory>

namespace app {

class gizmo_ui_status_t : public ui_status_t {
public:
    // `point` is the press as an image point, `picked` the handle's surface point there.
    gizmo_ui_status_t(app_manager_t* app, command_target_t& target, std::shared_ptr<gizmo_state_t> gizmo,
                      const scenix::math::vec2f& point, const scenix::math::vec3f& picked);
    static std::shared_ptr<gizmo_ui_status_t> create(app_manager_t* app, command_target_t& target,
                                                     std::shared_ptr<gizmo_state_t> gizmo, const scenix::math::vec2f& point,
                                                     const scenix::math::vec3f& picked);
    // Records the drag as one undo step that puts every moved node back; nothing when no
    // step moved anything.
    ~gizmo_ui_status_t() override;

    // One pointer step with the hovered handle's mode; `factor` scales it (0.1 with Tab).
    virtual void drag(const scenix::math::vec2f& point, const scenix::math::vec2f& delta, float factor);

    // The point of the handle's axis (or, for the cubes, of all three) nearest the
    // pointer's ray; an arrow keeps the previous grab point while the ray runs parallel.
    scenix::math::vec3f grab_point(const scenix::math::vec2f& point) const;

    app_manager_t* app_manager;
    std::shared_ptr<gizmo_state_t> gizmo;
    scenix::math::vec2f press_point;
    scenix::math::vec3f grab{0.f, 0.f, 0.f};
    scenix::math::vec3f picked_point;
    bool changed = false;
    std::map<scenix::path_node_ptr, scenix::map_ptr> old_params;
    std::map<scenix::path_node_ptr, scenix::map_ptr> new_params;

private:
    command_target_t& commands;
};

} // namespace app
