/*
 * Drives the downloads settings dialog with real clicks and key presses, answering each modal run
 * from inside wxtest::answer_next_modal. It then checks what edit_update_settings or
 * edit_download_settings wrote into the settings map. The fixture swaps in a message-box handler
 * that records each box as "caption: message" and answers wxOK, and restores the previous handler
 * afterwards. Tests reach the four text fields by their order among the dialog's children and read
 * stored values through text_setting.
 */
#include "app/update_ui/downloads_dialog.h"

#include "app/core/application/app_manager.h"
#include "app/core/document/app_keys.h"
#include "app/core/jobs/message_box.h"
#include "app/update/package_startup.h"
#include "app/update/update_manager.h"

#include "support/wx_test.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/textctrl.h>

#include <boost/any.hpp>

#include <vector>

namespace {

// Keeps child order, which the tests index directly: 0 is the release list address, 1 the release
// page, 2 the CA file and 3 the package list.
std::vector<wxTextCtrl*> text_fields(wxDialog& dialog)
{
    std::vector<wxTextCtrl*> fields;
    for (wxWindow* child : dialog.GetChildren())
        if (auto* text = dynamic_cast<wxTextCtrl*>(child))
            fields.push_back(text);
    return fields;
}

// Replaces a field's contents through real input: click to focus, End, then one Backspace per
// current character, so a 21-character value gets 21 Backspaces. ASSERT failures here return only
// from this helper, not from the calling test.
void type_into(wxTextCtrl* field, const char* text)
{
    wxtest::click(field, wxPoint(field->GetClientSize().x / 2, field->GetClientSize().y / 2));
    wxtest::press_key(WXK_END);
    for (size_t i = field->GetValue().length(); i > 0; --i)
        wxtest::press_key(WXK_BACK);
    // Waiting for the field to empty before typing keeps old text from mixing with the new text.
    ASSERT_TRUE(wxtest::wait_until([&] { return field->GetValue().empty(); }));
    // An empty text means clear only, so nothing is typed.
    if (*text)
        wxtest::type_text(text);
    ASSERT_TRUE(wxtest::wait_until([&] { return field->GetValue() == wxString::FromUTF8(text); }))
        << "typed \"" << text << "\", field shows \"" << field->GetValue().utf8_string() << "\"";
}

// Fails if no window has this id or it is not a wxButton; otherwise clicks the button's centre.
void press(wxDialog& dialog, wxWindowID id)
{
    auto* button = dynamic_cast<wxButton*>(dialog.FindWindow(id));
    ASSERT_NE(button, nullptr);
    wxtest::click(button, wxPoint(button->GetClientSize().x / 2, button->GetClientSize().y / 2));
}

// Reports a missing key as "<absent>" so that removed entries compare like values; any_cast throws
// if the stored value is not a std::string.
std::string text_setting(const plexo::any_map& settings, const plexo::ustring& key)
{
    const auto entry = settings.find(key);
    return entry == settings.end() ? "<absent>" : boost::any_cast<std::string>(entry->second);
}

class DownloadsDialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        frame = wxtest::make_frame(wxSize(600, 300));
        // Recording each box and answering wxOK keeps a real box from blocking the test.
        previous = app::set_message_box_handler([this](const wxString& message, const wxString& caption, long) {
            boxes.push_back(caption + ": " + message);
            return wxOK;
        });
    }
    void TearDown() override
    {
        app::set_message_box_handler(previous);
        wxtest::destroy_now(frame);
    }

    wxFrame* frame = nullptr;
    app::message_box_handler_t previous;
    std::vector<wxString> boxes;
};

TEST_F(DownloadsDialogTest, TypedAddressesAreStoredOnOk)
{
    plexo::any_map settings;
    settings[app::settings_key::release_page_url] = std::string("https://old.test/page");
    wxtest::answer_next_modal([](wxDialog& dialog) {
        const std::vector<wxTextCtrl*> fields = text_fields(dialog);
        ASSERT_EQ(fields.size(), 4u);
        EXPECT_EQ(fields[1]->GetValue(), "https://old.test/page");
        // The trailing space is typed on purpose; the check below expects the stored address
        // without it.
        type_into(fields[0], "https://h.test/wp/download/updates/release_list.xml ");
        // Clearing the page field must remove the key, not store an empty string.
        type_into(fields[1], "");
        press(dialog, wxID_OK);
    });
    EXPECT_TRUE(app::edit_update_settings(frame, settings));
    EXPECT_EQ(text_setting(settings, app::settings_key::release_list_url),
              "https://h.test/wp/download/updates/release_list.xml");
    EXPECT_EQ(text_setting(settings, app::settings_key::release_page_url), "<absent>");
    EXPECT_EQ(text_setting(settings, app::settings_key::update_ca_file), "<absent>");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(DownloadsDialogTest, PlainHttpAddressIsRefusedUntilCorrected)
{
    plexo::any_map settings;
    wxtest::answer_next_modal([this](wxDialog& dialog) {
        const std::vector<wxTextCtrl*> fields = text_fields(dialog);
        ASSERT_EQ(fields.size(), 4u);
        type_into(fields[0], "http://h.test/list.xml");
        press(dialog, wxID_OK);
        // The refused OK shows a warning; waiting for it makes sure the dialog is still modal
        // after the refusal, not merely before it.
        ASSERT_TRUE(wxtest::wait_until([this] { return !boxes.empty(); }));
        EXPECT_TRUE(dialog.IsModal()) << "closed with an address it cannot store";
        type_into(fields[0], "https://h.test/list.xml");
        press(dialog, wxID_OK);
    });
    EXPECT_TRUE(app::edit_update_settings(frame, settings));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].StartsWith("Warning: ")) << boxes[0];
    EXPECT_EQ(text_setting(settings, app::settings_key::release_list_url), "https://h.test/list.xml");
}

// A new user sets the standard library's package list here, and the next Update Standard
// Library uses it without a restart; a plain http:// address is refused like the others.
TEST_F(DownloadsDialogTest, ThePackageListAddressIsStoredAndReachesTheLibraryUpdate)
{
    // The update manager gets three callables that do nothing or return an empty package list, so
    // only its list address is exercised.
    app::app_manager_t manager(nullptr);
    app::make_update_manager(manager, {[](std::function<void()>) {}, [](const auto&) { return std::vector<app::package_record_t>{}; },
                                       [](std::int64_t, const auto&) {}});
    ASSERT_FALSE(manager.update_manager->has_list_address());
    wxtest::answer_next_modal([this](wxDialog& dialog) {
        const std::vector<wxTextCtrl*> fields = text_fields(dialog);
        ASSERT_EQ(fields.size(), 4u);
        EXPECT_TRUE(fields[3]->GetValue().empty());
        type_into(fields[3], "http://h.test/Lumivex/StandardLibrary/package_list.xml");
        press(dialog, wxID_OK);
        ASSERT_TRUE(wxtest::wait_until([this] { return !boxes.empty(); }));
        EXPECT_TRUE(dialog.IsModal()) << "closed with an address it cannot store";
        // The leading space is expected to be trimmed from the stored address.
        type_into(fields[3], " https://h.test/Lumivex/StandardLibrary/package_list.xml");
        press(dialog, wxID_OK);
    });
    EXPECT_TRUE(app::edit_download_settings(frame, manager));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].Contains("package list")) << boxes[0];
    EXPECT_EQ(text_setting(manager.settings, app::settings_key::package_list_url),
              "https://h.test/Lumivex/StandardLibrary/package_list.xml");
    EXPECT_TRUE(manager.update_manager->has_list_address()) << "the running check takes the new address";

    // Emptied again: the setting is absent and the update has nothing to fetch.
    wxtest::answer_next_modal([](wxDialog& dialog) {
        // Only field 3 changes; the others keep what the first run stored.
        type_into(text_fields(dialog)[3], "");
        press(dialog, wxID_OK);
    });
    EXPECT_TRUE(app::edit_download_settings(frame, manager));
    EXPECT_EQ(text_setting(manager.settings, app::settings_key::package_list_url), "<absent>");
    EXPECT_FALSE(manager.update_manager->has_list_address());
}

TEST_F(DownloadsDialogTest, CancelKeepsTheSettings)
{
    plexo::any_map settings;
    settings[app::settings_key::update_ca_file] = std::string("/etc/ssl/certs/ca-certificates.crt");
    wxtest::answer_next_modal([](wxDialog& dialog) {
        const std::vector<wxTextCtrl*> fields = text_fields(dialog);
        ASSERT_EQ(fields.size(), 4u);
        // The CA field is cleared, but Cancel must discard that, so the path survives and
        // edit_update_settings returns false.
        type_into(fields[2], "");
        press(dialog, wxID_CANCEL);
    });
    EXPECT_FALSE(app::edit_update_settings(frame, settings));
    EXPECT_EQ(text_setting(settings, app::settings_key::update_ca_file), "/etc/ssl/certs/ca-certificates.crt");
}

} // namespace
