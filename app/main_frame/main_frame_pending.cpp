// Members of the main window whose behaviour is not built yet. Each group moves out to its
// own source file when it is built, and its commands leave pending_command_ids.
//
// Until then a handler does nothing: its menu item and tool are disabled, and the few that
// can still be reached (shortcuts of the key filter, mouse events, the pane's toggle) have
// no effect; mouse and pane events go on to their default handling. Every other member
// throws std::logic_error, so a caller never mistakes it for working.

#include "app/main_frame/main_frame.h"

#include "app/main_frame/main_frame_ids.h"


#include <stdexcept>

namespace app {
namespace {

[[noreturn]] void not_built(const char* member)
{
    throw std::logic_error(std::string("MainFrame::") + member + " is not available in this build");
}

} // namespace

std::vector<int> pending_command_ids()
{
    using namespace command_id;
    return {
        // Library, materials, scatter, hair, animation, downloads.
        save_materials, save_assets, create_materials, import_materials, import_materials_from_images,
        import_materials_from_ies, import_environments, import_backgrounds, scatter_assets, create_hair_patch,
        update_std_lib,
    };
}


// ---- Library, materials, scatter, hair, animation, downloads ----
void MainFrame::position_asset(wxMouseEvent, const boost::filesystem::path&) { not_built("position_asset"); }
void MainFrame::OnSaveAsset(wxCommandEvent&) {}
void MainFrame::OnSaveMaterial(wxCommandEvent&) {}
void MainFrame::OnCreateMaterials(wxCommandEvent&) {}
void MainFrame::OnImportMaterials(wxCommandEvent&) {}
void MainFrame::OnImportMaterialFromImage(wxCommandEvent&) {}
void MainFrame::OnImportMaterialFromIES(wxCommandEvent&) {}
void MainFrame::OnImportEnvironment(wxCommandEvent&) {}
void MainFrame::OnImportBackground(wxCommandEvent&) {}
void MainFrame::OnScatterAssets(wxCommandEvent&) {}
void MainFrame::OnCreateHairPatch(wxCommandEvent&) {}
void MainFrame::OnUpdateStdLib(wxCommandEvent&) {}

} // namespace app
