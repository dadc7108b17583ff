/*
 * Tests DialogLayoutCheck, which reports dialog layout problems as text lines. The static check
 * first gives an optional name line: the title, the client size, and counts of shown controls and
 * buttons. It then adds one line, in child order, for each control smaller than its effective
 * minimum size. Built as an object with a writer and the same flag, it checks each dialog once it
 * is shown, and stops when the object is destroyed. make_dialog builds a fitted dialog, and
 * squeeze shrinks it to produce shortfalls.
 */
#include "app/ui/dialog_layout_check.h"
#include "app/ui/fit_dialog.h"

#include "support/wx_test.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <string>
#include <vector>

namespace {

using app::DialogLayoutCheck;

// A label and a text field above a panel that holds a button and a hidden button; the
// panel takes what room is left.
wxDialog* make_dialog(wxWindow* owner)
{
    auto* dialog = new wxDialog(owner, wxID_ANY, "Layout");
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticText(dialog, wxID_ANY, "Name"), 0, wxALL, 5);
    column->Add(new wxTextCtrl(dialog, wxID_ANY), 0, wxEXPAND | wxALL, 5);
    auto* panel = new wxPanel(dialog);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxButton(panel, wxID_OK, "Go"), 1, wxEXPAND);
    auto* hidden = new wxButton(panel, wxID_ANY, "Hidden");
    hidden->Hide();
    row->Add(hidden);
    panel->SetSizer(row);
    column->Add(panel, 1, wxEXPAND | wxALL, 5);
    dialog->SetSizer(column);
    // Sized to what its sizers ask for, so no control starts below its least size.
    app::fit_dialog(*dialog);
    return dialog;
}

// Takes `less` from the dialog's fitted client area and lays it out again.
void squeeze(wxDialog& dialog, const wxSize& less)
{
    // Shrinks the client area and relays the sizers so the children really get smaller.
    dialog.SetClientSize(dialog.GetClientSize() - less);
    dialog.Layout();
    // The panel is the dialog's last child, created after the label and the field. Its own sizer
    // is laid out explicitly so the button takes the new size at once.
    dialog.GetChildren().back()->Layout(); // the panel
}

// The expected name line, built from the current client size; the counts 3 and 1 hold only for
// make_dialog's dialog.
std::string name_line(const wxDialog& dialog)
{
    const wxSize client = dialog.GetClientSize();
    return "Dialog \"Layout\" shown at " + std::to_string(client.x) + "x" + std::to_string(client.y) + ": 3 controls, 1 buttons";
}

class DialogLayoutCheckTest : public testing::Test {
protected:
    void SetUp() override { owner = wxtest::make_frame(wxSize(500, 400)); }
    void TearDown() override { wxtest::destroy_now(owner); }

    wxFrame* owner = nullptr;
};

TEST_F(DialogLayoutCheckTest, AFittedDialogHasOnlyItsOwnLine)
{
    wxDialog* dialog = make_dialog(owner);
    // With true the name line is written even when nothing falls short.
    EXPECT_EQ(DialogLayoutCheck::check(*dialog, true), std::vector<std::string>{name_line(*dialog)})
        << "the label, the field and the shown button are counted; the panel is no control, the hidden button is not shown";
    // With false a fitted dialog gives no line at all.
    EXPECT_TRUE(DialogLayoutCheck::check(*dialog, false).empty());
    wxtest::destroy_now(dialog);
}

TEST_F(DialogLayoutCheckTest, EveryControlBelowItsLeastSizeIsNamedWithBothSizes)
{
    struct row_t {
        const char* name;
        wxSize less;
        std::vector<std::string> controls; // in the order of the dialog's children
    };
    const row_t rows[] = {
        {"lower: the panel's button loses height", wxSize(0, 20), {"wxButton \"Go\""}},
        {"narrower: the field and the button lose width, the label keeps its own", wxSize(40, 0), {"wxTextCtrl", "wxButton \"Go\""}},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        wxDialog* dialog = make_dialog(owner);
        squeeze(*dialog, r.less);
        const std::vector<std::string> lines = DialogLayoutCheck::check(*dialog, false);
        // One line per control that falls short, and none for controls that still fit.
        ASSERT_EQ(lines.size(), r.controls.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            const std::string prefix = "Dialog \"Layout\": " + r.controls[i] + " is ";
            // rfind from position 0 tests for a prefix.
            EXPECT_EQ(lines[i].rfind(prefix, 0), 0u) << lines[i];
            EXPECT_NE(lines[i].find(", less than its least size "), std::string::npos) << lines[i];
        }
        wxButton* go = dynamic_cast<wxButton*>(dialog->FindWindow(wxID_OK));
        ASSERT_NE(go, nullptr);
        const wxSize size = go->GetSize();
        const wxSize least = go->GetEffectiveMinSize();
        // The last line carries the button's current size and its effective minimum, each as WxH.
        EXPECT_EQ(lines.back(), "Dialog \"Layout\": wxButton \"Go\" is " + std::to_string(size.x) + "x" + std::to_string(size.y) +
                                    ", less than its least size " + std::to_string(least.x) + "x" + std::to_string(least.y));
        wxtest::destroy_now(dialog);
    }
}

TEST_F(DialogLayoutCheckTest, EachDialogShownIsCheckedOnceItIsUp)
{
    std::vector<std::string> written;
    {
        // Dialogs are watched only while this object lives; the writer appends each line it is
        // given.
        const DialogLayoutCheck check([&](const std::string& line) { written.push_back(line); }, true);

        // A dialog without controls of the toolkit's own is a native one that GTK lays out:
        // no line, before the fitted dialog's.
        auto* bare = new wxDialog(owner, wxID_ANY, "Bare");
        bare->Show();
        wxDialog* fitted = make_dialog(owner);
        fitted->Show();
        // Lines come only once a dialog is up, so the test waits for the first one. It then pumps
        // a little longer to catch any late line from either dialog.
        ASSERT_TRUE(wxtest::wait_until([&] { return !written.empty(); }));
        wxtest::pump(100);
        EXPECT_EQ(written, std::vector<std::string>{name_line(*fitted)});
        wxtest::destroy_now(fitted);
        wxtest::destroy_now(bare);

        written.clear();
        wxDialog* squeezed = make_dialog(owner);
        // Squeezed before it is shown, so the check finds the shortfall as the dialog comes up.
        squeeze(*squeezed, wxSize(0, 20));
        squeezed->Show();
        // The name line comes first, then the button's shortfall.
        ASSERT_TRUE(wxtest::wait_until([&] { return written.size() == 2; }));
        EXPECT_EQ(written[0], name_line(*squeezed));
        EXPECT_EQ(written[1].rfind("Dialog \"Layout\": wxButton \"Go\" is ", 0), 0u) << written[1];
        wxtest::destroy_now(squeezed);
    }
    // Gone with the check: nothing sees the next dialog.
    written.clear();
    wxDialog* later = make_dialog(owner);
    squeeze(*later, wxSize(0, 20));
    later->Show();
    // There is nothing to wait for, so events are pumped for a fixed time in which a live check
    // would have written.
    wxtest::pump(300);
    EXPECT_TRUE(written.empty());
    wxtest::destroy_now(later);
}

TEST_F(DialogLayoutCheckTest, WithoutTheDialogsLinesOnlyShortfallsAreWritten)
{
    std::vector<std::string> written;
    // With false only shortfall lines reach the writer.
    const DialogLayoutCheck check([&](const std::string& line) { written.push_back(line); }, false);
    wxDialog* fitted = make_dialog(owner);
    fitted->Show();
    wxDialog* squeezed = make_dialog(owner);
    squeeze(*squeezed, wxSize(0, 20));
    squeezed->Show();
    ASSERT_TRUE(wxtest::wait_until([&] { return !written.empty(); }));
    wxtest::pump(100);
    ASSERT_EQ(written.size(), 1u) << "the fitted dialog writes nothing";
    EXPECT_EQ(written[0].rfind("Dialog \"Layout\": wxButton \"Go\" is ", 0), 0u) << written[0];
    wxtest::destroy_now(squeezed);
    wxtest::destroy_now(fitted);
}

} // namespace
