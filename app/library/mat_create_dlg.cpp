/*
 * Runs the Create Materials dialog: a destination field with a folder chooser, a Create button and
 * Done. OnCreate checks that the folder exists, then pauses the main renderer for the job with
 * renderer_rest_t. It runs create_materials_job over the preset list through run_job, using
 * settings from render_settings, and refreshes the library thumbnails. Per-item failures are
 * reported in one message after the renderer has resumed.
 */
#include "app/library/mat_create_dlg.h"

#include "app/core/application/app_manager.h"
#include "app/core/document/app_keys.h"
#include "app/core/jobs/message_box.h"
#include "app/core/text/display_text.h"
#include "app/core/text/utf8_text.h"
#include "app/library/library.h"
#include "app/ui/button_room.h"
#include "app/ui/fit_dialog.h"
#include "app/ui/folder_chooser.h"
#include "app/ui/progress_job_runner.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <boost/filesystem/operations.hpp>

namespace app {

namespace fs = boost::filesystem;

namespace {

// Lossy decoding lets a path with invalid UTF-8 still appear in the text field instead of failing.
wxString wx_path(const fs::path& path) { return wxString(decode_utf8_lossy(path.native())); }

fs::path path_of(const wxString& text) { return fs::path(text.utf8_string()); }

// Pauses a running renderer for its lifetime; a renderer the user had paused stays so.
class renderer_rest_t {
public:
    // A null renderer counts as paused, so neither the constructor nor the destructor touches it.
    explicit renderer_rest_t(vorta::i_renderer_t* renderer) : renderer(renderer), was_paused(!renderer || renderer->is_paused())
    {
        if (!was_paused)
            renderer->pause();
    }
    ~renderer_rest_t()
    {
        // Resumes only a renderer this object paused, so one the user had paused stays paused.
        if (!was_paused)
            renderer->resume();
    }
    // A copy would resume the same renderer a second time.
    renderer_rest_t(const renderer_rest_t&) = delete;
    renderer_rest_t& operator=(const renderer_rest_t&) = delete;

private:
    vorta::i_renderer_t* renderer;
    bool was_paused;
};

} // namespace

MatCreateDlg::MatCreateDlg(wxWindow* parent, const wxString& title, app_manager_t* app)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxSize(500, -1)), app(app), preset_list(make_material_presets())
{
    // The dialog itself serves as the parent when it was given none.
    run_job = make_cancellable_dialog_runner(parent ? parent : this);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->AddSpacer(5);

    // One row of three cells (label, text field, button); column 1 takes all extra width.
    auto* row = new wxFlexGridSizer(1, 3, 5, 5);
    row->AddGrowableCol(1, 1);
    row->Add(new wxStaticText(this, wxID_ANY, _("Dst Directory")), 0, wxALIGN_CENTER_VERTICAL);
    destination = new wxTextCtrl(this, wxID_ANY, wx_path(app->get_path(path_key::usr_lib) / app->get_path(path_key::mat)),
                                 wxDefaultPosition, wxSize(200, -1));
    row->Add(destination, 1, wxEXPAND);
    auto* choose = new wxButton(this, wxID_ANY, _("..."), wxDefaultPosition, wxSize(30, -1), wxBU_EXACTFIT);
    fit_button(*choose, wxSize(30, -1));
    row->Add(choose, 0);
    sizer->Add(row, 0, wxALL | wxEXPAND, 5);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* create = new wxButton(this, wxID_ANY, _("Create"));
    // Stretch weights 2, 1, 2 centre the two buttons with a smaller gap between them than at the
    // edges.
    buttons->AddStretchSpacer(2);
    buttons->Add(create);
    buttons->AddStretchSpacer(1);
    // wxID_OK lets the dialog's standard handling close it when Done is pressed, without a handler
    // of its own.
    buttons->Add(new wxButton(this, wxID_OK, _("Done")));
    buttons->AddStretchSpacer(2);
    sizer->Add(buttons, 0, wxALL | wxEXPAND, 5);
    sizer->AddSpacer(5);

    SetSizer(sizer);
    SetMinSize(wxSize(500, -1)); // the dialog's width, unless its controls need more
    fit_dialog(*this);
    Layout();

    choose->Bind(wxEVT_BUTTON, &MatCreateDlg::OnChoose, this);
    create->Bind(wxEVT_BUTTON, &MatCreateDlg::OnCreate, this);
}

preset_render_t MatCreateDlg::render_settings() const
{
    preset_render_t render;
    render.device = app->device;
    render.base_folders = app->resource_paths();
    // The resource "images" folder joins the application's base folders for rendering the
    // previews.
    render.base_folders.insert(app->get_path(path_key::res) / "images");
    render.thumbnail_size = {app->preview_width, app->preview_height};
    render.preview_passes = app->preview_passes;
    render.jpeg_quality = app->thumbnail_quality;
    return render;
}

void MatCreateDlg::OnChoose(wxCommandEvent&)
{
    const auto chosen = choose_folder({this, _("Select destination directory"), destination->GetValue()});
    if (chosen)
        destination->SetValue(*chosen);
}

void MatCreateDlg::OnCreate(wxCommandEvent&)
{
    const fs::path folder = path_of(destination->GetValue());
    boost::system::error_code ec;
    // An error while checking counts as a missing folder.
    if (!fs::exists(folder, ec)) {
        message_box(_("Please select a valid destination directory"), _("Warning"), wxOK | wxCENTRE);
        return;
    }
    std::vector<item_failure_t> failures;
    {
        renderer_rest_t rest(app->renderer.get());
        const preset_render_t render = render_settings();
        // The lambda writes failures by reference; failures is read only after run_job has
        // returned.
        run_job(_("Creating materials...").utf8_string(), "",
                [&](job_progress_t& dialog) { failures = create_materials_job(render, preset_list, folder, dialog); });
        // Thumbnails are refreshed whether or not every material was created, so whatever was
        // written appears.
        if (app->library)
            app->library->update_thumbnails();
    }
    if (!failures.empty())
        message_box(display_text(failure_report(_("Some materials could not be created:").utf8_string(), failures)), _("Error"),
                    wxOK | wxICON_ERROR);
}

} // namespace app
