#pragma once

// Shared by the main-window tests: the built resource folder, the main window shown for
// real with the program's key filter, folder choosers answered by the test, a stand-in for
// the desktop's opener, and reading a tool's look.

#include "app/core/application/app_manager.h"
#include "app/core/text/resource_folders.h"
#include "app/main_frame/main_frame.h"
#include "app/ui/folder_chooser.h"

#include "support/wx_test.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/eventfilter.h>
#include <wx/image.h>
#include <wx/log.h>

#include <cstdlib>
#include <deque>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace mwtest {

inline wxString res_dir() { return wxString::FromUTF8(LUMIVEX_BIN_DIR "/../res"); }

// Icons resolve against the build's resource folder, as they do against the program's.
inline void use_built_resources() { app::set_resource_folders({res_dir()}); }

// The main window of manager at the test display's usual place, shown and mapped. frame is
// set before the window shows so the test's tear-down destroys it when showing fails.
inline void show_main_frame(app::app_manager_t& manager, app::MainFrame*& frame, const wxSize& size,
                            long style = wxDEFAULT_FRAME_STYLE)
{
    frame = new app::MainFrame(&manager, "Lumivex", wxPoint(20, 20), size, 0, style);
    manager.main_frame = frame;
    frame->Show();
    ASSERT_TRUE(wxtest::wait_until([&] { return frame->IsShownOnScreen(); }));
}

// Answers the folder choosers with `answers` in turn (cancelled once none is left) and
// keeps every request in `requests`.
inline void answer_folders_from(std::deque<boost::filesystem::path>& answers, std::vector<app::folder_request_t>& requests)
{
    app::set_folder_chooser([&answers, &requests](const app::folder_request_t& request) -> std::optional<wxString> {
        requests.push_back(request);
        if (answers.empty())
            return std::nullopt;
        const boost::filesystem::path answer = answers.front();
        answers.pop_front();
        return wxString::FromUTF8(answer.string());
    });
}

// Writes `opener`, a stand-in for xdg-open that adds to `record` how many arguments it got
// and what they were ("count\narg\n…" per call). The new record is written beside and
// renamed into place, so a test that sees the file never reads it half-written.
inline void write_recording_opener(const boost::filesystem::path& opener, const boost::filesystem::path& record)
{
    const std::string quoted = "'" + record.string() + "'";
    std::ofstream(opener.string()) << "#!/bin/sh\n{ cat " << quoted << " 2>/dev/null; printf '%s\\n' \"$#\" \"$@\"; } > "
                                   << quoted << ".part && mv " << quoted << ".part " << quoted << "\n";
    boost::filesystem::permissions(opener, boost::filesystem::owner_all);
}

// Lets the application's key filter see every event while it lives, as the program's App does.
class key_filter_t : public wxEventFilter {
public:
    explicit key_filter_t(app::app_manager_t& manager) : manager(manager) { wxEvtHandler::AddFilter(this); }
    ~key_filter_t() override { wxEvtHandler::RemoveFilter(this); }
    key_filter_t(const key_filter_t&) = delete;
    key_filter_t& operator=(const key_filter_t&) = delete;
    int FilterEvent(wxEvent& event) override { return manager.filter_key_event(event); }

private:
    app::app_manager_t& manager;
};

inline wxImage icon_file(const std::string& name, int size)
{
    wxImage image;
    wxLogNull quiet;
    image.LoadFile(res_dir() + "/icons/" + wxString::FromUTF8(name) + wxString::Format("-%dx%d.png", size, size),
                   wxBITMAP_TYPE_PNG);
    return image;
}

// True when bitmap is the icon file of that size drawn in colour: the same alpha
// everywhere and the colour wherever a pixel shows.
inline bool shows_icon(const wxBitmap& bitmap, const std::string& name, const wxColour& colour, int size = 32)
{
    const wxImage want = icon_file(name, size);
    const wxImage got = bitmap.ConvertToImage();
    if (!want.IsOk() || !got.IsOk() || want.GetSize() != got.GetSize() || !got.HasAlpha())
        return false;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            if (std::abs(int(got.GetAlpha(x, y)) - int(want.GetAlpha(x, y))) > 1)
                return false;
            if (got.GetAlpha(x, y) > 0 && wxColour(got.GetRed(x, y), got.GetGreen(x, y), got.GetBlue(x, y)) !=
                                              wxColour(colour.Red(), colour.Green(), colour.Blue()))
                return false;
        }
    return true;
}

} // namespace mwtest
