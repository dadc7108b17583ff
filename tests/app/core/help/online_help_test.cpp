// Which address Help > Online Help opens, and that only web addresses reach the opener.

#include "app/core/help/online_help.h"

#include "app/core/core_test_support.h"
#include "app/core/document/app_keys.h"

#include <string>
#include <vector>

namespace {

// online_help_address falls back to default_online_help_address when the map is empty, when
// online_help_url holds an empty string, or when it holds a value of another type, such as the
// integer 7 here.
TEST(online_help_address, is_the_setting_when_it_holds_text_else_ours)
{
    EXPECT_EQ(app::online_help_address({}), app::default_online_help_address);
    EXPECT_EQ(app::online_help_address({{app::settings_key::online_help_url, std::string()}}),
              app::default_online_help_address);
    EXPECT_EQ(app::online_help_address({{app::settings_key::online_help_url, 7}}), app::default_online_help_address)
        << "a value of another type is no address";
    EXPECT_EQ(app::online_help_address({{app::settings_key::online_help_url, std::string("https://help.test/x")}}),
              "https://help.test/x");
    // The fallback must itself pass the same web check that guards the opener.
    EXPECT_TRUE(app::is_web_address(app::default_online_help_address));
}

TEST(is_web_address, takes_http_and_https_only)
{
    struct case_t {
        std::string address;
        bool web;
    };
    // Only http or https with a host passes, in any letter case. Quotes and shell syntax inside
    // the address are accepted. A leading space, an empty host, a missing "//", and control bytes
    // such as a newline, NUL or DEL are refused.
    const std::vector<case_t> cases = {
        {"https://help.test/", true},
        {"http://help.test", true},
        {"HTTPS://Help.Test/Page", true},
        {"https://h.test/a b \"c\" '$(touch x)'", true}, // text for the browser, never for a shell
        {"https://", false},
        {"http://", false},
        {"https:///etc/passwd", false},
        {"file:///etc/passwd", false},
        {"/usr/bin/xterm", false},
        {"javascript:alert(1)", false},
        {"ftp://h.test/", false},
        {"https:h.test", false},
        {" https://h.test/", false},
        {"", false},
        {"https://h.test/\nx", false},
        {std::string("https://h.test/\0x", 17), false},
        {"https://h.test/\x7f", false},
    };
    // Printing the address on failure identifies the row.
    for (const case_t& c : cases)
        EXPECT_EQ(app::is_web_address(c.address), c.web) << c.address;
}

} // namespace
