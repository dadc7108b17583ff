/*
 * Checks the request-building helpers for assistant questions without any network. It covers how
 * text is escaped as a JSON string and which address, headers and body a question becomes. It also
 * checks the form and randomness of thread ids, when a service counts as configured, and how a
 * service is read from the settings map.
 */
#include "app/update/assistant_request.h"

#include "app/core/document/app_keys.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace {

TEST(AssistantRequest, JsonStringEscapesWhatJsonRequires)
{
    struct tcase {
        std::string text;
        std::string json;
    };
    for (const tcase& c : {tcase{"plain", "\"plain\""}, tcase{"say \"hi\"", "\"say \\\"hi\\\"\""},
                           tcase{"a\\b", "\"a\\\\b\""}, tcase{"one\ntwo\r\tthree", "\"one\\ntwo\\r\\tthree\""},
                           tcase{std::string("\x01\x1f", 2), "\"\\u0001\\u001f\""},
                           tcase{"\xc3\xa9\xe2\x9c\x93 /", "\"\xc3\xa9\xe2\x9c\x93 /\""}, tcase{"", "\"\""}})
        EXPECT_EQ(app::json_string(c.text), c.json) << c.text;
}

TEST(AssistantRequest, RequestIsTheAddressTwoHeadersAndTheJsonBody)
{
    const app::assistant_service_t service{"https://assist.example:8000/lx-assistant", "K3y-0f-13-chr", ""};
    // url and headers start filled, so the expectations below show that make_helper_request
    // replaces them instead of appending.
    std::string url = "old";
    std::vector<std::string> headers = {"X-Old: 1"};
    std::string body;
    app::make_helper_request(service, "[c]-id", "Why \"so\"?\n", url, headers, body);
    EXPECT_EQ(url, service.url);
    EXPECT_EQ(headers, (std::vector<std::string>{"api-key: K3y-0f-13-chr", "Content-Type: application/json"}));
    // The body holds thread_id, then query, with ", " and ": " between them, and the query is
    // escaped as json_string escapes it.
    EXPECT_EQ(body, "{\"thread_id\": \"[c]-id\", \"query\": \"Why \\\"so\\\"?\\n\"}");
}

TEST(AssistantRequest, ThreadIdIsBracketedClientThenARandomVersion4Uuid)
{
    // The version nibble must be 4 and the variant nibble one of 8, 9, a or b, all in lower-case
    // hex.
    const std::regex form(R"(\[client\]-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12})");
    std::set<std::string> seen;
    for (int i = 0; i < 32; ++i) {
        const std::string id = app::make_helper_thread_id("client");
        EXPECT_TRUE(std::regex_match(id, form)) << id;
        seen.insert(id);
    }
    // Thirty-two calls must give thirty-two different ids, so a repeated or fixed id fails here.
    EXPECT_EQ(seen.size(), 32u);
    EXPECT_EQ(app::make_helper_thread_id("").substr(0, 3), "[]-");
}

TEST(AssistantRequest, ConfiguredOnlyWithAnHttpsAddressAndASingleLineKey)
{
    struct tcase {
        const char* url;
        const char* key;
        bool configured;
    };
    for (const tcase& c : {tcase{"https://a.example/lx-assistant", "key", true},
                           tcase{"HTTPS://a.example/lx-assistant", "key", true},
                           tcase{"http://a.example/lx-assistant", "key", false},
                           tcase{"a.example/lx-assistant", "key", false}, tcase{"https://", "key", false},
                           tcase{"https://a.example/", "", false},
                           tcase{"https://a.example/", "key\r\nX-Evil: 1", false},
                           tcase{"https://a.example/\n", "key", false}, tcase{"", "", false}})
        EXPECT_EQ((app::assistant_service_t{c.url, c.key, ""}.configured()), c.configured) << c.url << " / " << c.key;
}

TEST(AssistantRequest, ServiceComesFromTheThreeTextSettings)
{
    namespace sk = app::settings_key;
    const app::assistant_service_t service = app::assistant_service(
        {{sk::assistant_url, std::string("https://x/")}, {sk::assistant_key, std::string("k")},
         {sk::assistant_ca_file, std::string("/ca.pem")}});
    EXPECT_EQ(service.url, "https://x/");
    EXPECT_EQ(service.key, "k");
    // The CA file is carried as given, and configured() is not asked here.
    EXPECT_EQ(service.ca_file, "/ca.pem");
    // A value of another type is no setting.
    EXPECT_FALSE(app::assistant_service({{sk::assistant_url, 5}, {sk::assistant_key, std::string("k")}}).configured());
}

} // namespace
