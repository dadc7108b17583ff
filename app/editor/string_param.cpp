/*
 * Builds a one-line text row, either in a grid bag sizer or inserted into a list sizer, and
 * reports edits through on_change. Both constructors end in bind, which hooks focus loss and Enter
 * on the field. Enter runs the focus-loss handler with a synthetic event, so both share one commit
 * path. `text` holds the last shown or reported string, and a commit reports only when the typed
 * text differs from it.
 */
#include "app/editor/string_param.h"

#include "app/core/text/utf8_text.h"

#include <wx/gbsizer.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace app {

StringParam::StringParam(wxWindow* parent, const ui_style_t& style, wxGridBagSizer* grid, int row,
                         const wxString& label, std::function<bool(const std::string&)> changed)
    : Param(parent, style, grid, 1, row), on_change(std::move(changed))
{
    if (!label.empty()) {
        auto* text_label = new wxStaticText(parent, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, 0, "staticText");
        grid->Add(text_label, wxGBPosition(row, 0), wxGBSpan(1, 1), wxEXPAND | wxALIGN_CENTER | wxALL, border);
    }
    // The field shows "Text" until SetValue is called.
    field = new wxTextCtrl(parent, wxID_ANY, "Text", wxDefaultPosition, wxSize(-1, text_size.y), wxTE_PROCESS_ENTER,
                           wxDefaultValidator, "text");
    grid->Add(field, wxGBPosition(row, 1), wxGBSpan(1, 1), wxEXPAND | wxALL, border);
    bind();
}

StringParam::StringParam(wxWindow* parent, const ui_style_t& style, wxSizer* list, int index, const wxString& label,
                         std::function<bool(const std::string&)> changed, int columns)
    : Param(parent, style, list, 1, index), on_change(std::move(changed))
{
    field = new wxTextCtrl(parent, wxID_ANY, "Text", wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER,
                           wxDefaultValidator, "text");
    if (!label.empty()) {
        box = new wxBoxSizer(wxHORIZONTAL);
        auto* text_label =
            new wxStaticText(parent, wxID_ANY, label, wxDefaultPosition, wxSize(-1, text_size.y), 0, "staticText");
        box->Add(text_label, 0, wxALIGN_CENTER_VERTICAL | wxALL, border);
        box->Add(field, 1, wxALL, border);
        if (columns == 3) {
            spacer = new wxPanel(parent, wxID_ANY, wxDefaultPosition, button_size, wxTAB_TRAVERSAL, "panel");
            box->Add(spacer, 0, wxALL, border);
        }
        // With a label, the whole box goes into the list as one item at index, so that Show can
        // hide label, field and spacer together.
        list->Insert(index, box, 0, wxEXPAND | wxALL, 0);
    } else {
        list->Insert(index, field, 0, wxALL, border);
    }
    bind();
}

StringParam::~StringParam()
{
    // field_ref is weak. When the text control was already destroyed with its parent window, it
    // reads null and no Unbind is attempted.
    if (field_ref) {
        field_ref->Unbind(wxEVT_KILL_FOCUS, &StringParam::OnKillFocus, this);
        field_ref->Unbind(wxEVT_TEXT_ENTER, &StringParam::OnTextEnter, this);
    }
}

void StringParam::bind()
{
    field->Bind(wxEVT_KILL_FOCUS, &StringParam::OnKillFocus, this);
    field->Bind(wxEVT_TEXT_ENTER, &StringParam::OnTextEnter, this);
    field_ref = field;
}

bool StringParam::Show(bool show)
{
    // A box row hides as a whole, label and spacer with the field.
    if (box)
        return sizer->Show(box, show);
    return sizer->Show(field, show);
}

void StringParam::Enable()
{
    field->Enable();
}

void StringParam::Disable()
{
    field->Disable();
}

void StringParam::SetValue(const std::string& utf8)
{
    // The round trip makes `text` hold the shown form: a name with an invalid byte is stored with
    // U+FFFD in its place. Leaving the field untouched then compares equal in OnKillFocus and
    // reports nothing.
    const std::wstring shown = decode_utf8_lossy(utf8);
    text = to_utf8(shown);
    field->ChangeValue(wxString(shown));
}

void StringParam::OnKillFocus(wxFocusEvent& event)
{
    // Skip lets the control finish its own focus handling.
    event.Skip();
    std::string typed = field->GetValue().utf8_string();
    // The text is cut at the first NUL. With none, find returns npos and substr keeps the whole
    // string.
    typed = typed.substr(0, typed.find('\0'));
    if (typed == text)
        return;
    text = typed;
    // The callback's return value is not used.
    if (on_change)
        on_change(text);
}

void StringParam::OnTextEnter(wxCommandEvent& event)
{
    wxFocusEvent focus(wxEVT_KILL_FOCUS, field->GetId());
    focus.SetEventObject(field);
    OnKillFocus(focus);
    // Selecting all after the commit lets the next typing replace the text.
    field->SelectAll();
    event.Skip();
}

} // namespace app
