#pragma once

// The three popup menus of the main window's toolbar: render mode, quality target and
// resolution. The builders fill a menu and bind its entries; the caller pops it up (a
// modal call) and destroys it. Quality and resolution entries take their ids from a pool
// that grows only when a popup needs more entries than any popup before, so repeated
// popups reuse the same ids.

#include "app/core/render/preset_tables.h"

#include "plexo/any_map.h"
#include "plexo/ustring.h"

#include <functional>
#include <set>
#include <vector>

class wxCommandEvent;
class wxMenu;

namespace app {

// The id at cursor (advancing it), or at the pool's end a new toolkit id, added to the pool.
int next_popup_id(std::set<int>& pool, std::set<int>::const_iterator& cursor);

// The renderer type in the document settings ("renderer" map, its type entry), or an
// empty text when there is none or it is not a text.
plexo::ustring renderer_type_of(const plexo::any_map& document_settings);

// The document's "fit viewport" setting; missing or not a bool counts as off.
bool fit_viewport_of(const plexo::any_map& document_settings);

// The render-mode entry ids in popup order with the renderer type each stands for.
struct render_mode_choice_t {
    int id;
    const plexo::ustring* type;
    const char* label;
};
std::vector<render_mode_choice_t> render_mode_choices();

// Four check items, the one of `current_type` ticked (none for studio or direct light);
// every entry is bound to on_choose with its id in the event.
void fill_render_mode_popup(wxMenu& menu, const plexo::ustring& current_type,
                            const std::function<void(wxCommandEvent&)>& on_choose);

// One check item per preset of render_qualities, ticked when its value is `quality`; the
// last entry is "Custom", or "<quality> spp (Custom)" ticked when no preset matched.
// Entry i is bound to on_choose(event, i). Returns the entry ids in order.
std::vector<int> fill_quality_popup(wxMenu& menu, int quality, std::set<int>& id_pool,
                                    const std::function<void(wxCommandEvent&, std::size_t)>& on_choose);

// The same over render_resolutions with "<w> x <h> (Custom)"; entry i is bound to
// on_choose(event, &render_resolutions[i]).
std::vector<int> fill_resolution_popup(wxMenu& menu, int width, int height, std::set<int>& id_pool,
                                       const std::function<void(wxCommandEvent&, const resolution_t*)>& on_choose);

} // namespace app
