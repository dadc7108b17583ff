/*
 * Tests the DownloadDialog that offers packages for download. It covers sorting and columns, the
 * running total of checked sizes, the check that something is chosen, confirmation above 1 GiB,
 * cancelling, and choose_packages. The fixture makes a frame and replaces the message box handler
 * with one that records each box as "caption: message" and answers Yes/No boxes with box_answer.
 * The previous handler comes back in TearDown. run() queues a drive function with CallAfter so it
 * runs inside ShowModal's loop, then cancels whatever it left open.
 */
#include "app/update_ui/download_dialog.h"

#include "app/core/jobs/message_box.h"

#include "support/wx_test.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// The default version 0x10203 shows as 1.2.3 in the Version column.
app::package_record_t package(const std::wstring& url, const std::string& type, std::uint64_t size, bool checked = false,
                              unsigned int version = 0x10203)
{
    app::package_record_t p;
    p.url = url;
    p.type = type;
    p.size = size;
    p.checked = checked;
    p.version = version;
    return p;
}

std::vector<std::wstring> urls(const std::vector<app::package_record_t>& packages)
{
    std::vector<std::wstring> out;
    for (const auto& p : packages)
        out.push_back(p.url);
    return out;
}

// Sends a button event straight to the button's own handler, as a click would, without going
// through the display.
void press(wxButton* button)
{
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}

class DownloadDialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        frame = wxtest::make_frame(wxSize(600, 400));
        previous = app::set_message_box_handler([this](const wxString& message, const wxString& caption, long style) {
            boxes.push_back(caption.utf8_string() + ": " + message.utf8_string());
            // Only Yes/No boxes take the test's answer; other boxes, such as the error report,
            // answer wxOK.
            return (style & wxYES_NO) ? box_answer : wxOK;
        });
    }
    void TearDown() override
    {
        app::set_message_box_handler(previous);
        wxtest::destroy_now(frame);
    }
    // Shows the dialog modally, runs `drive` inside its loop and returns ShowModal's result.
    int run(app::DownloadDialog& dialog, std::function<void(app::DownloadDialog&)> drive)
    {
        dialog.CallAfter([&dialog, drive] {
            drive(dialog);
            // If drive left the dialog open, ending it with wxID_CANCEL keeps ShowModal from
            // waiting forever. A wxID_CANCEL result can therefore also mean the dialog was simply
            // left open.
            if (dialog.IsModal() && still_open_ends_with_cancel)
                dialog.EndModal(wxID_CANCEL);
        });
        return dialog.ShowModal();
    }
    wxString total(const app::DownloadDialog& dialog) const { return dialog.total_label()->GetLabel(); }

    wxFrame* frame = nullptr;
    app::message_box_handler_t previous;
    std::vector<std::string> boxes;
    int box_answer = wxNO;
    static constexpr bool still_open_ends_with_cancel = true;
};

TEST_F(DownloadDialogTest, ListsThePackagesSortedWithTheirColumns)
{
    // The expected order groups rows by contents type and then by file name without its folder.
    // Among the materials, B.zip comes before a.zip and b.zip, as in a byte comparison where
    // capitals come first.
    app::DownloadDialog dialog(frame, {package(L"lib/b.zip", "material", 1572864, true), package(L"a.zip", "asset", 10),
                                       package(L"env.zip", "environment", 1024, false, 0x20001),
                                       package(L"x/B.zip", "material", 5), package(L"a.zip", "material", 7),
                                       package(L"bg.zip", "background", 3)});
    EXPECT_EQ(dialog.GetTitle(), "Downloads available");
    EXPECT_EQ(urls(dialog.offered()),
              (std::vector<std::wstring>{L"a.zip", L"bg.zip", L"env.zip", L"x/B.zip", L"a.zip", L"lib/b.zip"}));
    wxListCtrl* list = dialog.list();
    ASSERT_EQ(list->GetItemCount(), 6);
    ASSERT_EQ(list->GetColumnCount(), 4);
    const char* headings[] = {"Package", "Version", "Contents", "Download Size"};
    for (int c = 0; c < 4; ++c) {
        wxListItem column;
        column.SetMask(wxLIST_MASK_TEXT);
        list->GetColumn(c, column);
        EXPECT_EQ(column.GetText(), headings[c]);
    }
    // The Package column drops the folder. Sizes use binary units with two decimals: 1572864 is
    // 1.5 × 1024 × 1024, shown as 1.50 MB, and 1024 is 1.00 KB.
    const std::vector<std::vector<std::string>> rows = {
        {"a.zip", "1.2.3", "Assets", "10.00 B"},         {"bg.zip", "1.2.3", "Backgrounds", "3.00 B"},
        {"env.zip", "2.0.1", "Environments", "1.00 KB"}, {"B.zip", "1.2.3", "Materials", "5.00 B"},
        {"a.zip", "1.2.3", "Materials", "7.00 B"},       {"b.zip", "1.2.3", "Materials", "1.50 MB"},
    };
    for (long r = 0; r < 6; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(list->GetItemText(r, c), rows[r][c]) << r << "," << c;
    // Only lib/b.zip was created checked, and it sorts to the last row.
    for (long r = 0; r < 6; ++r)
        EXPECT_EQ(list->IsItemChecked(r), r == 5) << r;
    EXPECT_EQ(total(dialog), "Total download size: 1.50 MB");
    // The dialog is at least 50 widths of the letter M wide.
    EXPECT_GE(dialog.GetSize().x, 50 * dialog.GetTextExtent("M").x);
}

TEST_F(DownloadDialogTest, TheTotalFollowsTheCheckBoxes)
{
    app::DownloadDialog dialog(frame, {package(L"a.zip", "asset", 1024, true), package(L"b.zip", "asset", 2048, true)});
    EXPECT_EQ(total(dialog), "Total download size: 3.00 KB");
    // Unchecking through the list control alone updates the label, so the total follows the list's
    // check state.
    dialog.list()->CheckItem(0, false);
    EXPECT_EQ(total(dialog), "Total download size: 2.00 KB");
    dialog.list()->CheckItem(1, false);
    EXPECT_EQ(total(dialog), "Total download size: 0.00 B");
    press(dialog.select_all_button());
    EXPECT_TRUE(dialog.list()->IsItemChecked(0) && dialog.list()->IsItemChecked(1));
    EXPECT_EQ(total(dialog), "Total download size: 3.00 KB");
}

TEST_F(DownloadDialogTest, DownloadNeedsAChoice)
{
    app::DownloadDialog dialog(frame, {package(L"a.zip", "asset", 10), package(L"b.zip", "asset", 20)});
    bool open_after = false;
    // The first press, with nothing checked, shows an error and leaves the dialog open. run then
    // cancels it, so the result is wxID_CANCEL.
    EXPECT_EQ(run(dialog,
                  [&](app::DownloadDialog& d) {
                      press(d.download_button());
                      open_after = d.IsModal();
                  }),
              wxID_CANCEL);
    EXPECT_TRUE(open_after);
    EXPECT_EQ(boxes, (std::vector<std::string>{"Error: Please select at least one package to download"}));

    // The same dialog is shown a second time; with one row checked, Download ends it with wxID_OK.
    EXPECT_EQ(run(dialog,
                  [](app::DownloadDialog& d) {
                      d.list()->CheckItem(1, true);
                      press(d.download_button());
                  }),
              wxID_OK);
    EXPECT_EQ(urls(dialog.chosen()), std::vector<std::wstring>{L"b.zip"});
}

TEST_F(DownloadDialogTest, LargeChoicesAreConfirmed)
{
    const std::uint64_t gib = std::uint64_t(1) << 30;
    const std::uint64_t half = std::uint64_t(1) << 63;
    struct large_case {
        const char* name;
        std::vector<app::package_record_t> packages;
        int answer;
        bool warned;
        int result;
    };
    // The limit is inclusive: exactly 1 GiB in total (gib - 10 plus 10) passes without a box. One
    // byte more asks first, and a No answer leaves wxID_CANCEL as the result.
    const large_case cases[] = {
        {"exactly 1 GiB", {package(L"a.zip", "asset", gib - 10, true), package(L"b.zip", "asset", 10, true)}, wxNO, false, wxID_OK},
        {"one byte more, No", {package(L"a.zip", "asset", gib + 1, true)}, wxNO, true, wxID_CANCEL},
        {"one byte more, Yes", {package(L"a.zip", "asset", gib + 1, true)}, wxYES, true, wxID_OK},
        // The total saturates instead of wrapping round to 0, which would skip the warning.
        {"two of 2^63, No", {package(L"a.zip", "asset", half, true), package(L"b.zip", "asset", half, true)}, wxNO, true, wxID_CANCEL},
    };
    for (const large_case& c : cases) {
        boxes.clear();
        box_answer = c.answer;
        app::DownloadDialog dialog(frame, c.packages);
        EXPECT_EQ(run(dialog, [](app::DownloadDialog& d) { press(d.download_button()); }), c.result) << c.name;
        ASSERT_EQ(boxes.size(), c.warned ? 1u : 0u) << c.name;
        if (c.warned) {
            EXPECT_EQ(boxes[0], "Warning: The selected download size is very large, and it can take some time. Download anyway? \n"
                                "You can always download the packages later by going to the menu Downloads -> Update Standard Library")
                << c.name;
        }
    }
    // Two times 2^63 would wrap to 0; the size stays at UINT64_MAX instead. That is 2^64 − 1
    // bytes, shown as 16777216.00 TB because 2^64 / 2^40 = 2^24.
    app::DownloadDialog saturated(frame, cases[3].packages);
    EXPECT_EQ(saturated.get_checked_size(), UINT64_MAX);
    EXPECT_EQ(total(saturated), "Total download size: 16777216.00 TB");
}

TEST_F(DownloadDialogTest, CancelAndTheCloseBoxChooseNothing)
{
    // The Cancel button and Close() must both end with wxID_CANCEL and leave chosen() empty.
    const std::vector<std::function<void(app::DownloadDialog&)>> closes = {
        [](app::DownloadDialog& d) { press(static_cast<wxButton*>(d.FindWindow(wxID_CANCEL))); },
        [](app::DownloadDialog& d) { d.Close(); }};
    for (std::size_t i = 0; i < closes.size(); ++i) {
        app::DownloadDialog dialog(frame, {package(L"a.zip", "asset", 10, true)});
        EXPECT_EQ(run(dialog, closes[i]), wxID_CANCEL) << i;
        EXPECT_TRUE(dialog.chosen().empty()) << i;
    }
}

// Escape from wherever the keyboard focus is in the dialog: the default Download button
// (where it starts) or the list after a click on a row. The key goes through the display
// as a user's does, so it reaches the window with the display's input focus: there is no
// window manager under test to give that to the new dialog, so the test gives it, as a
// window manager would (the pointer waits away from the dialog).
TEST_F(DownloadDialogTest, EscapeCancels)
{
    const std::vector<std::pair<const char*, std::function<wxWindow*(app::DownloadDialog&)>>> focus_cases = {
        {"Download button", [](app::DownloadDialog& d) -> wxWindow* { return d.download_button(); }},
        {"list", [](app::DownloadDialog& d) -> wxWindow* { return d.list(); }},
    };
    for (const auto& [name, focus] : focus_cases) {
        app::DownloadDialog dialog(frame, {package(L"a.zip", "asset", 10, true)});
        dialog.Centre(wxBOTH);
        // answer_next_modal runs this once the modal loop has started. If Escape has not closed
        // the dialog within the wait_until limit, it is ended with wxID_ABORT so the test fails
        // instead of hanging.
        wxtest::answer_next_modal([&, name = name, focus = focus](wxDialog&) {
            wxtest::give_input_focus(focus(dialog));
            wxtest::press_key(WXK_ESCAPE);
            if (!wxtest::wait_until([&] { return !dialog.IsModal(); }, 5000)) {
                ADD_FAILURE() << name << ": Escape left the dialog open";
                dialog.EndModal(wxID_ABORT);
            }
        });
        EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL) << name;
        EXPECT_TRUE(dialog.chosen().empty()) << name;
    }
}

TEST_F(DownloadDialogTest, ChoosingShowsTheDialogOverTheWindow)
{
    // choose_packages shows the dialog modally itself, so Download is pressed from the modal hook;
    // a dialog of another type fails the assertion.
    wxtest::answer_next_modal([](wxDialog& d) {
        auto* dialog = dynamic_cast<app::DownloadDialog*>(&d);
        ASSERT_NE(dialog, nullptr) << d.GetTitle();
        press(dialog->download_button());
    });
    EXPECT_EQ(urls(app::choose_packages(frame, {package(L"a.zip", "asset", 10, true)})), std::vector<std::wstring>{L"a.zip"});
}

} // namespace
