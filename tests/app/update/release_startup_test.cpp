#include "app/update/release_startup.h"

#include "app/core/app_keys.h"
#include "app/core/app_manager.h"
#include "app/core/core_test_support.h"

#include "app/update/update_test_support.h"

#include <boost/any.hpp>

#include <deque>

namespace {

using namespace update_test;
using app::release_answer_t;

class ReleaseStartup : public ::testing::Test {
protected:
    static void SetUpTestSuite() { shared = new https_server_t; }
    static void TearDownTestSuite() { delete std::exchange(shared, nullptr); }
    void SetUp() override
    {
        server.clear_log();
        manager.settings[app::settings_key::release_list_url] =
            server.base() + "/wp/download/updates/release_list.xml";
        manager.settings[app::settings_key::update_ca_file] = server.ca_file();
    }

    // Starts the check and runs the calls it queues to the GUI thread; the standard-library
    // check after it only counts.
    void run_check(release_answer_t answer, std::chrono::milliseconds limit = 20s)
    {
        app::release_ui_t ui{gui_calls.poster(),
                             [this, answer] {
                                 ++asked;
                                 return answer;
                             },
                             [](const std::string&) {}};
        app::start_release_check(manager, std::move(ui), [this] { ++after; });
        gui_calls.run_next(limit);
    }
    std::optional<int> stored() const
    {
        const auto entry = manager.settings.find(app::settings_key::release_update);
        if (entry == manager.settings.end())
            return std::nullopt;
        return boost::any_cast<int>(entry->second);
    }

    static inline https_server_t* shared = nullptr;
    https_server_t& server = *shared;
    app::app_manager_t manager{nullptr};
    gui_calls_t gui_calls;
    int asked = 0;
    int after = 0;
};

TEST_F(ReleaseStartup, ComparesAgainstTheLargerOfTheSkippedReleaseAndTheProgram)
{
    struct startup_case {
        const char* name;
        std::optional<boost::any> skipped; // the setting before the check
        release_answer_t answer;
        bool offered;
        int stored;
    };
    const int program = app::app_manager_t::program_version;
    server.add_file("release_list.xml", "<release_list><release version=\"4.14.0\"/></release_list>");
    const startup_case cases[] = {
        {"first start, skipped", std::nullopt, release_answer_t::skip, true, 0x40E00},
        {"first start, reminded", std::nullopt, release_answer_t::remind_later, true, program},
        {"this release skipped before", boost::any(0x40E00), release_answer_t::skip, false, 0x40E00},
        {"an older skip", boost::any(0x40C00), release_answer_t::remind_later, true, program},
        {"not an int", boost::any(std::string("4.20.0")), release_answer_t::download, true, program},
    };
    for (const startup_case& c : cases) {
        manager.settings.erase(app::settings_key::release_update);
        if (c.skipped)
            manager.settings[app::settings_key::release_update] = *c.skipped;
        asked = after = 0;
        run_check(c.answer);
        EXPECT_EQ(asked, c.offered ? 1 : 0) << c.name;
        EXPECT_EQ(stored(), c.stored) << c.name;
        EXPECT_EQ(after, 1) << c.name;
    }
    EXPECT_EQ(server.count("GET /wp/download/updates/release_list.xml"), std::size(cases));
}

TEST_F(ReleaseStartup, WithoutTheListAddressNothingIsFetchedOrStored)
{
    manager.settings.erase(app::settings_key::release_list_url);
    run_check(release_answer_t::skip, 1s);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(after, 0);
    EXPECT_FALSE(stored());
    EXPECT_TRUE(server.log().empty());
    EXPECT_NE(manager.http_client, nullptr); // the package check still gets its client
}

} // namespace
