/*
 * Tests the "Update Available" dialog: which release_answer_t each way of closing it gives, and
 * how make_release_ui plugs it into release_manager_t checks against a local HTTPS test server.
 * One https_server_t serves the whole suite. It is created in SetUpTestSuite, deleted in
 * TearDownTestSuite and has its log cleared before each test. trusting_client builds HTTP clients
 * pointed at that server's CA file. Each test gets a fresh frame, which TearDown destroys unless
 * the test set the pointer to null after closing it.
 */
#include "app/update_ui/update_available_dialog.h"

#include "app/update/update_test_support.h"

#include "support/wx_test.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/uiaction.h>

namespace {

using namespace update_test;
using app::release_answer_t;

constexpr const char* list_path = "/wp/download/updates/release_list.xml";

void press(wxDialog& dialog, wxWindowID id)
{
    auto* button = dynamic_cast<wxButton*>(dialog.FindWindow(id));
    ASSERT_NE(button, nullptr);
    wxtest::click(button, wxPoint(button->GetClientSize().x / 2, button->GetClientSize().y / 2));
}

class UpdateAvailable : public testing::Test {
protected:
    static void SetUpTestSuite() { shared = new https_server_t; }
    // std::exchange nulls the pointer as it deletes, so no fixture can reach a deleted server.
    static void TearDownTestSuite() { delete std::exchange(shared, nullptr); }
    void SetUp() override
    {
        server.clear_log();
        frame = wxtest::make_frame(wxSize(500, 300));
    }
    void TearDown() override
    {
        if (frame)
            wxtest::destroy_now(frame);
    }
    // Uses the server's CA file and a stall time of 30 seconds by default.
    std::shared_ptr<http_client_t> trusting_client(std::chrono::seconds stall = 30s)
    {
        http_options_t options;
        options.ca_file = server.ca_file();
        options.stall_time = stall;
        return std::make_shared<http_client_t>(options);
    }

    static inline https_server_t* shared = nullptr;
    // Bound when each fixture is constructed, which gtest does after SetUpTestSuite, so shared is
    // already set.
    https_server_t& server = *shared;
    wxFrame* frame = nullptr;
};

TEST_F(UpdateAvailable, EachWayOfClosingTheDialogGivesItsAnswer)
{
    struct close_case {
        const char* name;
        std::function<void(wxDialog&)> close;
        release_answer_t answer;
    };
    // Escape and the close box both give remind_later, the same as the Cancel button.
    const close_case cases[] = {
        {"Download", [](wxDialog& d) { press(d, wxID_YES); }, release_answer_t::download},
        {"Skip this version", [](wxDialog& d) { press(d, wxID_NO); }, release_answer_t::skip},
        {"Remind me later", [](wxDialog& d) { press(d, wxID_CANCEL); }, release_answer_t::remind_later},
        {"Escape",
         [](wxDialog& d) {
             wxtest::give_input_focus(&d);
             wxtest::press_key(WXK_ESCAPE);
         },
         release_answer_t::remind_later},
        {"close box", [](wxDialog& d) { d.Close(); }, release_answer_t::remind_later},
    };
    for (const close_case& c : cases) {
        // Capturing c by reference is fine because the modal is answered within the
        // ask_update_available call below.
        wxtest::answer_next_modal([&](wxDialog& dialog) {
            EXPECT_EQ(dialog.GetTitle(), "Update Available");
            const std::pair<wxWindowID, const char*> labels[] = {
                {wxID_YES, "Download"}, {wxID_NO, "Skip this version"}, {wxID_CANCEL, "Remind me later"}};
            for (const auto& [id, label] : labels) {
                auto* button = dynamic_cast<wxButton*>(dialog.FindWindow(id));
                ASSERT_NE(button, nullptr) << label;
                EXPECT_EQ(button->GetLabel(), label);
            }
            c.close(dialog);
        });
        EXPECT_EQ(app::ask_update_available(frame), c.answer) << c.name;
    }
}

TEST_F(UpdateAvailable, SkippingInTheDialogAnswersWithTheNewestRelease)
{
    server.add_file("release_list.xml", "<release_list><release version=\"4.14.2\"/></release_list>");
    std::vector<std::string> opened;
    app::release_manager_t check(server.base() + list_path, "https://h.test/new", trusting_client(),
                                 app::make_release_ui(frame, [&](const std::string& page) { opened.push_back(page); }));
    std::vector<int> results;
    // Queued before update because the dialog only appears once the list has been fetched; 20000
    // gives the fetch time.
    wxtest::answer_next_modal([](wxDialog& dialog) { press(dialog, wxID_NO); }, 20000);
    check.update(0x40D00, [&](int version) { results.push_back(version); });
    ASSERT_TRUE(wxtest::wait_until([&] { return !results.empty(); }, 20000));
    // Skip answers with the newest listed release (4.14.2 here) and opens no page.
    EXPECT_EQ(results, std::vector<int>{0x40E02});
    EXPECT_TRUE(opened.empty());

    wxtest::answer_next_modal([](wxDialog& dialog) { press(dialog, wxID_YES); }, 20000);
    check.update(0x40D00, [&](int version) { results.push_back(version); });
    ASSERT_TRUE(wxtest::wait_until([&] { return results.size() == 2; }, 20000));
    // Download opens the page and answers with the current version unchanged.
    EXPECT_EQ(results.back(), 0x40D00);
    EXPECT_EQ(opened, std::vector<std::string>{"https://h.test/new"});
}

TEST_F(UpdateAvailable, ClosingTheMainWindowWhileTheListIsOnItsWayShowsNothing)
{
    server.add_file("release_list.xml", "<release_list><release version=\"9.0.0\"/></release_list>");
    int asked = 0;
    app::release_ui_t ui = app::make_release_ui(frame, [](const std::string&) {});
    // Wraps the dialog call to count it; the original ask is captured by value before ui.ask is
    // replaced.
    ui.ask = [&asked, ask = ui.ask] {
        ++asked;
        return ask();
    };
    // The server answers three seconds after the request; the window closes before that.
    auto check = std::make_shared<app::release_manager_t>(server.base() + "/slow", "", trusting_client(), ui);
    // Ties the check to the frame so that closing the frame cancels it.
    app::cancel_release_check_on_close(frame, check);
    std::vector<int> results;
    check->update(0x40D00, [&](int version) { results.push_back(version); });
    // Closing only after the server has logged the request means the frame goes while the answer
    // is still pending.
    ASSERT_TRUE(server.wait_for("GET /slow", 1));
    frame->Close();
    frame = nullptr; // the frame's close handling destroys it
    // Pumping events longer than the server's delay lets a late answer arrive if the cancel
    // failed.
    wxtest::pump(5000);
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(results.empty());
}

} // namespace
