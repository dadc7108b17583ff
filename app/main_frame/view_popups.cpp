/*
 * Builds the toolbar's popup menus and reads the two document settings they depend on. Quality and
 * resolution share fill_preset_popup, which draws ids from a pool through next_popup_id and starts
 * each popup at the pool's first id, so the same positions get the same ids. The render-mode popup
 * uses fixed command ids instead. Handlers are bound on the menu itself and capture what they need
 * by value, because the builders' locals are gone by the time an entry is chosen.
 */
#include "app/main_frame/view_popups.h"

#include "app/core/document/app_keys.h"
#include "app/core/document/param_access.h"
#include "app/ui/command_ids.h"

#include "render_api/params.h"
#include "scenix/params.h"

#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/utils.h>

namespace app {

namespace {

// Fills a preset popup: one check item per preset but the last, then the custom entry,
// which names the current value and is ticked when no preset matched.
template <class Preset, class Matches, class Bind>
std::vector<int> fill_preset_popup(wxMenu& menu, const std::vector<Preset>& presets, std::set<int>& pool,
                                   Matches matches, const wxString& custom_value_label,
                                   const wxString& (*label_of)(const Preset&), Bind bind)
{
    std::vector<int> ids;
    // Each popup gets a fresh cursor at the pool's start. With a pool of three ids and four
    // entries, the first three reuse them and the fourth gets a new id.
    std::set<int>::const_iterator cursor = pool.begin();
    bool any_ticked = false;
    // Writing i + 1 < size avoids unsigned underflow when presets is empty; the last preset is
    // kept back for the custom entry.
    for (std::size_t i = 0; i + 1 < presets.size(); ++i) {
        const int id = next_popup_id(pool, cursor);
        menu.AppendCheckItem(id, label_of(presets[i]));
        if (matches(presets[i])) {
            menu.Check(id, true);
            any_ticked = true;
        }
        ids.push_back(id);
    }
    if (!presets.empty()) {
        const int id = next_popup_id(pool, cursor);
        // When a preset matched, the last entry keeps its own translated label and stays unticked;
        // otherwise it names the current value and is ticked.
        menu.AppendCheckItem(id, any_ticked ? wxGetTranslation(presets.back().label) : custom_value_label);
        menu.Check(id, !any_ticked);
        ids.push_back(id);
    }
    // Binding runs after all entries exist and passes the position, so index i of the returned ids
    // is preset i.
    for (std::size_t i = 0; i < ids.size(); ++i)
        bind(ids[i], i);
    return ids;
}

const wxString& translated_label(const preset_t& p) { return wxGetTranslation(p.label); }
const wxString& plain_label(const resolution_t& r) { return r.label; }

} // namespace

int next_popup_id(std::set<int>& pool, std::set<int>::const_iterator& cursor)
{
    if (cursor != pool.end())
        return *cursor++;
    // The allocator only counts up, so the new id is the pool's largest and the cursor
    // stays at the end.
    const int id = wxNewId();
    pool.insert(pool.end(), id);
    cursor = pool.end();
    return id;
}

plexo::ustring renderer_type_of(const plexo::any_map& document_settings)
{
    // Looked into in place: the renderer's map is not copied for one entry.
    const auto renderer = document_settings.find(document_key::renderer);
    if (renderer == document_settings.end())
        return {};
    // A pointer any_cast yields null instead of throwing when the entry is not a map, and the type
    // then stays empty.
    const auto* map = boost::any_cast<plexo::any_map>(&renderer->second);
    plexo::ustring type;
    if (map)
        try_get_param(*map, scenix::params::_type_, type);
    return type;
}

bool fit_viewport_of(const plexo::any_map& document_settings)
{
    bool on = false;
    try_get_param(document_settings, document_key::fit_viewport, on);
    return on;
}

std::vector<render_mode_choice_t> render_mode_choices()
{
    using namespace command_id;
    return {
        {render_gi, &vorta::params::_gi_renderer_, "Global Illumination\tCtrl-1"},
        {render_albedo, &vorta::params::_albedo_renderer_, "Albedo\tCtrl-2"},
        {render_normal, &vorta::params::_normal_renderer_, "Normal\tCtrl-3"},
        {render_depth, &vorta::params::_depth_renderer_, "Depth\tCtrl-4"},
    };
}

void fill_render_mode_popup(wxMenu& menu, const plexo::ustring& current_type,
                            const std::function<void(wxCommandEvent&)>& on_choose)
{
    for (const render_mode_choice_t& mode : render_mode_choices()) {
        menu.AppendCheckItem(mode.id, wxGetTranslation(mode.label));
        menu.Check(mode.id, current_type == *mode.type);
        if (on_choose)
            menu.Bind(wxEVT_MENU, on_choose, mode.id);
    }
}

std::vector<int> fill_quality_popup(wxMenu& menu, int quality, std::set<int>& id_pool,
                                    const std::function<void(wxCommandEvent&, std::size_t)>& on_choose)
{
    // This label is built even when a preset matches, and then goes unused.
    const wxString custom = wxString::Format("%d spp", quality) + " " + _("(Custom)");
    return fill_preset_popup(
        menu, render_qualities, id_pool, [&](const preset_t& p) { return p.value == float(quality); }, custom,
        &translated_label, [&](int id, std::size_t i) {
            if (on_choose)
                menu.Bind(wxEVT_MENU, [on_choose, i](wxCommandEvent& e) { on_choose(e, i); }, id);
        });
}

std::vector<int> fill_resolution_popup(wxMenu& menu, int width, int height, std::set<int>& id_pool,
                                       const std::function<void(wxCommandEvent&, const resolution_t*)>& on_choose)
{
    const wxString custom = wxString::Format("%d x %d", width, height) + " " + _("(Custom)");
    return fill_preset_popup(
        menu, render_resolutions, id_pool,
        [&](const resolution_t& r) { return r.width == width && r.height == height; }, custom, &plain_label,
        [&](int id, std::size_t i) {
            if (on_choose) {
                // The entry points into render_resolutions at position i, in the same order the
                // menu was filled.
                const resolution_t* entry = &render_resolutions[i];
                menu.Bind(wxEVT_MENU, [on_choose, entry](wxCommandEvent& e) { on_choose(e, entry); }, id);
            }
        });
}

} // namespace app
