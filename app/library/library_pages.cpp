/*
 * Builds the per-kind library pages on top of LibraryPage. A right press on the grid finds the
 * item under the pointer, asks the page's make_menu for a menu and, if the menu has entries, shows
 * it through show_context_menu. Environment and background pages offer one delete entry for
 * user-library items. The material page also offers assignment through its assign handler.
 * Deleting asks for confirmation first, then removes the file (a material through its deletion
 * plan) and reloads the grid with update_items.
 */
#include "app/library/library_pages.h"

#include "app/core/application/app_manager.h"
#include "app/core/document/app_keys.h"
#include "app/core/jobs/message_box.h"
#include "app/library/image_thumbnail_item.h"
#include "app/library/material_deletion.h"
#include "app/library/thumbnail_ctrl.h"

#include <boost/filesystem/operations.hpp>

#include <iostream>

namespace app {

namespace {

// True only when the user answers OK; Cancel or closing the box keeps the item.
bool confirmed(const wxString& text)
{
    return message_box(text, _("Warning"), wxOK | wxCANCEL | wxICON_WARNING) == wxOK;
}

// Builds a std::filesystem path from the UTF-8 form of the text, for the standard-library file
// calls below.
std::filesystem::path std_path(const wxString& text)
{
    return std::filesystem::path(text.utf8_string());
}

} // namespace

KindLibraryPage::KindLibraryPage(wxWindow* parent, app_manager_t* app, const plexo::ustring& type) : LibraryPage(parent, app, type)
{
    // Bound on the grid rather than the page, so event positions are grid coordinates, which
    // item_at and show_context_menu take.
    get_thumbnail_ctrl()->Bind(wxEVT_RIGHT_DOWN, &KindLibraryPage::OnRightDown, this);
}

void KindLibraryPage::OnRightDown(wxMouseEvent& event)
{
    // Stays -1 unless item_at finds an item; a press on empty grid space returns before the index
    // is used.
    int index = -1;
    ImageThumbnailItem* item = item_at(event.GetPosition(), &index);
    if (!item)
        return;
    const std::unique_ptr<wxMenu> menu = make_menu(item, index);
    // A null menu (standard-library image item, asset page) or one without entries shows nothing.
    if (menu && menu->GetMenuItemCount() > 0)
        show_context_menu(*menu, event.GetPosition());
}

ImageLibraryPage::ImageLibraryPage(wxWindow* parent, app_manager_t* app, const plexo::ustring& type, const wxString& delete_label,
                                   const wxString& confirmation)
    : KindLibraryPage(parent, app, type), delete_label(delete_label), confirmation(confirmation)
{
}

std::unique_ptr<wxMenu> ImageLibraryPage::make_menu(ImageThumbnailItem*, int index)
{
    // Standard-library items get no menu, so a right press on them does nothing.
    if (!is_user_category())
        return nullptr;
    auto menu = std::make_unique<wxMenu>();
    const int id = menu->Append(wxID_ANY, delete_label, wxEmptyString)->GetId();
    // The handler captures the index, not the item, and delete_item looks the item up again when
    // the entry is chosen.
    menu->Bind(wxEVT_MENU, [this, index](wxCommandEvent&) { delete_item(index); }, id);
    return menu;
}

void ImageLibraryPage::delete_item(int index)
{
    // A null or non-image item ends here without asking the user anything.
    const auto* item = dynamic_cast<ImageThumbnailItem*>(get_thumbnail_ctrl()->GetItem(index));
    if (!item || !confirmed(confirmation))
        return;
    // The error_code overload makes a failed removal throw nothing; update_items then shows
    // whatever is really on disk.
    std::error_code ec;
    std::filesystem::remove(std_path(item->file_name()), ec);
    update_items();
}

EnvLibraryPage::EnvLibraryPage(wxWindow* parent, app_manager_t* app)
    : ImageLibraryPage(parent, app, path_key::env, _("Delete Environment"),
                       _("The environment will be deleted permanently. Are you sure?"))
{
}

BkgLibraryPage::BkgLibraryPage(wxWindow* parent, app_manager_t* app)
    : ImageLibraryPage(parent, app, path_key::bkg, _("Delete Background"),
                       _("The background will be deleted permanently. Are you sure?"))
{
}

MatLibraryPage::MatLibraryPage(wxWindow* parent, app_manager_t* app) : KindLibraryPage(parent, app, path_key::mat) {}

std::unique_ptr<wxMenu> MatLibraryPage::make_menu(ImageThumbnailItem* item, int index)
{
    auto menu = std::make_unique<wxMenu>();
    const int assign = menu->Append(wxID_ANY, _("Assign to Selection"), wxEmptyString)->GetId();
    menu->Bind(wxEVT_MENU, [this, item](wxCommandEvent&) {
        // Without an assign handler the entry is still listed but choosing it does nothing.
        if (assign_handler)
            assign_handler(this, item);
    }, assign);
    // Assignment is offered for every material and deletion only for user-library ones, so this
    // menu always has at least one entry.
    if (is_user_category()) {
        const int remove = menu->Append(wxID_ANY, _("Delete Material"), wxEmptyString)->GetId();
        menu->Bind(wxEVT_MENU, [this, index](wxCommandEvent&) { delete_item(index); }, remove);
    }
    return menu;
}

void MatLibraryPage::delete_item(int index)
{
    const auto* item = dynamic_cast<ImageThumbnailItem*>(get_thumbnail_ctrl()->GetItem(index));
    if (!item || !confirmed(_("The material will be deleted permanently. Are you sure?")))
        return;
    const std::filesystem::path file = std_path(item->file_name());
    // The scene graph may be null; the resolver below checks it on each call.
    const auto& graph = app->scene_graph;
    std::set<std::filesystem::path> base_folders;
    for (const auto& folder : app->resource_paths())
        base_folders.insert(folder.string());
    // Relative texture paths go through the scene graph when there is one, otherwise against the
    // first base folder in set order; absolute ones stay as they are. For example, with no graph
    // and base folders {/a, /b}, "wood/c.png" becomes /a/wood/c.png.
    const texture_resolver_t resolve = [&graph, &base_folders](const std::filesystem::path& texture) {
        if (texture.is_absolute())
            return texture;
        if (graph)
            return graph->resolve_resource_path(nullptr, texture);
        return base_folders.empty() ? texture : *base_folders.begin() / texture;
    };
    // Only textures below this folder may be planned for deletion; the plan keeps anything
    // elsewhere.
    const auto user_materials = app->get_path(path_key::usr_lib) / app->get_path(path_key::mat);
    material_deletion_t plan;
    // Reading the material can throw; then nothing at all is removed and the message names the
    // file.
    try {
        plan = plan_material_deletion(file, user_materials.string(), base_folders, resolve,
                                      [](const std::string& line) { std::cout << line << std::endl; });
    } catch (const std::exception& e) {
        std::cout << "Delete Material: cannot read " << file.string() << ": " << e.what() << std::endl;
        message_box(wxString::Format(_("The material file cannot be read, nothing was deleted:\n%s"), item->file_name()), _("Error"),
                    wxOK | wxICON_ERROR);
        return;
    }
    delete_material(file, plan);
    update_items();
}

AstLibraryPage::AstLibraryPage(wxWindow* parent, app_manager_t* app) : KindLibraryPage(parent, app, path_key::ast) {}

} // namespace app
