#pragma once

// The collapsible assistant pane under the viewport: the conversation (an HTML view ten
// lines high), the question field and the Send button. Expanding or collapsing it never
// resizes the frame; whether it starts expanded is the "helper expanded" setting.

#include "app/ui/collapsible_pane.h"

#include "plexo/any_map.h"

#include <wx/textctrl.h>

class wxButton;
class wxHtmlWindow;
class wxWindow;

namespace app {

// A question field that Tab never reaches: keyboard navigation in the main window moves
// between the viewport's controls, and the field is entered by clicking it.
class QuestionField : public wxTextCtrl {
public:
    explicit QuestionField(wxWindow* parent);
    bool AcceptsFocusFromKeyboard() const override { return false; }
};

struct assistant_pane_t {
    ZantorisWidgets::CollapsiblePane* pane = nullptr;
    wxHtmlWindow* helper_view = nullptr;
    QuestionField* helper_input = nullptr;
    wxButton* helper_button = nullptr;
};

// True unless the settings hold "helper expanded" as the bool false.
bool helper_expanded(const plexo::any_map& settings);

// Builds the pane as a child of parent; em_height sizes the conversation view.
assistant_pane_t build_assistant_pane(wxWindow* parent, int em_height, const plexo::any_map& settings);

} // namespace app
