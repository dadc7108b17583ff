#include "app/application/termination.h"

#include <gtk/gtk.h>

#include <algorithm>

namespace app {

namespace {

// How often the end looks at the open dialogs: the ticks run inside whichever modal loop
// is innermost, so each dialog's loop is what closes it.
constexpr int tick_ms = 50;

} // namespace

termination_t::termination_t(std::function<void()> close_program, std::chrono::milliseconds grace)
    : close_program(std::move(close_program)), grace(grace)
{
    Register();
    wxEvtHandler::AddFilter(this);
}

termination_t::~termination_t()
{
    Stop();
    wxEvtHandler::RemoveFilter(this);
    Unregister();
}

void termination_t::begin()
{
    if (ending)
        return;
    ending = true;
    step();
    if (!closed)
        Start(tick_ms);
}

void termination_t::Notify()
{
    step();
}

int termination_t::Enter(wxDialog* dialog)
{
    open.push_back(dialog);
    return wxID_NONE; // the dialog is shown; a dialog opened during the end is closed by the next tick
}

void termination_t::Exit(wxDialog* dialog)
{
    if (const auto at = std::find(open.rbegin(), open.rend(), dialog); at != open.rend())
        open.erase(std::next(at).base());
}

int termination_t::FilterEvent(wxEvent& event)
{
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_MENU_OPEN || type == wxEVT_MENU_CLOSE) {
        auto& menu_event = static_cast<wxMenuEvent&>(event);
        wxMenu* menu = menu_event.GetMenu();
        std::erase_if(popups, [menu](const wxWeakRef<wxMenu>& open) { return !open || open.get() == menu; });
        if (type == wxEVT_MENU_OPEN && menu_event.IsPopup() && menu)
            popups.push_back(menu);
    }
    return Event_Skip;
}

std::size_t termination_t::open_popup_menus() const
{
    return std::size_t(std::count_if(popups.begin(), popups.end(), [](const wxWeakRef<wxMenu>& menu) { return bool(menu); }));
}

void termination_t::step()
{
    if (closed)
        return;
    if (open_popup_menus() != 0) {
        // Taken down like a click beside it; its close events empty the list.
        for (const wxWeakRef<wxMenu>& menu : popups)
            if (menu && menu->m_menu)
                gtk_menu_popdown(GTK_MENU(menu->m_menu));
        return;
    }
    if (open.empty()) {
        if (holds > 0)
            return; // the timer goes on ticking: the first tick after the last hold closes
        closed = true;
        Stop();
        close_program();
        return;
    }
    wxDialog* innermost = open.back();
    if (!innermost->IsModal())
        return; // announced but its loop has not started yet, or it is returning
    if (asked.get() != innermost) {
        asked = innermost;
        asked_at = std::chrono::steady_clock::now();
        innermost->Close(); // as its close box: Cancel where it has one
    } else if (std::chrono::steady_clock::now() - asked_at >= grace) {
        innermost->EndModal(wxID_CANCEL);
    }
}

} // namespace app
