/*
 * Builds the colour picker and keeps every control in step with its single colour member. Each
 * input path (a channel field, the hex field, a slider, a drag on the ring or the square, a swatch
 * click) writes colour first. It then calls UpdateControls, which rewrites every slider, field and
 * swatch from colour, and then NotifyColour. SetColour takes the same path but does not notify.
 * The ring bitmap is one process-wide static whose size sets the wheel geometry; the
 * saturation/value square is rebuilt only when the hue or its size changes.
 */
#include "app/widgets/color_panel.h"

#include "app/core/edit/colour_bytes.h"
#include "app/core/edit/hue_wheel_image.h"
#include "app/core/log/flog_stream.h"
#include "app/core/text/find_resource_file.h"
#include "app/core/text/resource_folders.h"
#include "app/ui/zanto_slider.h"
#include "app/widgets/color_list_panel.h"
#include "app/widgets/color_wheel_panel.h"

#include <wx/dcclient.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace app {

wxDEFINE_EVENT(wxEVT_COLOR_PANEL_CHANGED, wxColorPanelEvent);

namespace {

const wxString hue_wheel_file = "icons/ColorPanelHueWheel-150.png";

// Shared by every panel. It stays empty until hue_wheel loads or draws it; while it is empty,
// ring_radius and square_size give zero geometry.
wxBitmap& hue_wheel_bitmap()
{
    static wxBitmap bitmap;
    return bitmap;
}

wxBitmap drawn_hue_wheel()
{
    // Copies hue_wheel_rgba's 4 bytes per pixel (red, green, blue, alpha) row by row into a
    // 150x150 image. That gives a ring radius of 75 and a 78x78 square.
    constexpr int size = 150;
    const std::vector<std::uint8_t> rgba = hue_wheel_rgba(size);
    wxImage image(size, size);
    image.InitAlpha();
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const std::uint8_t* p = &rgba[(std::size_t(y) * size + x) * 4];
            image.SetRGB(x, y, p[0], p[1], p[2]);
            image.SetAlpha(x, y, p[3]);
        }
    return wxBitmap(image);
}

// The default GUI face at 9 point, for the labels and the numeric fields.
wxFont picker_font()
{
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    font.SetPointSize(9);
    font.SetStyle(wxFONTSTYLE_NORMAL);
    font.SetWeight(wxFONTWEIGHT_NORMAL);
    font.SetUnderlined(false);
    return font;
}

wxColour encoded(const colour3& c)
{
    // Swatches show the bytes encode_colour gives for the linear colour, fully opaque.
    const rgb_bytes px = encode_colour(c);
    return wxColour(px[0], px[1], px[2], 255);
}

// A slider position or field number: x clamped to [0, top] (NaN as 0), rounded half up.
int shown_number(double x, double top) { return round_half_up(std::isnan(x) ? 0.0 : std::clamp(x, 0.0, top)); }

} // namespace

const wxBitmap& ColorPanel::hue_wheel()
{
    // Once load_hue_wheel has read or drawn a bitmap, later calls return it without touching the
    // file.
    if (!hue_wheel_bitmap().IsOk())
        load_hue_wheel(find_resource_file(hue_wheel_file, resource_folders()));
    return hue_wheel_bitmap();
}

void ColorPanel::load_hue_wheel(const wxString& file)
{
    wxImage image;
    {
        wxLogNull quiet; // a missing file is handled below, not shown in a box
        // An empty path or a missing file skips LoadFile, which leaves image not ok, so the ring
        // is drawn instead.
        if (!file.empty() && wxFileExists(file))
            image.LoadFile(file, wxBITMAP_TYPE_ANY);
    }
    if (image.IsOk()) {
        hue_wheel_bitmap() = wxBitmap(image);
        return;
    }
    flog << "Colour picker: cannot read " + std::string(hue_wheel_file.utf8_str()) + ", drawing the hue ring instead\n";
    hue_wheel_bitmap() = drawn_hue_wheel();
}

double ColorPanel::ring_radius() const { return hue_wheel_bitmap().IsOk() ? hue_wheel_bitmap().GetWidth() / 2.0 : 0.0; }

wxSize ColorPanel::square_size() const
{
    const wxBitmap& ring = hue_wheel_bitmap();
    if (!ring.IsOk())
        return wxSize(0, 0);
    // The square's side is 0.525 of the ring bitmap's side, e.g. 78x78 for a 150-pixel ring.
    return wxSize(int(0.525 * ring.GetWidth()), int(0.525 * ring.GetHeight()));
}

ColorPanel::ColorPanel(wxWindow* parent, const picker_style_t& style, const colour_list& common_colours,
                       const colour_list& history_colours, std::function<void(const colour3&)> callback)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER | wxCLIP_CHILDREN, "panel"),
      history(history_colours), common(common_colours), on_colour(std::move(callback))
{
    SetDoubleBuffered(true);
    // The ring bitmap must exist before UpdateControls, at the end of the constructor, sizes the
    // value square from it.
    hue_wheel();
    const int field_width = int(0.7 * style.text_field_width);

    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* upper = new wxBoxSizer(wxHORIZONTAL);
    auto* wheel_column = new wxBoxSizer(wxVERTICAL);
    wheel = new ColorWheelPanel(this);
    wheel_column->Add(wheel, 0, wxEXPAND | wxTOP | wxBOTTOM | wxLEFT, 8);
    wheel_column->AddStretchSpacer(1);
    auto* hex_row = new wxBoxSizer(wxHORIZONTAL);
    hex_row->AddStretchSpacer(1);
    hex_panel = new wxPanel(this);
    auto* hex_sizer = new wxBoxSizer(wxHORIZONTAL);
    // This starting text is replaced by format_hex_colour when UpdateControls runs at the end of
    // the constructor.
    hex_field = new wxTextCtrl(hex_panel, wxID_ANY, "ffdf", wxDefaultPosition, wxSize(70, -1),
                               wxTE_PROCESS_ENTER | wxTE_RIGHT | wxTE_CENTRE, wxDefaultValidator, "text");
    hex_sizer->Add(hex_field, 0, wxALL, 1);
    hex_panel->SetSizer(hex_sizer);
    hex_row->Add(hex_panel, 0, wxALL | wxALIGN_CENTER_VERTICAL, 4);
    hex_row->AddStretchSpacer(1);
    wheel_column->Add(hex_row, 0, wxEXPAND, 5);
    upper->Add(wheel_column, 0, wxEXPAND, 5);

    auto* channel_column = new wxBoxSizer(wxVERTICAL);
    const char* letters[6] = {"R", "G", "B", "H", "S", "V"};
    const wxFont font = picker_font();
    for (int i = 0; i < 6; ++i) {
        channel_row& row = rows[i];
        auto* sizer = new wxBoxSizer(wxHORIZONTAL);
        row.label = new wxStaticText(this, wxID_ANY, wxGetTranslation(letters[i]), wxDefaultPosition, wxDefaultSize, wxST_NO_AUTORESIZE);
        row.label->SetFont(font);
        sizer->Add(row.label, 0, wxTOP | wxALIGN_CENTER_VERTICAL, 5);
        row.field_panel = new wxPanel(this);
        auto* field_sizer = new wxBoxSizer(wxHORIZONTAL);
        row.field = new wxTextCtrl(row.field_panel, wxID_ANY, "", wxDefaultPosition, wxSize(field_width, -1),
                                   wxTE_PROCESS_ENTER | wxTE_RIGHT, wxDefaultValidator, "text");
        row.field->SetFont(font);
        field_sizer->Add(row.field, 0, wxALL, 1);
        row.field_panel->SetSizer(field_sizer);
        sizer->Add(row.field_panel, 0, wxALIGN_CENTER_VERTICAL, 5);
        // The hue slider runs from 0 to 360 and the others from 0 to 255. UpdateControls and
        // OnSlider scale by each slider's max, so these ranges are set only here.
        row.slider = new ZantorisWidgets::ZantoSlider(this, wxID_ANY, 0, 0, i == H ? 360 : 255, wxDefaultPosition,
                                                      wxSize(-1, 20), wxSL_HORIZONTAL, wxDefaultValidator, "slider");
        sizer->Add(row.slider, 1, wxTOP | wxBOTTOM | wxALIGN_CENTER_VERTICAL, 5);
        channel_column->Add(sizer, 1, wxEXPAND, 5);
    }
    upper->Add(channel_column, 1, wxEXPAND, 5);
    top->Add(upper, 3, wxALL | wxEXPAND, 5);

    separator = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxSize(-1, 1));
    separator->SetBackgroundColour(wxColour(50, 50, 50));
    top->Add(separator, 0, wxEXPAND, 5);

    auto* swatches = new wxBoxSizer(wxVERTICAL);
    // Builds one row: a label, a plain swatch panel, a second label, and a list panel with five
    // times the others' sizer weight.
    auto swatch_row = [&](const char* name, wxStaticText*& label, wxPanel*& swatch, const char* list_name,
                          wxStaticText*& list_label, ColorListPanel*& list, const colour_list* colours) {
        auto* sizer = new wxBoxSizer(wxHORIZONTAL);
        label = new wxStaticText(this, wxID_ANY, wxGetTranslation(name), wxDefaultPosition, wxDefaultSize, wxST_NO_AUTORESIZE);
        label->SetFont(font);
        sizer->Add(label, 1, wxBOTTOM | wxALIGN_CENTER_VERTICAL, 3);
        swatch = new wxPanel(this);
        sizer->Add(swatch, 1, wxALL | wxEXPAND, 2);
        sizer->AddSpacer(10);
        list_label = new wxStaticText(this, wxID_ANY, wxGetTranslation(list_name), wxDefaultPosition, wxDefaultSize, wxST_NO_AUTORESIZE);
        list_label->SetFont(font);
        sizer->Add(list_label, 1, wxBOTTOM | wxALIGN_CENTER_VERTICAL, 3);
        list = new ColorListPanel(this, colours);
        sizer->Add(list, 5, wxALL | wxEXPAND, 2);
        swatches->Add(sizer, 1, wxEXPAND, 5);
    };
    swatch_row("Current", current_label, current_swatch, "Common", common_label, common_list, &common);
    swatch_row("Previous", previous_label, previous_swatch, "History", history_label, history_list, &history);
    top->Add(swatches, 1, wxALL | wxEXPAND, 5);

    for (int i = 0; i < 6; ++i) {
        wxTextCtrl* field = rows[i].field;
        // A field commits when it loses focus or on Enter. Skip lets the focus change and the
        // default handling go on; Enter also selects the text for retyping.
        field->Bind(wxEVT_KILL_FOCUS, [this, i](wxFocusEvent& e) { ApplyField(i); e.Skip(); });
        field->Bind(wxEVT_TEXT_ENTER, [this, i, field](wxCommandEvent& e) {
            ApplyField(i);
            field->SelectAll();
            e.Skip();
        });
        auto moved = [this, i](wxScrollEvent& e) {
            OnSlider(i);
            e.Skip();
        };
        // All three slider events go through OnSlider, so the colour follows the thumb during a
        // drag as well as at its end.
        rows[i].slider->Bind(wxEVT_SCROLL_THUMBTRACK, moved);
        rows[i].slider->Bind(wxEVT_SCROLL_THUMBRELEASE, moved);
        rows[i].slider->Bind(wxEVT_SCROLL_CHANGED, moved);
    }
    hex_field->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) { ApplyHex(); e.Skip(); });
    hex_field->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent& e) {
        ApplyHex();
        hex_field->SelectAll();
        e.Skip();
    });
    // A paint handler must create a wxPaintDC even when it draws nothing, so that the region gets
    // validated.
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) { wxPaintDC dc(this); });
    // The two lists and the two swatches share one click handler, which tells them apart by the
    // event object.
    for (wxWindow* w : std::initializer_list<wxWindow*>{common_list, history_list, previous_swatch, current_swatch})
        w->Bind(wxEVT_LEFT_DOWN, &ColorPanel::OnSwatchClick, this);
    wheel->Bind(wxEVT_LEFT_DOWN, &ColorPanel::OnWheelLeftDown, this);
    wheel->Bind(wxEVT_LEFT_UP, &ColorPanel::OnWheelLeftUp, this);
    wheel->Bind(wxEVT_MOTION, &ColorPanel::OnWheelMotion, this);
    wheel->Bind(wxEVT_MOUSE_CAPTURE_LOST, &ColorPanel::OnWheelCaptureLost, this);

    for (channel_row& row : rows) {
        row.slider->SetBackgroundColour(GetBackgroundColour());
        row.slider->SetThumbStyle(style.thumb_style);
        row.slider->SetThumbSize(style.thumb_size);
        row.slider->SetColours(style.slider_thumb_colour, style.slider_track_colour);
        row.slider->SetStep(5);
    }

    // Passes the member itself, so SetHistory skips the copy and only repaints. It needs
    // previous_swatch and history_list, which are created above.
    SetHistory(history);
    SetSizer(top);
    top->Fit(this);
    // Runs last because it writes to every control built above.
    UpdateControls();
}

void ColorPanel::SetColour(const colour3& c)
{
    colour = c;
    UpdateControls();
}

void ColorPanel::SetHistory(const colour_list& list)
{
    if (&list != &history)
        history = list;
    // With an empty history the previous swatch shows white, and a click on it then picks
    // colour3(1, 1, 1).
    previous_swatch->SetBackgroundColour(history.empty() ? wxColour(255, 255, 255) : encoded(history.back()));
    previous_swatch->Refresh();
    history_list->Refresh();
}

// The square shows one hue: edits of saturation and value (a drag across the square
// among them) keep the bitmap it has.
void ColorPanel::UpdateValueSquare(double hue)
{
    const wxSize size = square_size();
    if (size.x <= 0 || size.y <= 0) {
        value_square = wxBitmap();
        return;
    }
    if (value_square.IsOk() && hue == value_square_hue && size == value_square.GetSize())
        return;
    std::vector<std::uint8_t> pixels = value_square_pixels(hue, size.x, size.y);
    // The image only borrows pixels as static data. Copy gives the bitmap its own buffer before
    // the vector is freed on return.
    wxImage image(size.x, size.y, pixels.data(), true);
    value_square = wxBitmap(image.Copy());
    value_square_hue = hue;
}

void ColorPanel::UpdateControls()
{
    const hsv_t hsv = rgb_to_hsv(colour);
    UpdateValueSquare(hsv.h);
    // Slider fractions: R, G, B and S, V are already 0 to 1, and hue is divided by 360; each is
    // then scaled by its slider's max. Example: hue 120 gives 120 on the 0-360 slider, and red 0.5
    // gives 127.5, rounded to 128.
    const double values[6] = {colour[0], colour[1], colour[2], hsv.h / 360, hsv.s, hsv.v};
    for (int i = 0; i < 6; ++i) {
        ZantorisWidgets::ZantoSlider* slider = rows[i].slider;
        slider->SetValue(shown_number(slider->max * values[i], slider->max));
    }
    // Fields show 0-255 for R, G, B, degrees for hue and percent for S and V. ChangeValue sets the
    // text without sending a text-change event.
    const double numbers[6] = {255.0 * colour[0], 255.0 * colour[1], 255.0 * colour[2], hsv.h, 100 * hsv.s, 100 * hsv.v};
    const double tops[6] = {255, 255, 255, 360, 100, 100};
    for (int i = 0; i < 6; ++i)
        rows[i].field->ChangeValue(wxString::Format("%d", shown_number(numbers[i], tops[i])));
    hex_field->ChangeValue(format_hex_colour(colour));
    wheel->Refresh(false);
    current_swatch->SetBackgroundColour(encoded(colour));
    current_swatch->Refresh(false);
}

void ColorPanel::NotifyColour()
{
    wxColorPanelEvent event(wxEVT_COLOR_PANEL_CHANGED, GetId(), colour);
    event.SetEventObject(this);
    // ResumePropagation lets the event travel on up the window hierarchy past the parent, and
    // Allow marks it allowed. on_colour runs after the parent has processed the event.
    event.ResumePropagation(wxEVENT_PROPAGATE_MAX);
    event.Allow();
    if (GetParent())
        GetParent()->GetEventHandler()->ProcessEvent(event);
    if (on_colour)
        on_colour(colour);
}

void ColorPanel::set_from_hsv(double h, double s, double v) { colour = hsv_to_rgb(h, s, v); }

void ColorPanel::ApplyField(int channel)
{
    const std::optional<double> number = parse_channel_number(std::string(rows[channel].field->GetValue().utf8_str()));
    // Unparsable text changes nothing; UpdateControls writes the current value back into the
    // field.
    if (!number) {
        UpdateControls();
        return;
    }
    const hsv_t hsv = rgb_to_hsv(colour);
    // The clamped number is compared with the current value, with H, S and V read back through
    // rgb_to_hsv; only a difference writes colour and notifies. Example: R typed as 128 gives
    // 128/255 = 0.502, and S typed as 50 gives 0.5.
    bool changed = false;
    switch (channel) {
    case R:
    case G:
    case B: {
        const float c = float(std::clamp(*number / 255, 0.0, 1.0));
        changed = c != colour[channel];
        if (changed)
            colour[channel] = c;
        break;
    }
    case H: {
        const double h = std::clamp(*number, 0.0, 360.0);
        changed = h != hsv.h;
        if (changed)
            set_from_hsv(h, nudge_zero(hsv.s), nudge_zero(hsv.v));
        break;
    }
    case S: {
        const double s = std::clamp(*number / 100, 0.0, 1.0);
        changed = s != hsv.s;
        if (changed)
            set_from_hsv(hsv.h, s, nudge_zero(hsv.v));
        break;
    }
    default: {
        const double v = std::clamp(*number / 100, 0.0, 1.0);
        changed = v != hsv.v;
        if (changed)
            set_from_hsv(hsv.h, hsv.s, v);
    }
    }
    UpdateControls();
    if (changed)
        NotifyColour();
}

void ColorPanel::ApplyHex()
{
    const std::optional<colour3> parsed = parse_hex_colour(std::string(hex_field->GetValue().utf8_str()));
    // Unparsable hex text, or text equal to the current colour, changes nothing. Either way,
    // UpdateControls rewrites the hex field from colour.
    const bool changed = parsed && ((*parsed)[0] != colour[0] || (*parsed)[1] != colour[1] || (*parsed)[2] != colour[2]);
    if (changed)
        colour = *parsed;
    UpdateControls();
    if (changed)
        NotifyColour();
}

void ColorPanel::OnSlider(int channel)
{
    const ZantorisWidgets::ZantoSlider* slider = rows[channel].slider;
    // A slider with max 0 has no position to turn into a fraction.
    if (slider->max == 0)
        return;
    const double x = double(slider->value) / slider->max;
    const hsv_t hsv = rgb_to_hsv(colour);
    switch (channel) {
    case R:
    case G:
    case B: colour[channel] = float(x); break;
    case H: {
        // The hue is set and the controls are refreshed before the thumb is put back. This case
        // returns on its own, so the shared UpdateControls below does not move the thumb again.
        const double h = slider->value * 360.0 / slider->max;
        set_from_hsv(h, nudge_zero(hsv.s), hsv.v);
        UpdateControls();
        // The hue read back from RGB may round to a neighbouring step; keep the thumb
        // where the user put it.
        rows[H].slider->SetValue(round_half_up(rows[H].slider->max * h / 360));
        NotifyColour();
        return;
    }
    // S and V are floored at 1e-6. At zero saturation or value every hue gives the same RGB, so
    // the floor keeps the current hue readable back from colour.
    case S: set_from_hsv(hsv.h, std::max(x, 1e-6), nudge_zero(hsv.v)); break;
    default: set_from_hsv(hsv.h, hsv.s, std::max(x, 1e-6));
    }
    UpdateControls();
    NotifyColour();
}

void ColorPanel::OnSwatchClick(wxMouseEvent& event)
{
    wxObject* source = event.GetEventObject();
    // A list click picks the cell under x; a click with no cell (index -1) keeps colour. The
    // previous swatch picks the newest history entry, or white. A click on the current swatch
    // leaves colour as it is, yet every case refreshes and notifies.
    if (source == common_list || source == history_list) {
        const ColorListPanel* list = static_cast<ColorListPanel*>(source);
        const int index = list->index_at(event.GetPosition().x);
        if (index >= 0)
            colour = *std::next(list->colours->begin(), index);
    } else if (source == previous_swatch) {
        colour = history.empty() ? colour3(1.0f, 1.0f, 1.0f) : history.back();
    }
    UpdateControls();
    NotifyColour();
}

wxPoint2DDouble ColorPanel::wheel_offset(const wxPoint& p) const
{
    const wxSize size = wheel->GetClientSize();
    // Gives the offset from the wheel's centre to the middle of pixel p, with y growing downwards.
    // Example: in a 166x166 wheel, pixel (83, 83) gives (0.5, 0.5).
    return wxPoint2DDouble(p.x + 0.5 - size.x / 2.0, p.y + 0.5 - size.y / 2.0);
}

void ColorPanel::OnWheelLeftDown(wxMouseEvent& event)
{
    // Skip comes first so other handlers still see the click; a press during a drag is ignored.
    event.Skip();
    if (drag_mode != 0)
        return;
    const wxPoint2DDouble d = wheel_offset(event.GetPosition());
    const double r = ring_radius();
    const double distance = std::hypot(d.m_x, d.m_y);
    const double half = square_size().x / 2.0;
    // The ring is tested first, so a point that lies in both regions starts a hue drag. Example
    // for a 78x78 square: the square accepts offsets strictly between -39 and 39 on both axes.
    if (r > 0 && hue_ring_inner_fraction * r <= distance && distance <= r) {
        drag_mode = 1;
        // Capturing the mouse keeps motion and release reaching the wheel while the pointer is
        // outside it.
        wheel->CaptureMouse();
        PickHue(d.m_x, d.m_y);
    } else if (half > 0 && -half < d.m_x && d.m_x < half && -half < d.m_y && d.m_y < half) {
        drag_mode = 2;
        wheel->CaptureMouse();
        PickSaturationValue(d.m_x, d.m_y);
    }
}

void ColorPanel::OnWheelMotion(wxMouseEvent& event)
{
    event.Skip();
    const wxPoint2DDouble d = wheel_offset(event.GetPosition());
    if (drag_mode == 1)
        PickHue(d.m_x, d.m_y);
    else if (drag_mode == 2)
        PickSaturationValue(d.m_x, d.m_y);
}

void ColorPanel::OnWheelLeftUp(wxMouseEvent& event)
{
    event.Skip();
    // Releases only a capture this panel took; drag_mode is cleared either way.
    if (drag_mode != 0 && wheel->HasCapture())
        wheel->ReleaseMouse();
    drag_mode = 0;
}

void ColorPanel::OnWheelCaptureLost(wxMouseCaptureLostEvent& event)
{
    event.Skip();
    // The capture is already gone, so the drag ends without ReleaseMouse.
    drag_mode = 0;
}

void ColorPanel::PickHue(double dx, double dy)
{
    const hsv_t hsv = rgb_to_hsv(colour);
    // With y growing downwards, the angle runs clockwise on screen from the right. Example: (0,
    // 10), straight below the centre, gives 90; (0, -10) gives -90, which becomes 270.
    double h = std::atan2(dy, dx) * 180 / std::numbers::pi;
    if (h < 0)
        h += 360;
    set_from_hsv(h, nudge_zero(hsv.s), nudge_zero(hsv.v));
    UpdateControls();
    NotifyColour();
}

void ColorPanel::PickSaturationValue(double dx, double dy)
{
    const wxSize sq = square_size();
    // Offsets of minus and plus half of (side - 1) map to 0 and 1, clamped, with the 1e-6 floor
    // used in OnSlider. Example for a 78-pixel square: dx 0 gives 0.5 and dx 38.5 gives 1. Value
    // grows with dy, which points downwards on screen.
    const double s = std::max(std::min(dx / (sq.x - 1) + 0.5, 1.0), 1e-6);
    const double v = std::max(std::min(dy / (sq.y - 1) + 0.5, 1.0), 1e-6);
    // The hue is read back from the current colour, so a drag across the square keeps both the hue
    // and the cached square bitmap.
    set_from_hsv(rgb_to_hsv(colour).h, s, v);
    UpdateControls();
    NotifyColour();
}

} // namespace app
