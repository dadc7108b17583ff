/*
 * The render settings page has a resolution choice and a quality choice over preset tables, plus
 * tone rows for colour, gain and gamma. Tone edits run as gesture steps: tone_changed builds
 * before and after states, and tone_target_t turns each step into a params command wrapped in a
 * multi command with live or final flags. A choice pick is turned into one before/after change by
 * renderer_choice_change and run as one undoable command; the last table entry opens a dialog for
 * a custom value. update_page brings every control back in line with the renderer and the document
 * settings, and it is also the fallback whenever a pick runs nothing.
 */
#include "app/editor/render_settings_page.h"

#include "app/core/application/app_manager.h"
#include "app/core/commands/multi_command.h"
#include "app/core/commands/params_command.h"
#include "app/core/document/app_keys.h"
#include "app/core/render/preset_tables.h"
#include "app/core/render/render_settings_edit.h"
#include "app/editor/color_param.h"
#include "app/editor/float_param.h"
#include "app/ui/quality_dialog.h"
#include "app/ui/resolution_dialog.h"

#include "render_api/i_renderer.h"
#include "render_api/params.h"
#include "scenix/params.h"

#include <wx/choice.h>
#include <wx/gbsizer.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/statline.h>

namespace app {

namespace {

namespace sp = scenix::params;
namespace vp = vorta::params;

// Live tone steps only change how the buffer is shown: no lock, no restart.
constexpr int tone_live_flags = 0x20;
// The flags are handed to create_multi_command; each kind of change, final tone, quality and
// resolution, has its own.
constexpr int tone_final_flags = 0x1222;
constexpr int quality_flags = 0x1223;
constexpr int resolution_flags = 0x12B3;

// Tone commands between two settings states, wrapped with the flags of their kind.
class tone_target_t final : public gesture_target_t {
public:
    // Holds the page by reference, so a target must not outlive the page; tone_changed uses it
    // only as a local.
    explicit tone_target_t(EditorPage& page) : page(page) {}
    // A live step is executed and not recorded, so dragging adds no undo entries until the final
    // step.
    bool execute(const scenix::map_ptr& from, const scenix::map_ptr& to) override
    {
        return page.execute_command(wrap(from, to, tone_live_flags));
    }
    void record(const scenix::map_ptr& from, const scenix::map_ptr& to) override
    {
        page.record_command(wrap(from, to, tone_final_flags));
    }
    bool execute_and_record(const scenix::map_ptr& from, const scenix::map_ptr& to) override
    {
        return page.execute_and_record_command(wrap(from, to, tone_final_flags));
    }

private:
    // Wraps a single params command, from the `from` state to the `to` state, in a multi command
    // that carries `flags`.
    plexo::iptr<command::i_command_t> wrap(const scenix::map_ptr& from, const scenix::map_ptr& to, int flags)
    {
        return create_multi_command(page.get_app(), {create_params_command(page.get_app(), from->get(), to->get(), 0)},
                                    flags);
    }

    EditorPage& page;
};

// With no app this gives an empty map, so later lookups simply find nothing.
plexo::any_map document_settings_of(const app_manager_t* app)
{
    return app ? app->document_settings : plexo::any_map();
}

// Entries are appended in table order, so a choice index equals the table index that the handlers
// look up.
template <class Table>
void fill_choice(wxChoice* choice, const Table& table)
{
    for (const auto& entry : table)
        choice->Append(wxGetTranslation(entry.label));
}

} // namespace

RndEditorPage::RndEditorPage(wxWindow* parent, app_manager_t* app) : EditorPage(parent, app)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(sizer);

    resolution_choice = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0);
    fill_choice(resolution_choice, render_resolutions);
    resolution_choice->SetToolTip(_("Resolution"));
    sizer->Add(resolution_choice, 0, wxALL | wxEXPAND, 5);

    quality_choice = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0);
    fill_choice(quality_choice, render_qualities);
    quality_choice->SetToolTip(_("Quality"));
    sizer->Add(quality_choice, 0, wxALL | wxEXPAND, 5);

    // Three columns with column 1 growable, the same layout the parameter rows expect.
    grid = new wxGridBagSizer(0, 0);
    grid->SetCols(3);
    grid->AddGrowableCol(1, 1);
    grid->Add(new wxStaticLine(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL), wxGBPosition(0, 0),
              wxGBSpan(1, 3), wxALL | wxEXPAND, border);
    // The colour row is keyed by the scale name, and update_page fills it from shown_scale; no
    // face is passed since this is not a material.
    add_color_param(nullptr, rows, this, grid, 1, sp::_scale_, _("Color"), false);
    // Slider 0.01..10 and typed values 0.01..100; gamma allows 0.1..3 on the slider and 0.01..10
    // typed.
    add_float_param(nullptr, rows, this, grid, 2, sp::_gain_, _("Gain"), false, 0.01f, 10.0f, 0.01f, 100.0f);
    add_float_param(nullptr, rows, this, grid, 3, sp::_gamma_, _("Gamma"), false, 0.1f, 3.0f, 0.01f, 10.0f);
    sizer->Add(grid, 0, wxEXPAND, 0);
    sizer->AddStretchSpacer(1);

    Fit();
    Layout();
    // The choices are filled and selected before their handlers are bound.
    update_page();
    resolution_choice->Bind(wxEVT_CHOICE, &RndEditorPage::OnResolution, this);
    quality_choice->Bind(wxEVT_CHOICE, &RndEditorPage::OnQuality, this);
}

bool RndEditorPage::FloatParamChanged(MaterialFace*, const plexo::ustring& name, float value, bool final)
{
    return tone_changed(name, value, final);
}

bool RndEditorPage::ColorParamChanged(MaterialFace*, const plexo::ustring& name, const colour3& value, bool final)
{
    return tone_changed(name, value, final);
}

// This page has no bool rows; the call is accepted and changes nothing.
bool RndEditorPage::BoolParamChanged(MaterialFace*, const plexo::ustring&, bool)
{
    return true;
}

// For example, dragging gain from 1 to 2 gives a current state holding 1 and a next state holding
// 2; run_step then executes, records or does both, depending on `final`, through the gesture kept
// for that name.
bool RndEditorPage::tone_changed(const plexo::ustring& name, const boost::any& value, bool final)
{
    // The state before the step holds the value in force, never nothing: undo lays it over
    // the settings and hands it to the renderer.
    const scenix::map_ptr current = tone_state(name, tone_value_in_force(document_settings_of(app), name));
    const scenix::map_ptr next = tone_state(name, value);
    tone_target_t target(*this);
    return run_step(tone_gestures[name], target, current, next, final);
}

// Returns false when renderer_choice_change gives no change, leaving the caller to resync the
// choice; otherwise returns whether the command ran.
bool RndEditorPage::run_choice(const plexo::ustring& key, const boost::any& in_force,
                               const std::optional<boost::any>& chosen, int flags)
{
    const auto change = renderer_choice_change(document_settings_of(app), key, in_force, chosen);
    if (!change)
        return false;
    return execute_and_record_command(
        create_multi_command(app, {create_params_command(app, change->before, change->after, 0)}, flags));
}

void RndEditorPage::OnQuality(wxCommandEvent& event)
{
    // Skipped so that other handlers still see the event.
    event.Skip();
    const int i = quality_choice->GetSelection();
    const auto& renderer = app ? app->renderer : plexo::iptr<vorta::i_renderer_t>();
    // With no renderer or an out-of-range index, the choice is only reset to the value in force.
    if (!renderer || i < 0 || std::size_t(i) >= render_qualities.size()) {
        update_page();
        return;
    }
    const int in_force = renderer->get_quality();
    std::optional<boost::any> chosen;
    // The last entry is the custom one: the dialog starts at the quality in force, and a cancel
    // leaves `chosen` empty.
    if (std::size_t(i) + 1 == render_qualities.size()) {
        QualityDialog dialog(this, in_force);
        dialog.CentreOnParent(wxBOTH);
        if (dialog.ShowModal() == wxID_OK)
            chosen = dialog.get_quality();
    } else {
        chosen = int(render_qualities[i].value);
    }
    // Nothing ran (no change, a cancelled dialog, a declined restart): the choice shows
    // the value in force again.
    if (!run_choice(vp::_quality_, in_force, chosen, quality_flags))
        update_page();
}

void RndEditorPage::OnResolution(wxCommandEvent& event)
{
    event.Skip();
    const int i = resolution_choice->GetSelection();
    const auto& renderer = app ? app->renderer : plexo::iptr<vorta::i_renderer_t>();
    if (!renderer || i < 0 || std::size_t(i) >= render_resolutions.size()) {
        update_page();
        return;
    }
    const scenix::math::vec2i in_force = renderer->get_resolution();
    std::optional<boost::any> chosen;
    // As in OnQuality, the last entry opens a dialog that starts at the resolution in force.
    if (std::size_t(i) + 1 == render_resolutions.size()) {
        ResolutionDialog dialog(this, in_force);
        dialog.CentreOnParent(wxBOTH);
        if (dialog.ShowModal() == wxID_OK)
            chosen = dialog.get_resolution();
    } else {
        chosen = scenix::math::vec2i(render_resolutions[i].width, render_resolutions[i].height);
    }
    if (!run_choice(vp::_resolution_, in_force, chosen, resolution_flags))
        update_page();
}

void RndEditorPage::update_page()
{
    // Freeze and Thaw batch the relabelling and the row updates into one redraw.
    Freeze();
    const auto& renderer = app ? app->renderer : plexo::iptr<vorta::i_renderer_t>();
    if (renderer) {
        const scenix::math::vec2i r = renderer->get_resolution();
        const unsigned custom_resolution = unsigned(render_resolutions.size() - 1);
        int match = -1;
        // Only the first table entry with the same width and height is taken.
        for (std::size_t i = 0; i < render_resolutions.size() && match < 0; ++i)
            if (render_resolutions[i].width == r[0] && render_resolutions[i].height == r[1])
                match = int(i);
        if (match < 0) {
            // With no match, the custom entry shows the actual size, such as "1280 x 720
            // (Custom)", and is selected; once a match is found, it goes back to plain "Custom".
            resolution_choice->SetString(custom_resolution, wxString::Format("%d x %d", r[0], r[1]) + " " + _("(Custom)"));
            resolution_choice->SetSelection(int(custom_resolution));
        } else {
            resolution_choice->SetString(custom_resolution, _("Custom"));
            resolution_choice->SetSelection(match);
        }

        const int q = renderer->get_quality();
        const unsigned custom_quality = unsigned(render_qualities.size() - 1);
        match = -1;
        for (std::size_t j = 0; j < render_qualities.size() && match < 0; ++j)
            if (render_qualities[j].value == float(q))
                match = int(j);
        if (match < 0) {
            quality_choice->SetString(custom_quality, _("Custom") + " " + wxString::Format("(%d spp)", q));
            quality_choice->SetSelection(int(custom_quality));
        } else {
            quality_choice->SetString(custom_quality, _("Custom"));
            quality_choice->SetSelection(match);
        }
    }

    const plexo::any_map settings = document_settings_of(app);
    if (const auto it = settings.find(document_key::renderer);
        it != settings.end() && boost::any_cast<plexo::any_map>(&it->second)) {
        const plexo::any_map renderer_map = renderer_settings(settings);
        for (const auto& [name, row] : rows) {
            // The static casts rely on the constructor having made gain and gamma float rows and
            // scale a colour row.
            if (name == sp::_gain_)
                std::static_pointer_cast<FloatParam>(row)->SetValue(shown_gain(renderer_map));
            else if (name == sp::_gamma_)
                std::static_pointer_cast<FloatParam>(row)->SetValue(shown_gamma(renderer_map));
            else if (name == sp::_scale_)
                std::static_pointer_cast<ColorParam>(row)->SetValue(shown_scale(renderer_map));
        }
    }
    Thaw();
    // Layout follows, as the changed labels may alter the width of the choices.
    Layout();
}

} // namespace app
