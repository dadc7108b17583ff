#pragma once

// The edits of the material page as commands on the selected geometry instances. A value
// edit through a slider, a colour popup or a typed entry is a gesture: each live step
// replaces the groups' local maps (executed, not recorded), the final step records one
// command from the maps before the gesture to the last ones, so one undo covers the
// whole drag. Two Sided, the name and the reset are one-shot edits (executed and recorded).

#include "app/core/commands/command_target.h"
#include "app/core/commands/material_groups.h"
#include "app/core/materials/material_values.h"

#include <variant>

namespace app {

using material_value_t = std::variant<float, material_vec2, material_vec3>;

// Flags words of the page's commands.
inline constexpr int material_live_flags = 0x21; // renders, resumes
inline constexpr int material_final_flags = 0x1223; // renders, busy cursor, resumes, editor, selection manager

// What a value edit needs to know of the document.
struct material_scope_t {
    app_manager_t* app = nullptr;
    plexo::iptr<scenix::i_scenix_t> graph;
    scenix::path_node_set_t instances;
};

// The state of one value gesture: the groups of its first live step, kept (with their
// nodes) until its final step, whatever happens to the selection meanwhile.
class material_drag_t {
public:
    // One step of an edit of `name` (in the face sub-map `face`, or in the material or node
    // parameters themselves when `face` is empty). Answers what the row's change callback
    // returns: false when the main window declined a live step, which ends the gesture
    // (what earlier steps applied is recorded as one undo step, the declined step not at
    // all; the row sends no final step then).
    bool step(const material_scope_t& scope, const plexo::ustring& face, const plexo::ustring& name,
              const material_value_t& value, bool final, command_target_t& sink);

    bool active() const { return !m_groups.empty(); }
    // Forgets an open gesture without any command (its document is gone).
    void drop() { m_groups.clear(); }
    const material_groups_t& groups() const { return m_groups; }

private:
    bool finish(const material_scope_t& scope, grouping_t grouping, command_target_t& sink);

    material_groups_t m_groups;
};

// The local map of `group` with `value` written for `name` (within `face` when not empty),
// starting from the value in force so that a texture on the parameter survives.
plexo::any_map edited_overrides(const material_group_t& group, const plexo::ustring& face,
                                const plexo::ustring& name, const material_value_t& value);

// One-shot edits; each is null when there is nothing to change.
plexo::iptr<command::i_command_t> bool_edit_command(const material_scope_t& scope, const plexo::ustring& name,
                                                    bool value);
plexo::iptr<command::i_command_t> string_edit_command(const material_scope_t& scope, const plexo::ustring& name,
                                                      const std::string& text);
// Both local maps of every instance emptied: node parameters, then material, per instance.
plexo::iptr<command::i_command_t> reset_materials_command(const material_scope_t& scope);

} // namespace app
