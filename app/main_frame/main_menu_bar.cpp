/*
 * Builds the main menu bar from data. main_menu_table lists each menu's entries, build_menu turns
 * one list into a wxMenu, and append_entry adds each entry according to its kind. The two submenu
 * kinds create menus on the spot. Their pointers are written into the main_menus_t passed down by
 * reference, so the caller can fill "Open Recent" and update the render-mode items later. The
 * render-mode submenu is built by calling build_menu again on render_mode_menu_entries.
 */
#include "app/main_frame/main_menu_bar.h"

#include "app/ui/command_ids.h"

#include <wx/intl.h>
#include <wx/menu.h>

namespace app {

namespace {

using E = menu_entry_t;

// Only its kind matters; append_entry ignores its id and texts.
const E separator_entry{E::separator};

// Stock commands get their label and help from the toolkit when both are empty.
E stock(int id) { return E{E::normal, id, "", ""}; }

// Declared ahead because append_entry calls it for the render-mode submenu, and it in turn calls
// append_entry.
wxMenu* build_menu(const std::vector<menu_entry_t>& entries, main_menus_t& menus);

// An empty text gives an empty string without a catalogue lookup. Stock entries depend on this so
// the toolkit can fill in their label and help.
wxString translated(const char* text) { return *text ? wxGetTranslation(text) : wxString(); }

void append_entry(wxMenu* menu, const menu_entry_t& e, main_menus_t& menus)
{
    switch (e.kind) {
    case E::separator:
        menu->AppendSeparator();
        break;
    // Radio items appended one after another form one group, so exactly one of them is checked.
    case E::radio:
        menu->AppendRadioItem(e.id, translated(e.label), translated(e.help));
        break;
    // Created empty and filled elsewhere. main_menu_table has exactly one entry of this kind, so
    // the pointer is set once.
    case E::recent_files_submenu:
        menus.recent_files = new wxMenu;
        menu->AppendSubMenu(menus.recent_files, translated(e.label), translated(e.help));
        break;
    // The render-mode entries are all radio items, so this recursion goes only one level deep.
    case E::render_mode_submenu:
        menus.render_mode = build_menu(render_mode_menu_entries(), menus);
        menu->AppendSubMenu(menus.render_mode, translated(e.label), translated(e.help));
        break;
    case E::normal:
        menu->Append(e.id, translated(e.label), translated(e.help));
        break;
    }
}

wxMenu* build_menu(const std::vector<menu_entry_t>& entries, main_menus_t& menus)
{
    // Ownership passes to the menu bar or the parent menu it is appended to.
    auto* menu = new wxMenu;
    for (const menu_entry_t& e : entries)
        append_entry(menu, e, menus);
    return menu;
}

} // namespace

// Ctrl-1 to Ctrl-4 select global illumination, albedo, normal and depth, in that order.
std::vector<menu_entry_t> render_mode_menu_entries()
{
    using namespace command_id;
    return {
        {E::radio, render_gi, "&Global Illumination\tCtrl-1", "Set Global Illumination render mode"},
        {E::radio, render_albedo, "&Albedo\tCtrl-2", "Set Albedo render mode"},
        {E::radio, render_normal, "&Normal\tCtrl-3", "Set Normal render mode"},
        {E::radio, render_depth, "&Depth\tCtrl-4", "Set Depth render mode"},
    };
}

// Menus appear in the order of this vector, and entries in the order of each inner list.
std::vector<menu_table_t> main_menu_table()
{
    using namespace command_id;
    return {
        {"&File",
         {
             {E::normal, wxID_NEW, "&New\tCtrl-N", "New Project"},
             {E::normal, wxID_OPEN, "&Open\tCtrl-O", "Open Project"},
             {E::recent_files_submenu, wxID_ANY, "Open Recent", ""},
             {E::normal, wxID_SAVE, "&Save\tCtrl-S", "Save Project"},
             {E::normal, wxID_SAVEAS, "&Save As...", "Save Project As"},
             separator_entry,
             {E::normal, import_model, "&Import Model\tCtrl-I", "Import Model"},
             {E::normal, reimport_model, "&Reimport Model\tCtrl-R", "Reimport Model"},
             separator_entry,
             {E::normal, save_image, "Save Image", "Save the rendered image"},
             separator_entry,
             stock(wxID_EXIT),
         }},
        {"&Edit",
         {
             {E::normal, wxID_UNDO, "&Undo\tCtrl-Z", "Undo"},
             {E::normal, wxID_REDO, "&Redo\tCtrl-Y", "Redo"},
             separator_entry,
             {E::normal, delete_selection, "Delete\tDel", "Delete the selected assets from the scene"},
             separator_entry,
             {E::normal, group, "Group\tCtrl-G", "Arrange selected assets into one group"},
             {E::normal, ungroup, "Ungroup\tCtrl-U", "Explode a group of assets into separate assets"},
             separator_entry,
             {E::normal, hide, "&Hide\tCtrl-H", "Hide"},
             {E::normal, unhide_all, "&Unhide All\tCtrl+Shift-H", "Unhide All"},
         }},
        {"&View",
         {
             {E::render_mode_submenu, wxID_ANY, "Render Mode", ""},
             separator_entry,
             {E::normal, zoom_extents, "&Zoom Extents\tCtrl-E", "Zoom Extents"},
             {E::normal, zoom_extents_selected, "&Zoom Extents Selected\tCtrl+Shift-E", "Zoom Extents Selected"},
         }},
        {"&Tools",
         {
             {E::normal, selection_manager, "&Selection Manager", "Show Selection Manager"},
             {E::normal, outliner, "&Outliner", "Show Outliner"},
             {E::normal, scatter_assets, "Scatter Assets", "Show Scatter Assets Dialog"},
             {E::normal, create_hair_patch, "Create Hair Patch", "Show Create Hair Patch Dialog"},
             separator_entry,
             {E::normal, save_materials, "Save Selected Materials", "Save the selected materials to User Library"},
             {E::normal, save_assets, "Save Selected Assets", "Save the selected assets to the User Library"},
             separator_entry,
             {E::normal, import_materials_from_images, "Import Materials from Images",
              "Add materials from images to the User Library"},
             {E::normal, import_materials_from_ies, "Import Materials from IES",
              "Add materials from IES profiles to the User Library"},
             {E::normal, import_environments, "Import Environments",
              "Add environments from HDRI images to the User Library"},
             {E::normal, import_backgrounds, "Import Backgrounds", "Add backgrounds from images to the User Library"},
             separator_entry,
             {E::normal, render_animation, "Render Animation", "Render an animated sequence"},
         }},
        {"Downloads",
         {
             {E::normal, update_std_lib, "Update Standard Library", "Check for Standard Library updates"},
             {E::normal, download_settings, "Download Settings", "Set where new releases and library packages are looked for"},
         }},
        {"&Help",
         {
             {E::normal, getting_started, "Getting Started", "Show help to get started"},
             {E::normal, online_help, "Online Help", "Show online help"},
             {E::normal, discussion_forum, "Discussion Forum", "Show discussion forum"},
             {E::normal, assistant_settings, "Assistant Settings", "Set the assistant service's address and key"},
             separator_entry,
             stock(wxID_ABOUT),
         }},
    };
}

// None of these five ids appears in main_menu_table.
std::vector<int> key_filter_command_ids()
{
    using namespace command_id;
    return {create_materials, import_materials, make_asset_package, export_scene, render_direct};
}

// Appends one menu per table entry, each under its translated title. The submenu pointers in the
// result are filled while the menus are built.
main_menus_t build_main_menu_bar()
{
    main_menus_t menus;
    menus.bar = new wxMenuBar;
    for (const menu_table_t& menu : main_menu_table())
        menus.bar->Append(build_menu(menu.entries, menus), translated(menu.title));
    return menus;
}

} // namespace app
