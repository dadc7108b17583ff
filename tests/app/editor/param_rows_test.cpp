/*
 * Exercises the editor's parameter rows (float, check box, text, and two-value) inside a test
 * frame by setting values, sending synthesized focus, Enter and scroll events, and recording what
 * each row reports through its callback. RowTest gives each test a frame whose grid bag sizer the
 * rows place their controls into, plus the UI style derived from that frame. The fixtures that own
 * a row destroy it in rows_gone before the frame is destroyed. Most tests compare the recorded
 * (value, final) reports and the field text against the expected clamping, rounding and commit
 * rules.
 */
#include "app/editor/bool_param.h"
#include "app/editor/float_param.h"
#include "app/editor/string_param.h"
#include "app/editor/vec2_param.h"
#include "app/ui/ui_style.h"
#include "support/stderr_capture.h"
#include "support/wx_test.h"

#include <gtest/gtest.h>

#include <wx/gbsizer.h>
#include <wx/tooltip.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using app::vec2f;

// Simulates focus leaving the field by handing a kill-focus event straight to the control's
// handlers, so no real focus change or event loop is needed and the handlers have run when this
// returns.
void leave(wxTextCtrl* field)
{
    wxFocusEvent event(wxEVT_KILL_FOCUS, field->GetId());
    event.SetEventObject(field);
    field->ProcessWindowEvent(event);
}

// Simulates pressing Enter in the field; like leave, the row's handler runs synchronously inside
// ProcessWindowEvent.
void enter(wxTextCtrl* field)
{
    wxCommandEvent event(wxEVT_TEXT_ENTER, field->GetId());
    event.SetEventObject(field);
    field->ProcessWindowEvent(event);
}

bool whole_text_selected(wxTextCtrl* field)
{
    long from = 0, to = 0;
    field->GetSelection(&from, &to);
    // The to > 0 check keeps an empty field, where 0..0 is trivially the whole range, from
    // counting as selected.
    return from == 0 && to == field->GetLastPosition() && to > 0;
}

class RowTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets a fresh frame with the grid bag sizer as its sizer; the style is derived
        // from this frame, so it must exist first.
        frame = wxtest::make_frame(wxSize(420, 200));
        grid = new wxGridBagSizer();
        frame->SetSizer(grid);
        style = app::derive_ui_style(frame);
    }
    void TearDown() override
    {
        // Rows are destroyed before the frame so their destructors run while the controls they
        // point to still exist.
        rows_gone();
        wxtest::destroy_now(frame);
    }
    // Hook for fixtures that own a row; the base fixture owns none.
    virtual void rows_gone() {}
    void lay_out()
    {
        frame->Layout();
        // Pumps pending events after Layout so sizes and shown states are settled before the test
        // reads them.
        wxtest::pump(50);
    }

    wxFrame* frame = nullptr;
    wxGridBagSizer* grid = nullptr;
    app::ui_style_t style;
};

// ---- float row --------------------------------------------------------------------------

struct float_report {
    float value;
    bool final;
    bool operator==(const float_report&) const = default;
};

class FloatRowTest : public RowTest {
protected:
    void make_row(bool has_button = false)
    {
        // The row's range is 1 to 170 for both the typed value and the slider, so the slider's
        // 0..1000 positions map onto 169 units.
        row = std::make_unique<app::FloatParam>(
            frame, style, grid, 0, "Field of View",
            [this](float v, bool final) {
                reports.push_back({v, final});
                // Returning accept lets a test make the row see its step refused.
                return accept;
            },
            [] {}, [](bool) {}, 3, has_button, 1.0f, 170.0f, 1.0f, 170.0f);
        grid->AddGrowableCol(1);
        lay_out();
    }
    void rows_gone() override { row.reset(); }

    // The page's value is v, then the text is typed and committed with Enter.
    void type_at(float v, const char* text)
    {
        // Setting the value first, then clearing reports, makes the page's starting value known
        // and drops nothing but setup noise; ChangeValue changes the text without raising a text
        // event.
        row->SetValue(v);
        reports.clear();
        row->field->ChangeValue(wxString::FromUTF8(text));
        enter(row->field);
    }
    void slide_to(int position, wxEventType type)
    {
        // The slider's value is written before the event so the row sees the new position however
        // it reads it.
        row->slider->value = position;
        wxScrollEvent event(type, row->slider->GetId(), position);
        event.SetEventObject(row->slider);
        row->slider->ProcessWindowEvent(event);
    }

    std::unique_ptr<app::FloatParam> row;
    std::vector<float_report> reports;
    bool accept = true;
};

TEST_F(FloatRowTest, ShowsValuesInTheWidgetFormat)
{
    make_row();
    EXPECT_EQ(row->field->GetValue(), "1.0") << "a new row";
    struct case_t {
        float value;
        const char* text;
    };
    for (const case_t c : {case_t{0, "0.0"}, case_t{1, "1.0"}, case_t{0.5f, "0.500"}, case_t{50, "50.00"},
                           case_t{5000, "5000.0"}, case_t{250000, "2.5e+05"}}) {
        row->SetValue(c.value);
        EXPECT_EQ(row->field->GetValue(), c.text) << c.value;
    }
    row->SetValue(500);
    // 500 is above the 170 maximum, so the thumb stops at position 1000; value 1 is the minimum
    // and maps to position 0, and NaN also lands there.
    EXPECT_EQ(row->slider->value, 1000) << "past the slider's range the thumb stays at the end";
    row->SetValue(1);
    EXPECT_EQ(row->slider->value, 0);
    row->SetValue(std::nanf(""));
    EXPECT_EQ(row->slider->value, 0);
    EXPECT_TRUE(reports.empty()) << "SetValue never reports";
}

TEST_F(FloatRowTest, TypedValuesAreClampedAndCommittedOnce)
{
    make_row();
    struct case_t {
        float at;
        const char* typed;
        // 0 can serve as the "nothing reported" marker because the minimum is 1, so no case
        // commits 0.
        float committed; // 0: nothing reported
        const char* shown;
    };
    const case_t cases[] = {
        {30, "45", 45, "45.00"},        {30, "1000", 170, "170.0"},  {30, "inf", 170, "170.0"},
        {30, "0", 1, "1.0"},            {30, "abc", 0, "30.00"},     {30, "12x", 0, "30.00"},
        {30, "1e999", 0, "30.00"},      {30, "nan", 0, "30.00"},     {30, "30.000001", 0, "30.000001"},
        {1, "0", 0, "1.0"}, // clamped to the value it has: the field is rewritten, nothing reported
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.typed);
        type_at(c.at, c.typed);
        if (c.committed != 0) {
            // A committed typed value is reported twice: first as a live step, then as the final
            // one.
            EXPECT_EQ(reports, (std::vector<float_report>{{c.committed, false}, {c.committed, true}}));
            EXPECT_FLOAT_EQ(row->GetValue(), c.committed);
        } else {
            EXPECT_TRUE(reports.empty());
            EXPECT_FLOAT_EQ(row->GetValue(), c.at);
        }
        EXPECT_EQ(row->field->GetValue(), c.shown);
        // Checked for every case, including rejected text, since the field is rewritten on each
        // Enter.
        EXPECT_TRUE(whole_text_selected(row->field)) << "Enter selects the whole text";
    }
}

TEST_F(FloatRowTest, LeavingTheFieldUneditedKeepsTheUnroundedValue)
{
    make_row();
    // Each value is shown rounded; focus passing through the field must not store the text.
    for (const float at : {33.33333f, 1.234567f, 150.0625f, 169.99999f}) {
        SCOPED_TRACE(at);
        row->SetValue(at);
        reports.clear();
        leave(row->field);
        EXPECT_TRUE(reports.empty());
        EXPECT_EQ(row->GetValue(), at);
    }
    // An edited text commits what was typed.
    row->SetValue(33.33333f);
    row->field->ChangeValue("33.330");
    leave(row->field);
    // The edited text "33.330" differs from what was shown, so it is parsed and committed as
    // 33.33.
    EXPECT_EQ(reports, (std::vector<float_report>{{33.33f, false}, {33.33f, true}}));
}

TEST_F(FloatRowTest, RefusedTypedValueSendsNoFinalStep)
{
    make_row();
    accept = false;
    type_at(30, "60");
    // Only the live step is sent; because it was refused, no final step follows.
    EXPECT_EQ(reports, (std::vector<float_report>{{60, false}}));
}

TEST_F(FloatRowTest, DragReportsLiveStepsThenOneFinal)
{
    make_row();
    row->SetValue(30);
    slide_to(100, wxEVT_SCROLL_THUMBTRACK);
    slide_to(200, wxEVT_SCROLL_THUMBTRACK);
    slide_to(200, wxEVT_SCROLL_THUMBRELEASE);
    // Position 200 of 1000 is 0.2 of the 169-unit span: 0.2 * 169 + 1 = 34.8.
    const float at_200 = 200.0f / 1000.0f * 169.0f + 1.0f;
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_FALSE(reports[0].final);
    EXPECT_EQ(reports[1], (float_report{at_200, false}));
    EXPECT_EQ(reports[2], (float_report{at_200, true}));
    EXPECT_EQ(row->field->GetValue(), app::format_param_value(at_200));

    // A click on the track (a release without a drag) still ends with the final step.
    reports.clear();
    // A release with no preceding thumb-track still yields a live step and then the final one.
    slide_to(500, wxEVT_SCROLL_THUMBRELEASE);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_FALSE(reports[0].final);
    EXPECT_TRUE(reports[1].final);
}

TEST_F(FloatRowTest, RefusedDragStepSkipsTheFinalAndTheThumbReturns)
{
    make_row();
    row->SetValue(30);
    accept = false;
    slide_to(300, wxEVT_SCROLL_THUMBTRACK);
    // The thumb position after the refused step is recorded so the release can be checked against
    // it.
    const int thumb = row->slider->value;
    slide_to(600, wxEVT_SCROLL_THUMBRELEASE);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_FALSE(reports[0].final);
    EXPECT_EQ(row->slider->value, thumb) << "the thumb goes back to the declined step";

    // The declined gesture is over: the next click on the track counts.
    accept = true;
    reports.clear();
    slide_to(700, wxEVT_SCROLL_THUMBRELEASE);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_TRUE(reports[1].final);
}

TEST_F(FloatRowTest, ThirdColumnHoldsTheButtonOrASpacer)
{
    make_row(false);
    ASSERT_NE(row->extra, nullptr);
    EXPECT_EQ(row->button, nullptr);
    // With no button the third column holds a plain panel, which carries wx's default panel name.
    EXPECT_EQ(row->extra->GetName(), "panel");
    row->SetToolTip(new wxToolTip("ignored")); // no button: nothing happens, nothing leaks
    EXPECT_TRUE(row->Show(false));
    EXPECT_FALSE(row->extra->IsShown());
    EXPECT_FALSE(row->slider->IsShown());
}

// A page that makes a row again drops the old one while its controls stay.
TEST_F(FloatRowTest, ControlsOutlivingTheRowNoLongerReachIt)
{
    make_row();
    wxTextCtrl* field = row->field;
    // The frame still owns the field after the row is gone, so events can still reach it; the test
    // expects them to reach no callback.
    row.reset();
    field->ChangeValue("12");
    enter(field);
    leave(field);
    EXPECT_TRUE(reports.empty());
}

// ---- check box ------------------------------------------------------------------------

TEST_F(RowTest, CheckBoxReportsClicksOnly)
{
    std::vector<bool> reports;
    app::BoolParam row(frame, style, grid, 0, "Visible", [&](bool v) {
        reports.push_back(v);
        return true;
    });
    lay_out();
    EXPECT_EQ(row.check_box->Get3StateValue(), wxCHK_CHECKED) << "a new row is checked";
    // SetValue takes 2 as the undetermined third state.
    row.SetValue(2);
    EXPECT_EQ(row.check_box->Get3StateValue(), wxCHK_UNDETERMINED);
    row.SetValue(true);
    row.SetValue(2);
    EXPECT_TRUE(reports.empty()) << "SetValue is silent";

    // A point 8 pixels in, at half the height, lies over the box at the control's left edge.
    const wxPoint inside(8, row.check_box->GetClientSize().y / 2);
    wxtest::click(row.check_box, inside);
    // The simulated click goes through the event loop, so the report is waited for rather than
    // checked at once.
    ASSERT_TRUE(wxtest::wait_until([&] { return reports.size() == 1; }));
    EXPECT_FALSE(reports[0]) << "a click on an undetermined box unchecks it";
    wxtest::click(row.check_box, inside);
    ASSERT_TRUE(wxtest::wait_until([&] { return reports.size() == 2; }));
    EXPECT_TRUE(reports[1]);
    EXPECT_EQ(row.state, wxCHK_CHECKED);

    EXPECT_TRUE(row.Show(false));
    EXPECT_FALSE(row.check_box->IsShown());
    EXPECT_NE(grid->FindItem(row.check_box), nullptr) << "hidden, not removed";
}

// ---- text row -------------------------------------------------------------------------

TEST_F(RowTest, TextRowReportsChangedTextAsUtf8)
{
    std::vector<std::string> reports;
    app::StringParam row(frame, style, grid, 0, "Name", [&](const std::string& s) {
        reports.push_back(s);
        return true;
    });
    lay_out();
    // The field shows "Text" while the row's kept text starts empty, so the first leave counts as
    // a change.
    EXPECT_EQ(row.field->GetValue(), "Text");
    leave(row.field);
    EXPECT_EQ(reports, std::vector<std::string>{"Text"}) << "the kept text starts empty";
    leave(row.field);
    EXPECT_EQ(reports.size(), 1u) << "unchanged: nothing";

    const std::string greeting = "Gr\xC3\xBC\xC3\x9F" "e \xE2\x9C\x93"; // "Grüße ✓"
    // SetValue updates the kept text too, so leaving afterwards reports nothing.
    row.SetValue(greeting);
    EXPECT_EQ(row.field->GetValue(), wxString::FromUTF8(greeting));
    leave(row.field);
    EXPECT_EQ(reports.size(), 1u);
    row.field->ChangeValue(wxString::FromUTF8(greeting + "!"));
    enter(row.field);
    EXPECT_EQ(reports.back(), greeting + "!");
    EXPECT_TRUE(whole_text_selected(row.field));

    row.field->ChangeValue("");
    leave(row.field);
    EXPECT_EQ(reports.back(), "") << "the empty text is a change too";
}

TEST_F(RowTest, TextRowShowsBytesThatAreNotUtf8)
{
    std::vector<std::string> reports;
    app::StringParam row(frame, style, grid, 0, "Name", [&](const std::string& s) {
        reports.push_back(s);
        return true;
    });
    row.SetValue("\xFF\x41");
    // The test expects the invalid byte to be shown as a replacement character, followed by the
    // readable byte.
    EXPECT_EQ(row.field->GetValue(), wxString(L"\uFFFDA"));
    leave(row.field);
    EXPECT_TRUE(reports.empty()) << "the field as shown is the kept text";
}

TEST_F(RowTest, TextRowInABoxSizer)
{
    auto* list = new wxBoxSizer(wxVERTICAL);
    frame->SetSizer(list);
    // Passing a box sizer makes the row build its own horizontal box, with a spacer in place of a
    // button; the callback is null.
    app::StringParam row(frame, style, list, 0, "Name", nullptr, 3);
    ASSERT_NE(row.box, nullptr);
    ASSERT_NE(row.spacer, nullptr);
    // The spacer takes the style's button size.
    EXPECT_EQ(row.spacer->GetSize(), style.button_size);
    leave(row.field); // no callback: nothing to call
    EXPECT_TRUE(row.Show(false));
    EXPECT_FALSE(row.field->IsShown());
    EXPECT_FALSE(row.spacer->IsShown());
}

// ---- two-value row --------------------------------------------------------------------

class Vec2RowTest : public RowTest {
protected:
    void make_row(bool toggle_on, vec2f max, const wxBitmap& button_bitmap = wxBitmap())
    {
        // Two 16 by 16 bitmaps serve as the toggle's normal and pressed images.
        wxBitmap toggle(16, 16), pressed(16, 16);
        row = std::make_unique<app::Vec2Param>(
            frame, style, grid, 0, "Size",
            [this](vec2f v, bool final) {
                reports.push_back({v, final});
                return true;
            },
            [] {}, 3, true, true, toggle_on, toggle, pressed, vec2f(0.0f, 0.0f), max, button_bitmap);
        lay_out();
    }
    void rows_gone() override { row.reset(); }
    void type_x(const vec2f& at, const char* x)
    {
        row->SetValue(at);
        reports.clear();
        row->field_x->ChangeValue(x);
        enter(row->field_x);
    }

    struct report_t {
        vec2f value;
        bool final;
    };
    std::unique_ptr<app::Vec2Param> row;
    std::vector<report_t> reports;
};

TEST_F(Vec2RowTest, ProportionsFollowTheTypedValue)
{
    make_row(true, vec2f(100.0f, 100.0f));
    EXPECT_EQ(row->field_x->GetValue(), "0.0");
    EXPECT_EQ(row->field_y->GetValue(), "0.0");
    struct case_t {
        vec2f at;
        vec2f committed;
    };
    // With the toggle on, typing 10 into x at (4, 2) scales y by 10 / 4, giving 5; at (0, 2) there
    // is no ratio to apply, so y stays 2.
    for (const case_t c : {case_t{vec2f(4.0f, 2.0f), vec2f(10.0f, 5.0f)}, case_t{vec2f(0.0f, 2.0f), vec2f(10.0f, 2.0f)}}) {
        type_x(c.at, "10");
        ASSERT_EQ(reports.size(), 2u);
        EXPECT_EQ(reports[0].value, c.committed);
        EXPECT_FALSE(reports[0].final);
        EXPECT_TRUE(reports[1].final);
        // The y field is rewritten to show the y derived from the proportion.
        EXPECT_EQ(row->field_y->GetValue(), app::format_param_value(c.committed[1]));
    }
    // Typed into y with the toggle released: taken as typed.
    row->toggle->SetValue(false);
    row->SetValue(vec2f(4.0f, 2.0f));
    reports.clear();
    row->field_y->ChangeValue("8");
    enter(row->field_y);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports[0].value, vec2f(4.0f, 8.0f));
}

TEST_F(Vec2RowTest, RatioPastTheMaximumClampsEachPart)
{
    make_row(true, vec2f(8.0f, 100.0f));
    // The ratio gives (10, 5); x is then clamped to its maximum 8 while y keeps 5, rather than the
    // pair being rescaled to (8, 4).
    type_x(vec2f(4.0f, 2.0f), "10");
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].value, vec2f(8.0f, 5.0f));
}

TEST_F(Vec2RowTest, BadTextRestoresBothFieldsAndSmallChangesAreNothing)
{
    make_row(false, vec2f(100.0f, 100.0f));
    type_x(vec2f(4.0f, 2.0f), "abc");
    EXPECT_TRUE(reports.empty());
    // Rejected text puts the formatted stored value back into the field.
    EXPECT_EQ(row->field_x->GetValue(), "4.000");
    type_x(vec2f(4.0f, 2.0f), "nan");
    EXPECT_TRUE(reports.empty());
    // Text that parses to a value too close to the stored 4 to count as a change reports nothing.
    type_x(vec2f(4.0f, 2.0f), "4.000001");
    EXPECT_TRUE(reports.empty());
}

TEST_F(Vec2RowTest, LeavingEitherFieldUneditedKeepsTheUnroundedPair)
{
    make_row(false, vec2f(100.0f, 100.0f));
    const vec2f at(1.234567f, 33.33333f);
    row->SetValue(at);
    reports.clear();
    leave(row->field_x);
    leave(row->field_y);
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(row->GetValue(), at);
    row->field_y->ChangeValue("50");
    leave(row->field_y);
    ASSERT_EQ(reports.size(), 2u);
    // Only y was edited, so x keeps its unrounded value instead of the text shown in its field.
    EXPECT_EQ(reports[0].value, vec2f(at[0], 50.0f)) << "the untouched x keeps its full value";
}

// GTK warns "Negative content width" for every button that is allocated less than its
// padding and border need; the rows' buttons get that room, and at least the style's size.
TEST_F(RowTest, ButtonsHaveRoomForTheirBorderAndPadding)
{
    // Standard error is redirected to a temporary file so the toolkit warnings can be searched;
    // restore hands back what was captured.
    const std::string log = testing::TempDir() + "row_buttons_stderr.txt";
    test_support::stderr_capture_t capture(log);
    wxBitmap bitmap(16, 16);
    // Empty callbacks are allowed here; the rows are only laid out, never edited.
    app::FloatParam float_row(frame, style, grid, 0, "Roughness", {}, [] {}, {}, 3, true, 0, 1, 0, 1);
    app::Vec2Param pair_row(frame, style, grid, 1, "Size", {}, [] {}, 3, true, true, true, bitmap, bitmap,
                            vec2f(0.0f, 0.0f), vec2f(1.0f, 1.0f), wxBitmap());
    grid->AddGrowableCol(1);
    float_row.SetButtonLabel("+");
    pair_row.SetButtonLabel("...");
    lay_out();
    // Shrinking the frame forces a second layout with less room, which is when undersized buttons
    // would be warned about.
    frame->SetSize(wxSize(300, 200));
    lay_out();
    const std::string printed = capture.restore();
    EXPECT_EQ(printed.find("Negative content"), std::string::npos) << printed;
    // The toggle counts as a button too and must also meet the style's minimum size.
    for (wxWindow* button : {static_cast<wxWindow*>(float_row.button), static_cast<wxWindow*>(pair_row.button),
                             static_cast<wxWindow*>(pair_row.toggle)}) {
        EXPECT_GE(button->GetSize().x, style.button_size.x) << button->GetName();
        EXPECT_GE(button->GetSize().y, style.button_size.y) << button->GetName();
    }
}

TEST_F(Vec2RowTest, InvalidButtonBitmapGivesATextButton)
{
    // make_row's default wxBitmap() is invalid, so the row falls back to a text button labelled
    // "...".
    make_row(false, vec2f(100.0f, 100.0f));
    ASSERT_NE(row->button, nullptr);
    EXPECT_EQ(row->button->GetLabel(), "...");
    EXPECT_EQ(row->toggle->GetToolTipText(), "Constrain Proportions");
}

} // namespace
