/*
 * Drives QualityDialog and ResolutionDialog through simulated mouse and keyboard input. answer
 * installs a handler for the next modal dialog, then calls ShowModal. The handler types one text
 * into each text field, in child order, and clicks a button, which ends ShowModal. The tests check
 * the values each dialog shows at first and how typed text is parsed. Unparsable text falls back
 * to a default, numbers are clamped to a range, and Cancel leaves the typed value unread.
 */
#include "app/ui/quality_dialog.h"
#include "app/ui/resolution_dialog.h"

#include "support/wx_test.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/textctrl.h>

#include <vector>

namespace {

// Only direct children are searched, in creation order, so fields[i] lines up with texts[i] and
// width comes before height.
std::vector<wxTextCtrl*> text_fields(wxDialog& dialog)
{
    std::vector<wxTextCtrl*> fields;
    for (wxWindow* child : dialog.GetChildren())
        if (auto* text = dynamic_cast<wxTextCtrl*>(child))
            fields.push_back(text);
    return fields;
}

// Replaces the field's text by typing: a click puts the caret in it, everything there is
// erased with the keys, then the new text is typed.
void type_into(wxTextCtrl* field, const char* text)
{
    // The click gives the field focus. End puts the caret after the last character, so one
    // Backspace per character erases the whole text.
    wxtest::click(field, wxPoint(field->GetClientSize().x / 2, field->GetClientSize().y / 2));
    wxtest::press_key(WXK_END);
    for (size_t i = field->GetValue().length(); i > 0; --i)
        wxtest::press_key(WXK_BACK);
    // The field is polled until the keys have taken effect, both after erasing and after typing.
    ASSERT_TRUE(wxtest::wait_until([&] { return field->GetValue().empty(); }));
    wxtest::type_text(text);
    ASSERT_TRUE(wxtest::wait_until([&] { return field->GetValue() == wxString::FromUTF8(text); }))
        << "typed \"" << text << "\", field shows \"" << field->GetValue().utf8_string() << "\"";
}

void press_button(wxDialog& dialog, wxWindowID id)
{
    auto* button = dynamic_cast<wxButton*>(dialog.FindWindow(id));
    ASSERT_NE(button, nullptr);
    // A real click, so the dialog's own button handling decides what ShowModal returns.
    wxtest::click(button, wxPoint(button->GetClientSize().x / 2, button->GetClientSize().y / 2));
}

// Types one text per field, then presses the button; returns what ShowModal returned.
int answer(wxDialog& dialog, std::vector<const char*> texts, wxWindowID button)
{
    // Installed before ShowModal, which does not return until the handler's button click closes
    // the dialog.
    wxtest::answer_next_modal([&](wxDialog& shown) {
        EXPECT_EQ(&shown, &dialog);
        const std::vector<wxTextCtrl*> fields = text_fields(shown);
        // A count mismatch is reported, and only fields that have a text are typed into.
        EXPECT_EQ(fields.size(), texts.size());
        for (size_t i = 0; i < fields.size() && i < texts.size(); ++i)
            type_into(fields[i], texts[i]);
        press_button(shown, button);
    });
    dialog.CentreOnParent(wxBOTH);
    return dialog.ShowModal();
}

class CustomValueDialogTest : public testing::Test {
protected:
    void TearDown() override { wxtest::destroy_now(owner); }

    void SetUp() override { owner = wxtest::make_frame(wxSize(500, 400)); }
    wxFrame* owner = nullptr;
};

TEST_F(CustomValueDialogTest, QualityDialogShowsTheValueUnderItsTitle)
{
    // 512 is the value the single field must show.
    app::QualityDialog dialog(owner, 512);
    EXPECT_EQ(dialog.GetTitle(), "Enter custom quality");
    const std::vector<wxTextCtrl*> fields = text_fields(dialog);
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0]->GetValue(), "512");
    EXPECT_NE(dialog.FindWindow(wxID_OK), nullptr);
    EXPECT_NE(dialog.FindWindow(wxID_CANCEL), nullptr);
}

// Empty, non-numeric, trailing junk and text beyond the int range fall back to 16. Zero and
// negatives clamp up to 1, and anything above 1048576 clamps down to it. A leading space or plus
// sign is accepted.
TEST_F(CustomValueDialogTest, TypedQualityIsClampedOrFallsBack)
{
    struct tcase {
        const char* typed;
        int quality;
    };
    for (const tcase& c : {tcase{"", 16}, tcase{"abc", 16}, tcase{"12x", 16}, tcase{"99999999999", 16},
                           tcase{"0", 1}, tcase{"-5", 1}, tcase{" 42", 42}, tcase{"1048577", 1048576},
                           tcase{"1048576", 1048576}, tcase{"+7", 7}, tcase{"2", 2}}) {
        // A new dialog per case, each opened with 64, a value no case expects back.
        app::QualityDialog dialog(owner, 64);
        ASSERT_EQ(answer(dialog, {c.typed}, wxID_OK), wxID_OK) << c.typed;
        EXPECT_EQ(dialog.get_quality(), c.quality) << '"' << c.typed << '"';
    }
}

TEST_F(CustomValueDialogTest, ResolutionDialogShowsWidthThenHeight)
{
    app::ResolutionDialog dialog(owner, {1920, 1080});
    EXPECT_EQ(dialog.GetTitle(), "Enter custom resolution");
    const std::vector<wxTextCtrl*> fields = text_fields(dialog);
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[0]->GetValue(), "1920");
    EXPECT_EQ(fields[1]->GetValue(), "1080");
    // The fields read left to right: width, "x", height.
    EXPECT_LT(fields[0]->GetPosition().x, fields[1]->GetPosition().x);
}

// Each side is clamped on its own to 16 to 16384. An unparsable or empty side falls back on its
// own, width to 1024 and height to 768, not to the 640 × 480 the dialog opened with.
TEST_F(CustomValueDialogTest, TypedResolutionIsClampedPerSide)
{
    struct tcase {
        const char* width;
        const char* height;
        int w, h;
    };
    for (const tcase& c : {tcase{"8", "20000", 16, 16384}, tcase{"abc", "600", 1024, 600},
                           tcase{"800", "", 800, 768}, tcase{"17", "16", 17, 16}}) {
        app::ResolutionDialog dialog(owner, {640, 480});
        ASSERT_EQ(answer(dialog, {c.width, c.height}, wxID_OK), wxID_OK);
        const auto resolution = dialog.get_resolution();
        EXPECT_EQ(resolution[0], c.w) << c.width << " x " << c.height;
        EXPECT_EQ(resolution[1], c.h) << c.width << " x " << c.height;
    }
}

TEST_F(CustomValueDialogTest, CancelAfterTypingIsNotOk)
{
    int quality = 64;
    {
        app::QualityDialog dialog(owner, quality);
        // ShowModal returns wxID_CANCEL, so the typed 5000 is never read back and the caller keeps
        // 64.
        if (answer(dialog, {"5000"}, wxID_CANCEL) == wxID_OK)
            quality = dialog.get_quality();
    }
    EXPECT_EQ(quality, 64);
    app::ResolutionDialog dialog(owner, {640, 480});
    EXPECT_EQ(answer(dialog, {"100", "100"}, wxID_CANCEL), wxID_CANCEL);
}

} // namespace
