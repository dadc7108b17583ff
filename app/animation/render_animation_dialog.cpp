#include "app/animation/render_animation_dialog.h"

#include "app/core/animation_choices.h"
#include "app/core/message_box.h"
#include "app/core/preset_tables.h"
#include "app/ui/quality_dialog.h"
#include "scenix/params.h"

#include <boost/any.hpp>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/display.h>
#include <wx/gbsizer.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>

namespace app {

namespace {

std::vector<wxString> scene_names(const plexo::any_map& camera)
{
    std::vector<wxString> names;
    const auto it = camera.find(scenix::params::_scenes_);
    if (it == camera.end()) {
        return names;
    }
    for (const plexo::any_map& scene : boost::any_cast<const std::vector<plexo::any_map>&>(it->second)) {
        const auto name = scene.find(scenix::params::_name_);
        const std::string* text = name == scene.end() ? nullptr : boost::any_cast<std::string>(&name->second);
        names.push_back(text ? wxString::FromUTF8(*text) : wxString());
    }
    return names;
}

} // namespace

RenderAnimationDialog::RenderAnimationDialog(wxWindow* parent, const plexo::any_map& document_settings,
                                             std::vector<animation_camera_t> camera_list, const scenix::path_t& current,
                                             animation_dialog_hooks_t dialog_hooks)
    : wxDialog(parent, wxID_ANY, _("Render Animation"), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE, "dialog"),
      document(document_settings), cameras(std::move(camera_list)), current_camera(current), hooks(std::move(dialog_hooks)),
      chosen(read_animation_settings(document)), saved_settings(save_switched_settings(document)),
      resolution_texts(resolution_labels()), quality_texts(quality_labels()), fps_texts(fps_labels())
{
    // Names in ordinal order (upper case before lower case); equal names all stay.
    std::stable_sort(cameras.begin(), cameras.end(),
                     [](const animation_camera_t& a, const animation_camera_t& b) { return a.name.compare(b.name) < 0; });
    build();
}

void RenderAnimationDialog::build()
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxGridBagSizer(0, 0);
    auto add_row = [&](int row, const wxString& label, wxChoice*& choice, const std::vector<wxString>& items) {
        grid->Add(new wxStaticText(this, wxID_ANY, label), wxGBPosition(row, 0), wxDefaultSpan, wxEXPAND | wxALL, 5);
        choice = new wxChoice(this, wxID_ANY);
        for (const wxString& item : items) {
            choice->Append(item);
        }
        grid->Add(choice, wxGBPosition(row, 1), wxDefaultSpan, wxEXPAND | wxALL, 5);
    };
    add_row(0, _("Camera"), camera_choice, {});
    add_row(1, _("Start Scene"), start_choice, {});
    add_row(2, _("End Scene"), end_choice, {});
    add_row(3, _("Resolution"), resolution_choice, resolution_texts);
    add_row(4, _("Quality"), quality_choice, quality_texts);
    add_row(5, _("Frames per Second"), fps_choice, fps_texts);
    grid->AddGrowableCol(1);
    column->Add(grid, 0, wxEXPAND, 0);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    preview_button = new wxButton(this, wxID_ANY, _("Preview"));
    preview_button->SetToolTip(_("Show animation preview"));
    render_button = new wxButton(this, wxID_ANY, _("Render"));
    render_button->SetToolTip(_("Start rendering animation"));
    buttons->AddStretchSpacer(1);
    buttons->Add(preview_button, 0, wxEXPAND, 0);
    buttons->AddStretchSpacer(1);
    buttons->Add(render_button, 0, wxEXPAND, 0);
    buttons->AddStretchSpacer(1);
    buttons->Add(new wxButton(this, wxID_CANCEL, _("Cancel")), 0, wxEXPAND, 0);
    buttons->AddStretchSpacer(1);
    column->Add(buttons, 0, wxEXPAND | wxALL, 5);
    SetSizer(column);
    Fit();
    Layout();

    preview_button->Bind(wxEVT_BUTTON, &RenderAnimationDialog::OnPreviewButton, this);
    render_button->Bind(wxEVT_BUTTON, &RenderAnimationDialog::OnRenderButton, this);
    camera_choice->Bind(wxEVT_CHOICE, &RenderAnimationDialog::OnCameraChoice, this);
    resolution_choice->Bind(wxEVT_CHOICE, &RenderAnimationDialog::OnResolutionChoice, this);
    quality_choice->Bind(wxEVT_CHOICE, &RenderAnimationDialog::OnQualityChoice, this);
    fps_choice->Bind(wxEVT_CHOICE, &RenderAnimationDialog::OnFpsChoice, this);
}

int RenderAnimationDialog::ShowModal()
{
    if (cameras.empty()) {
        message_box(_("No camera is suitable for animation.\nPlease make sure you have at least two scenes in the camera you want to animate"),
                    _("Warning"), wxOK | wxICON_ERROR);
        return wxID_CANCEL;
    }
    for (const animation_camera_t& camera : cameras) {
        camera_choice->Append(camera.name);
    }
    camera_choice->SetSelection(0);
    for (size_t i = 0; i < cameras.size(); ++i) {
        if (cameras[i].path == current_camera) {
            camera_choice->SetSelection(int(i));
            break;
        }
    }
    update_controls();
    if (hooks.pause_renderer) {
        hooks.pause_renderer();
    }
    shown = true;
    return wxDialog::ShowModal();
}

const animation_camera_t* RenderAnimationDialog::camera() const
{
    const int row = camera_choice->GetSelection();
    return row >= 0 && row < int(cameras.size()) ? &cameras[row] : nullptr;
}

void RenderAnimationDialog::show_rows(wxChoice* choice, const std::vector<wxString>& labels, int selected)
{
    for (unsigned row = 0; row < labels.size(); ++row) {
        if (choice->GetString(row) != labels[row]) {
            choice->SetString(row, labels[row]);
        }
    }
    choice->SetSelection(selected);
}

void RenderAnimationDialog::update_controls()
{
    if (const animation_camera_t* selected = camera()) {
        const std::vector<wxString> names = scene_names(selected->params);
        start_choice->Clear();
        end_choice->Clear();
        for (const wxString& name : names) {
            start_choice->Append(name);
            end_choice->Append(name);
        }
        start_choice->SetSelection(0);
        end_choice->SetSelection(int(names.size()) - 1);
    }
    const choice_rows_t resolution = resolution_rows(resolution_texts, chosen.resolution);
    resolution_texts = resolution.labels;
    show_rows(resolution_choice, resolution.labels, resolution.selected);
    const choice_rows_t quality = quality_rows(quality_texts, chosen.quality);
    quality_texts = quality.labels;
    show_rows(quality_choice, quality.labels, quality.selected);
    const choice_rows_t fps = fps_rows(fps_texts, chosen.fps);
    fps_texts = fps.labels;
    show_rows(fps_choice, fps.labels, fps.selected);
}

void RenderAnimationDialog::OnCameraChoice(wxCommandEvent&)
{
    CallAfter([this] { update_controls(); });
}

void RenderAnimationDialog::OnResolutionChoice(wxCommandEvent&)
{
    const resolution_t& row = animation_resolutions.at(resolution_choice->GetSelection());
    chosen.resolution = {row.width, row.height};
    hooks.set_document_params({{"anim resolution", chosen.resolution}});
}

void RenderAnimationDialog::OnFpsChoice(wxCommandEvent&)
{
    chosen.fps = animation_frame_rates.at(fps_choice->GetSelection()).value;
    hooks.set_document_params({{"anim fps", chosen.fps}});
}

void RenderAnimationDialog::OnQualityChoice(wxCommandEvent&)
{
    const int row = quality_choice->GetSelection();
    if (row == int(animation_qualities.size()) - 1) {
        QualityDialog dialog(this, int(chosen.quality));
        dialog.Centre(wxBOTH);
        if (dialog.ShowModal() == wxID_OK) {
            chosen.quality = float(clamp_custom_quality(dialog.get_quality()));
            CallAfter([this] { update_controls(); });
        }
    } else {
        chosen.quality = animation_qualities.at(row).value;
    }
    hooks.set_document_params({{"anim quality", chosen.quality}});
}

void RenderAnimationDialog::OnPreviewButton(wxCommandEvent&)
{
    const animation_camera_t* selected = camera();
    if (!selected) {
        return;
    }
    AnimationPreviewDialog preview(this, _("Preview"), document, selected->params, selected->path, start_choice->GetSelection(),
                                   end_choice->GetSelection(), chosen.resolution, chosen.fps, false, hooks.execute, hooks.clock);
    preview.Centre(wxBOTH);
    const int display = wxDisplay::GetFromWindow(this);
    const wxRect area = wxDisplay(display == wxNOT_FOUND ? 0 : unsigned(display)).GetClientArea();
    preview.Move(preview.GetPosition().x, area.height - preview.GetSize().GetHeight() - 40);
    // The dialog steps aside so the viewport is seen whole.
    const wxPoint place = GetPosition();
    Move(-2000, -2000);
    preview.ShowModal();
    Move(place);
    if (IsIconized()) {
        Iconize(false);
    }
}

void RenderAnimationDialog::OnRenderButton(wxCommandEvent&)
{
    if (start_choice->GetSelection() >= end_choice->GetSelection()) {
        message_box(_("Please make sure the Start Scene is before the End Scene."), _("Warning"), wxOK | wxICON_WARNING | wxCENTRE);
        return;
    }
    // The render itself needs the main window's progress dialog and command hooks.
}

void RenderAnimationDialog::EndModal(int code)
{
    if (shown) {
        if (hooks.pause_renderer) {
            hooks.pause_renderer();
        }
        if (hooks.release_renderer) {
            hooks.release_renderer();
        }
        hooks.execute(document, saved_settings, close_flags);
    }
    wxDialog::EndModal(code);
}

} // namespace app
