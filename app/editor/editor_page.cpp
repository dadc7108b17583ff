/*
 * Implements the page base: construction copies the host's style, the row factories bind each
 * row's reports to the page's virtual handlers, and commands go to the editor host found among the
 * page's ancestors. A gesture step runs through run_step with a page_target_t, which wraps each
 * scene-graph command from the maker in a multi-command carrying the live or final flags and sends
 * it back through the page's execute, record or execute-and-record. edit_node_param builds a
 * node's next local parameter map and drives such a step. The default handlers take no change and
 * do nothing until a page overrides them.
 */
#include "app/editor/editor_page.h"

#include "app/core/application/app_manager.h"
#include "app/core/commands/multi_command.h"
#include "app/editor/bool_param.h"
#include "app/editor/color_param.h"
#include "app/editor/editor_host.h"
#include "app/editor/float_param.h"
#include "app/editor/string_param.h"
#include "app/ui/icon_bitmap.h"

#include "scenix/commands.h"

#include "plexo/any_compare.h"

#include <stdexcept>

#include <functional>

namespace app {

using namespace std::placeholders;

namespace {

// Carries a gesture's commands to the page: scene-graph commands wrapped with the flags
// word of their kind.
class page_target_t final : public gesture_target_t {
public:
    // The target holds the page and the maker by reference, so it must not outlive them;
    // run_gesture_step keeps it on its stack.
    page_target_t(EditorPage& page, const EditorPage::command_maker_t& make, int live_flags, int final_flags)
        : page(page), make(make), live_flags(live_flags), final_flags(final_flags)
    {
    }
    // A live step: executed only, with live_flags, and the answer is whether the host ran it.
    bool execute(const scenix::map_ptr& from, const scenix::map_ptr& to) override
    {
        return page.execute_command(wrap(from, to, live_flags));
    }
    // Recorded only, with final_flags, without being executed here.
    void record(const scenix::map_ptr& from, const scenix::map_ptr& to) override
    {
        page.record_command(wrap(from, to, final_flags));
    }
    // A one-shot step: executed and recorded together, with final_flags.
    bool execute_and_record(const scenix::map_ptr& from, const scenix::map_ptr& to) override
    {
        return page.execute_and_record_command(wrap(from, to, final_flags));
    }

private:
    // Each scene-graph command becomes a one-element multi-command so that the flags word travels
    // with it; make receives the same from and to maps.
    plexo::iptr<command::i_command_t> wrap(const scenix::map_ptr& from, const scenix::map_ptr& to, int flags)
    {
        return create_multi_command(page.get_app(), {make(from, to)}, flags);
    }

    EditorPage& page;
    const EditorPage::command_maker_t& make;
    int live_flags;
    int final_flags;
};

// Assigning under the name replaces a row made earlier under it and drops the map's hold on that
// row; the new row is also returned for the caller.
template <class Row>
std::shared_ptr<Row> keep(param_rows_t& rows, const plexo::ustring& name, std::shared_ptr<Row> row)
{
    rows[name] = row;
    return row;
}

} // namespace

EditorPage::EditorPage(wxWindow* parent, app_manager_t* app)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel"), app(app)
{
    // Double buffering cuts flicker when the page's rows repaint.
    SetDoubleBuffered(true);
    editor_host_t* const owner = find_editor_host(parent);
    // The style is copied once here; a page with no host among its parents derives one from its
    // parent. border and both icon colours come from that copy.
    style = owner ? owner->editor_style() : derive_ui_style(parent);
    border = style.page_border;
    icon_colour = style.icon_colour;
    alt_icon_colour = style.icon_lit_colour;
}

void EditorPage::update_controls()
{
    update_page();
}

// Each default Changed handler answers false, so a page that does not override one takes no change
// and its row's gesture ends.
bool EditorPage::FloatParamChanged(MaterialFace*, const plexo::ustring&, float, bool)
{
    return false;
}

void EditorPage::FloatParamButton(MaterialFace*, const plexo::ustring&) {}

void EditorPage::FloatParamHover(MaterialFace*, const plexo::ustring&, bool) {}

bool EditorPage::Vec2ParamChanged(MaterialFace*, const plexo::ustring&, const vec2f&, bool)
{
    return false;
}

void EditorPage::Vec2ParamButton(MaterialFace*, const plexo::ustring&) {}

bool EditorPage::ColorParamChanged(MaterialFace*, const plexo::ustring&, const colour3&, bool)
{
    return false;
}

void EditorPage::ColorParamButton(MaterialFace*, const plexo::ustring&) {}

void EditorPage::ColorParamHover(MaterialFace*, const plexo::ustring&, bool) {}

bool EditorPage::BoolParamChanged(MaterialFace*, const plexo::ustring&, bool)
{
    return false;
}

bool EditorPage::StringParamChanged(MaterialFace*, const plexo::ustring&, const std::string&)
{
    return false;
}

// The base shows nothing; update_controls only forwards here, so a page overrides this to fill its
// rows.
void EditorPage::update_page() {}

const plexo::iptr<scenix::i_scenix_t>& EditorPage::get_scene() const
{
    // A static empty pointer gives something to return by reference when there is no app, as a
    // temporary could not be.
    static const plexo::iptr<scenix::i_scenix_t> none;
    return app ? app->scene_graph : none;
}

MainFrame* EditorPage::get_main_frame() const
{
    return app ? app->main_frame : nullptr;
}

wxBitmap EditorPage::load_icon(const wxString& name, const wxColour& colour) const
{
    wxBitmap bitmap;
    load_icon_bitmap(this, bitmap, name, wxSize(16, 16), colour);
    return bitmap;
}

editor_host_t* EditorPage::host() const
{
    // host() is const but find_editor_host takes a non-const window, hence the cast; the lookup
    // only reads parents.
    return find_editor_host(const_cast<EditorPage*>(this));
}

bool EditorPage::execute_and_record_command(const plexo::iptr<command::i_command_t>& command)
{
    editor_host_t* const owner = host();
    // Without a host the command is not run and the answer is false, as for a declined command.
    return owner && owner->execute_and_record_command(command);
}

bool EditorPage::execute_command(const plexo::iptr<command::i_command_t>& command)
{
    editor_host_t* const owner = host();
    return owner && owner->execute_command(command);
}

void EditorPage::record_command(const plexo::iptr<command::i_command_t>& command)
{
    // Without a host the record is dropped silently.
    if (editor_host_t* const owner = host())
        owner->record_command(command);
}

bool EditorPage::run_gesture_step(edit_gesture_t& gesture, const scenix::map_ptr& current,
                                  const scenix::map_ptr& next, bool final, const command_maker_t& make,
                                  int live_flags, int final_flags)
{
    // The target exists only for this call and forwards to this page's command methods.
    page_target_t target(*this, make, live_flags, final_flags);
    return run_step(gesture, target, current, next, final);
}

bool EditorPage::edit_node_param(edit_gesture_t& gesture, const scenix::path_node_ptr& node,
                                 const plexo::ustring& name, const boost::any& value, bool final, int live_flags,
                                 int final_flags)
{
    const plexo::iptr<scenix::i_scenix_t> graph = get_scene();
    // A missing graph or node runs nothing and answers false, as a declined step.
    if (!graph || !node)
        return false;
    const scenix::map_ptr current = node->get_local_params();
    // next starts as the same map object as current, so when the value is already in force the
    // step goes from a map to itself.
    scenix::map_ptr next = current;
    // The local map may lack what the node itself holds: writing the value in force again
    // is no change.
    if (!holds_value(node->get_params(), name, value)) {
        // Copies the local entries, or starts empty when the node has no local map, sets the one
        // name, and asks the graph for a new map; current itself is left as it was.
        plexo::any_map values = current ? current->get() : plexo::any_map();
        values[name] = value;
        next = graph->make_params(std::move(values));
    }
    // The lambda captures graph and node by reference, so it is valid only until this function
    // returns.
    const command_maker_t make = [&](const scenix::map_ptr& from, const scenix::map_ptr& to) {
        return scenix::create_node_params_command(graph, scenix::node_params_command_node, node, from, to);
    };
    return run_gesture_step(gesture, current, next, final, make, live_flags, final_flags);
}

bool EditorPage::holds_value(const scenix::map_ptr& map, const plexo::ustring& name, const boost::any& value)
{
    // No map, or no entry under the name, counts as not holding the value, so edit_node_param
    // writes it.
    if (!map)
        return false;
    const auto it = map->get().find(name);
    if (it == map->get().end())
        return false;
    try {
        // Equal means neither orders before the other: 2.0f against 2.0f is false both ways, so
        // true; 2.0f against 3.0f is true one way, so false.
        return !plexo::any_compare(it->second, value) && !plexo::any_compare(value, it->second);
    } catch (const std::runtime_error&) {
        return false; // values that cannot be ordered count as different
    }
}

std::shared_ptr<FloatParam> EditorPage::add_float_param(MaterialFace* face, param_rows_t& rows, wxWindow* parent,
                                                        wxGridBagSizer* grid, int row, const plexo::ustring& name,
                                                        const wxString& label, bool has_button, float slider_min,
                                                        float slider_max, float value_min, float value_max)
{
    // Each report is bound with this page, the face and the name; _1 and _2 take the row's value
    // and final flag, and the hover report takes only _1.
    return keep(rows, name,
                std::make_shared<FloatParam>(parent, style, grid, row, label,
                                             std::bind(&EditorPage::FloatParamChanged, this, face, name, _1, _2),
                                             std::bind(&EditorPage::FloatParamButton, this, face, name),
                                             std::bind(&EditorPage::FloatParamHover, this, face, name, _1), 3,
                                             has_button, slider_min, slider_max, value_min, value_max));
}

std::shared_ptr<ColorParam> EditorPage::add_color_param(MaterialFace* face, param_rows_t& rows, wxWindow* parent,
                                                        wxGridBagSizer* grid, int row, const plexo::ustring& name,
                                                        const wxString& label, bool has_button)
{
    // The 3 goes to ColorParam's columns parameter; the swatch click and popup closing reach
    // ColorParamChanged through the bound on_changed.
    return keep(rows, name,
                std::make_shared<ColorParam>(parent, style, grid, row, label,
                                             std::bind(&EditorPage::ColorParamChanged, this, face, name, _1, _2),
                                             std::bind(&EditorPage::ColorParamButton, this, face, name),
                                             std::bind(&EditorPage::ColorParamHover, this, face, name, _1), 3,
                                             has_button));
}

std::shared_ptr<Vec2Param> EditorPage::add_vec2_param(MaterialFace* face, param_rows_t& rows, wxWindow* parent,
                                                      wxGridBagSizer* grid, int row, const plexo::ustring& name,
                                                      const wxString& label, bool has_button, bool has_toggle,
                                                      bool toggle_on, const wxBitmap& toggle_bitmap,
                                                      const wxBitmap& toggle_pressed_bitmap, const vec2f& min,
                                                      const vec2f& max, const wxBitmap& button_bitmap)
{
    return keep(rows, name,
                std::make_shared<Vec2Param>(parent, style, grid, row, label,
                                            std::bind(&EditorPage::Vec2ParamChanged, this, face, name, _1, _2),
                                            std::bind(&EditorPage::Vec2ParamButton, this, face, name), 3,
                                            has_button, has_toggle, toggle_on, toggle_bitmap, toggle_pressed_bitmap,
                                            min, max, button_bitmap));
}

std::shared_ptr<BoolParam> EditorPage::add_bool_param(MaterialFace* face, param_rows_t& rows, wxWindow* parent,
                                                      wxGridBagSizer* grid, int row, const plexo::ustring& name,
                                                      const wxString& label)
{
    // BoolParam reports only a value, so no final flag is bound; the handler's answer is returned
    // to the row.
    return keep(rows, name,
                std::make_shared<BoolParam>(parent, style, grid, row, label,
                                            std::bind(&EditorPage::BoolParamChanged, this, face, name, _1)));
}

// Same row as above, placed at an index in a plain sizer instead of at a grid row.
std::shared_ptr<BoolParam> EditorPage::add_bool_param(MaterialFace* face, param_rows_t& rows, wxWindow* parent,
                                                      wxSizer* list, int index, const plexo::ustring& name,
                                                      const wxString& label)
{
    return keep(rows, name,
                std::make_shared<BoolParam>(parent, style, list, index, label,
                                            std::bind(&EditorPage::BoolParamChanged, this, face, name, _1)));
}

std::shared_ptr<StringParam> EditorPage::add_string_param(MaterialFace* face, param_rows_t& rows, wxWindow* parent,
                                                          wxGridBagSizer* grid, int row, const plexo::ustring& name,
                                                          const wxString& label)
{
    return keep(rows, name,
                std::make_shared<StringParam>(parent, style, grid, row, label,
                                              std::bind(&EditorPage::StringParamChanged, this, face, name, _1)));
}

// The list form of the string row passes an extra trailing 3 that the grid form does not.
std::shared_ptr<StringParam> EditorPage::add_string_param(MaterialFace* face, param_rows_t& rows, wxWindow* parent,
                                                          wxSizer* list, int index, const plexo::ustring& name,
                                                          const wxString& label)
{
    return keep(rows, name,
                std::make_shared<StringParam>(parent, style, list, index, label,
                                              std::bind(&EditorPage::StringParamChanged, this, face, name, _1), 3));
}

} // namespace app
