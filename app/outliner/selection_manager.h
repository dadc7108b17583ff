#pragma once

// The selection manager: a tool window listing the scene's layers (read-only, "name (L)")
// and the selections the user saved in the document, hidden until the main window shows
// it. Choosing rows selects the union of their objects; Save, Delete and Merge change the
// saved selections and a double click renames one, each as an undoable command of the main
// window. The main window's after-command hook calls update_controls back.

#include "app/ui/side_window.h"

#include "undo/interfaces.h"

#include "plexo/any_map.h"

#include <wx/clntdata.h>

#include <cstdint>
#include <vector>

class wxButton;
class wxListBox;

namespace app {

// Row client data: where the row's entry is in its list.
class CustomData : public wxClientData {
public:
    explicit CustomData(std::uint64_t index) : index(index) {}
    std::uint64_t index;
};
// A row of the layer list.
class LayerData : public CustomData {
public:
    using CustomData::CustomData;
};
// A row of the saved selections.
class SelectionData : public CustomData {
public:
    using CustomData::CustomData;
};

class SelectionManager : public SideWindow {
public:
    SelectionManager(wxWindow* parent, app_manager_t* application, const wxString& title, const wxPoint& position,
                     const wxSize& size, long style);

    // Refills the list and selects the rows the current selection covers.
    void update_controls();

    void OnSave(wxCommandEvent& event);
    void OnDelete(wxCommandEvent& event);
    void OnMerge(wxCommandEvent& event);
    void OnSelect(wxCommandEvent& event);
    void OnRename(wxCommandEvent& event);

    wxListBox* list = nullptr;
    wxButton* save_button = nullptr;
    wxButton* delete_button = nullptr;
    wxButton* merge_button = nullptr;

private:
    // The saved selections replaced by `after`, as one undoable step.
    void change_selections(const std::vector<plexo::any_map>& after);
    void run_command(const plexo::iptr<command::i_command_t>& command);

    bool updating = false; // the window itself selects rows
};

} // namespace app
