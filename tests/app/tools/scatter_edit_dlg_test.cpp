// The scatter entry editor: committing its fields (range, comparison, display), its
// choices, and the pop-up's place and deactivation.

#include "app/tools/scatter_edit_dlg.h"

#include "app/core/application/app_manager.h"
#include "app/core/scatter/scatter_settings.h"

#include "scenix/params.h"

#include "support/wx_test.h"

#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

namespace sp = scenix::params;

// Shows a ScatterEditDlg on a frame, editing a default asset entry whose file does not exist.
// Every change reported by the editor adds one to `changes`.
class ScatterEdit : public testing::Test {
protected:
    void SetUp() override
    {
        parent = wxtest::make_frame(wxSize(300, 200));
        dialog = new app::ScatterEditDlg(parent, &manager, "Edit Asset", wxDefaultPosition, wxDefaultSize,
                                         wxSIMPLE_BORDER | wxSTAY_ON_TOP | wxTAB_TRAVERSAL | wxCLIP_CHILDREN);
        entry = app::make_asset_entry();
        entry[sp::_file_path_] = std::string("/nowhere/Chair.lxa");
        // The callback passed here is the one the editor calls after each stored change.
        dialog->edit(entry, [this] { ++changes; });
        wxtest::pump();
    }
    void TearDown() override
    {
        // The dialog is destroyed before its parent frame.
        wxtest::destroy_now(dialog);
        wxtest::destroy_now(parent);
    }

    // Finds a field's index in scatter_edit_fields by its label. An unknown label records a
    // failure and returns 0, so the test goes on but fails.
    std::size_t row(const char* label) const
    {
        const auto& fields = app::scatter_edit_fields();
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (std::string(fields[i].label) == label)
                return i;
        ADD_FAILURE() << "no row " << label;
        return 0;
    }
    // The casts assume the control at that row is of the named kind, which the labels used below
    // match.
    wxTextCtrl* text(const char* label) const { return static_cast<wxTextCtrl*>(dialog->control(row(label))); }
    wxChoice* choice(const char* label) const { return static_cast<wxChoice*>(dialog->control(row(label))); }

    // The field loses the keyboard focus with `typed` in it.
    void commit(const char* label, const wxString& typed)
    {
        // ChangeValue sends no event, so only the focus-loss event processed below commits the
        // text, as leaving the field would.
        wxTextCtrl* field = text(label);
        field->ChangeValue(typed);
        wxFocusEvent lost(wxEVT_KILL_FOCUS, field->GetId());
        lost.SetEventObject(field);
        field->ProcessWindowEvent(lost);
    }
    // Reads the editor's current entry, which throws if the key is missing or not a float.
    float stored(const char* key) const { return boost::any_cast<float>(dialog->get_params().at(plexo::ustring(key))); }

    app::app_manager_t manager{nullptr};
    wxFrame* parent = nullptr;
    app::ScatterEditDlg* dialog = nullptr;
    plexo::any_map entry;
    int changes = 0;
};

TEST_F(ScatterEdit, ValuesAreClampedIntoTheirRangesAndShownAsStored)
{
    struct row_t {
        const char* label;
        const char* key;
        const char* typed;
        float stored;
        const char* shown;
    };
    // Each row gives the text typed, the float stored and the text shown afterwards. For example,
    // 500 is clamped to the rotation maximum of 360, and -0.5 is raised to the scale minimum of
    // 0.001. The shown text also depends on the value's size: 250000 is shown as 2.5e+05.
    for (const row_t& r : {row_t{"Random RX Max", "x rnd rot max", "500", 360.f, "360.0"},
                           row_t{"Random Scale Min", "rnd sc min", "-0.5", 0.001f, "0.001"},
                           row_t{"Bias X", "x bias", "1.23456", 1.23456f, "1.235"},
                           row_t{"Bias Y", "y bias", "1234.5", 1234.5f, "1234.5"},
                           row_t{"Bias Z", "z bias", "250000", 250000.f, "2.5e+05"},
                           row_t{"Random Bias X", "x rnd bias", "  -7", -7.f, "-7.000"},
                           // A minimum above its maximum is kept as typed.
                           row_t{"Random RZ Min", "z rnd rot min", "90", 90.f, "90.00"}}) {
        const int before = changes;
        commit(r.label, r.typed);
        EXPECT_FLOAT_EQ(stored(r.key), r.stored) << r.label;
        EXPECT_EQ(text(r.label)->GetValue(), r.shown) << r.label;
        EXPECT_EQ(changes, before + 1) << r.label;
    }
    // Storing a minimum of 90 does not move the maximum, which stays 0.
    EXPECT_FLOAT_EQ(stored("z rnd rot max"), 0.f);
}

TEST_F(ScatterEdit, TextThatIsNoFiniteNumberOnlyRestoresTheField)
{
    // Trailing text, a trailing space, an empty field, nan, infinities and the overflowing 1e999
    // are all rejected: the field goes back to the stored 0.0, and no callback is made.
    for (const char* typed : {"abc", "12abc", "1 ", "", "nan", "inf", "-infinity", "1e999"}) {
        commit("Bias X", typed);
        EXPECT_EQ(text("Bias X")->GetValue(), "0.0") << typed;
        EXPECT_FLOAT_EQ(stored("x bias"), 0.f) << typed;
    }
    commit("Proportion", "nan");
    // nan leaves the stored proportion of 1 and is not clamped to a bound.
    EXPECT_FLOAT_EQ(stored(sp::_proportion_.string().c_str()), 1.f) << "not the upper bound";
    EXPECT_EQ(changes, 0);
}

TEST_F(ScatterEdit, AChangeOfAtMostOneHundredThousandthStoresNothing)
{
    commit("Bias X", "2.5");
    ASSERT_EQ(changes, 1);
    // 2.500009 differs from 2.5 by 0.000009, within the 0.00001 limit, so nothing is stored and
    // the typed text is not replaced.
    for (const char* typed : {"2.5", "2.50000", "2.500009"}) {
        commit("Bias X", typed);
        EXPECT_EQ(changes, 1) << typed;
        EXPECT_EQ(text("Bias X")->GetValue(), typed) << "left as typed";
    }
    EXPECT_FLOAT_EQ(stored("x bias"), 2.5f);
    // Out of range but clamped to the stored value: nothing stored, the field shows it.
    commit("Random RX Max", "360");
    commit("Random RX Max", "400");
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(text("Random RX Max")->GetValue(), "360.0");
}

TEST_F(ScatterEdit, AMissingScaleShowsOneAndTypingOneStoresIt)
{
    plexo::any_map bare = entry;
    bare.erase(plexo::ustring("rnd sc min"));
    // The second edit drops the scale key; the field shows 1.0 when the key is missing.
    dialog->edit(bare, [this] { ++changes; });
    EXPECT_EQ(text("Random Scale Min")->GetValue(), "1.0");
    commit("Random Scale Min", "1");
    // The missing key counts as 0 when comparing, so typing 1 is a change that stores the key.
    EXPECT_EQ(changes, 1) << "compared with 0, not with the value shown";
    EXPECT_FLOAT_EQ(stored("rnd sc min"), 1.f);
}

TEST_F(ScatterEdit, EnterCommitsAndSelectsTheText)
{
    wxTextCtrl* field = text("Bias Z");
    field->ChangeValue("0.5");
    wxCommandEvent enter(wxEVT_TEXT_ENTER, field->GetId());
    enter.SetEventObject(field);
    field->ProcessWindowEvent(enter);
    EXPECT_FLOAT_EQ(stored("z bias"), 0.5f);
    EXPECT_EQ(changes, 1);
    long from = -1, to = -1;
    field->GetSelection(&from, &to);
    // Enter selects the whole text, from 0 to the last position.
    EXPECT_EQ(from, 0);
    EXPECT_EQ(to, field->GetLastPosition());
}

TEST_F(ScatterEdit, ChoicesAreSortedAndStoreTheirValues)
{
    wxChoice* align = choice("Align X");
    // The four alignment names are listed in alphabetical order.
    ASSERT_EQ(align->GetCount(), 4u);
    EXPECT_EQ(align->GetString(0), "Center");
    EXPECT_EQ(align->GetString(1), "Max");
    EXPECT_EQ(align->GetString(2), "Min");
    EXPECT_EQ(align->GetString(3), "Pivot");
    // Each choice opens on the value stored in the entry.
    EXPECT_EQ(align->GetStringSelection(), "Center") << "the entry's own value";
    EXPECT_EQ(choice("Align Z")->GetStringSelection(), "Min");
    EXPECT_EQ(choice("Direction Align")->GetCount(), 8u);
    EXPECT_EQ(choice("Direction Align")->GetStringSelection(), "Positive Z-Axis");

    align->SetStringSelection("Max");
    wxCommandEvent chosen(wxEVT_CHOICE, align->GetId());
    chosen.SetEventObject(align);
    // SetInt fills in the index that a real choice event would carry.
    chosen.SetInt(align->GetSelection());
    align->ProcessWindowEvent(chosen);
    EXPECT_EQ(boost::any_cast<plexo::ustring>(dialog->get_params().at(plexo::ustring("x align"))), sp::_max_);
    EXPECT_EQ(changes, 1);

    // A value no entry has leaves the selection alone.
    plexo::any_map odd = entry;
    // A direction align value that is not among the choices; the earlier selection stays as it
    // was.
    odd[sp::_dir_align_] = sp::_normal_;
    // An empty callback is passed for this edit.
    dialog->edit(odd, {});
    EXPECT_EQ(choice("Direction Align")->GetStringSelection(), "Positive Z-Axis");
}

TEST_F(ScatterEdit, AnotherEditReplacesEntryAndCallback)
{
    int second = 0;
    plexo::any_map other = entry;
    other[plexo::ustring("y bias")] = 4.f;
    // A second edit replaces the entry and the callback, so the first counter no longer moves.
    dialog->edit(other, [&] { ++second; });
    EXPECT_EQ(text("Bias Y")->GetValue(), "4.000");
    commit("Bias Y", "5");
    EXPECT_EQ(second, 1);
    EXPECT_EQ(changes, 0) << "the first callback was dropped";
    // Keys the editor has no field for are kept in its entry.
    EXPECT_EQ(dialog->get_params().at(sp::_file_path_).type(), typeid(std::string)) << "other keys stay";
}

TEST_F(ScatterEdit, DeactivationHidesThePopUpAndCommitsTheEditedField)
{
    ASSERT_TRUE(dialog->IsShown());
    wxTextCtrl* field = text("Bias X");
    // The field must have the focus, so that losing it on deactivation commits the changed text.
    field->SetFocus();
    wxtest::pump();
    field->ChangeValue("3");
    // Another window takes the activation, as a click on the scatter dialog would.
    parent->Raise();
    parent->SetFocus();
    wxActivateEvent away(wxEVT_ACTIVATE, false, dialog->GetId());
    away.SetEventObject(dialog);
    dialog->ProcessWindowEvent(away);
    // Both the hiding and the commit are waited for, since they follow the deactivation through
    // the event loop.
    EXPECT_TRUE(wxtest::wait_until([&] { return !dialog->IsShown(); }));
    EXPECT_TRUE(wxtest::wait_until([&] { return changes == 1; })) << "the field lost the focus and committed";
    EXPECT_FLOAT_EQ(stored("x bias"), 3.f);
}

TEST(ScatterEditPosition, BesideTheParentOrLeftOfItAtTheDisplaysEdge)
{
    // The pop-up goes right of the parent, 10 pixels from its right edge: 100 + 300 + 10 = 410, at
    // the parent's top.
    EXPECT_EQ(app::scatter_edit_position(wxRect(100, 50, 300, 400), 200, 1280), wxPoint(410, 50));
    // 900 + 300 + 200 = 1400 is beyond the 1280 display width, so the pop-up goes left of the
    // parent: 900 - 200 - 10 = 690.
    EXPECT_EQ(app::scatter_edit_position(wxRect(900, 50, 300, 400), 200, 1280), wxPoint(690, 50));
    // 780 + 300 + 200 = 1280 equals the display width and still counts as fitting, so the pop-up
    // stays right at 780 + 300 + 10.
    EXPECT_EQ(app::scatter_edit_position(wxRect(780, 0, 300, 400), 200, 1280), wxPoint(1090, 0)) << "1280 is still inside";
}

} // namespace
