#pragma once

// A caption-less frame that floats on its parent and closes itself as soon as the user
// clicks elsewhere (it loses activation) or presses Escape. Its creator is told of every
// activation change, after the popup has hidden itself.

#include <wx/frame.h>

#include <functional>

namespace app {

class PopupCtrl : public wxFrame {
public:
    PopupCtrl(wxWindow* parent, const wxString& title, std::function<void(bool)> on_activate);

    // Told of every activation change (true: activated); may be empty.
    std::function<void(bool)> on_activate;

protected:
    virtual void OnActivate(wxActivateEvent& event);

private:
    void OnCharHook(wxKeyEvent& event);
};

} // namespace app
