/*
 * Tests the update address settings. check_update_addresses accepts or rejects sets of release
 * list, release page, certificate file and package list addresses. write_update_addresses and
 * read_update_addresses carry those addresses through a plexo::any_map. A value stored under a key
 * with the wrong type reads back as empty. Each test builds its own map or temporary folder, so
 * the tests share no state.
 */
#include "app/update/update_settings.h"

#include "app/core/document/app_keys.h"

#include "app/update/update_test_support.h"

namespace {

using namespace update_test;

TEST(UpdateSettings, AddressesMustBeFullHttpsAddresses)
{
    // A real file is needed here: the cases accept a certificate path only when it names an
    // existing file, and they reject the folder itself and a missing file.
    const fs::path folder = fs::temp_directory_path() / fs::unique_path("lumivex_ca_%%%%-%%%%");
    fs::create_directories(folder);
    // The file holds nothing but a PEM header line, and the cases still expect it to be accepted.
    write_file(folder / "ca.pem", "-----BEGIN CERTIFICATE-----\n");
    const std::string ca = (folder / "ca.pem").string();
    struct address_case {
        app::update_addresses_t addresses;
        bool accepted;
    };
    // Fields go in the order release list, release page, CA file, package list, and an empty field
    // counts as unset. Plain http, a missing scheme, no host, other schemes, spaces and line
    // breaks are rejected. An upper-case scheme and a port are accepted.
    const address_case cases[] = {
        {{"", "", ""}, true},
        {{"https://h.test/wp/download/updates/release_list.xml", "https://h.test/download", ca}, true},
        {{"HTTPS://h.test:8443/list.xml", "", ""}, true},
        {{"http://h.test/list.xml", "", ""}, false},
        {{"h.test/list.xml", "", ""}, false},
        {{"https://", "", ""}, false},
        {{"https:///list.xml", "", ""}, false},
        {{"ftp://h.test/list.xml", "", ""}, false},
        {{"", "http://h.test/download", ""}, false},
        {{"", "https://h.test/a b", ""}, false},
        {{"", "https://h.test/a\nb", ""}, false},
        {{"", "", (folder / "missing.pem").string()}, false},
        {{"", "", folder.string()}, false},
        {{"", "", "", "https://h.test/Lumivex/StandardLibrary/package_list.xml"}, true},
        {{"", "", "", "http://h.test/package_list.xml"}, false},
        {{"", "", "", "package_list.xml"}, false},
        {{"", "", "", "https://h.test/a list.xml"}, false},
    };
    for (const address_case& c : cases) {
        const std::string why = app::check_update_addresses(c.addresses);
        // An empty reason means accepted; on a mismatch the message prints every field and the
        // reason.
        EXPECT_EQ(why.empty(), c.accepted) << c.addresses.release_list_url << " | " << c.addresses.release_page_url
                                           << " | " << c.addresses.ca_file << " | " << c.addresses.package_list_url << ": " << why;
    }
    fs::remove_all(folder);
}

TEST(UpdateSettings, EmptyAddressesLeaveTheSettingsAbsent)
{
    plexo::any_map settings;
    // An unrelated key stays in the map, so after four addresses are written it holds five
    // entries.
    settings[app::settings_key::release_update] = 5;
    app::write_update_addresses(settings, {"https://h.test/l.xml", "https://h.test/p", "/etc/ca.pem", "https://h.test/pl.xml"});
    EXPECT_EQ(settings.size(), 5u);
    const app::update_addresses_t read = app::read_update_addresses(settings);
    EXPECT_EQ(read.release_list_url, "https://h.test/l.xml");
    EXPECT_EQ(read.release_page_url, "https://h.test/p");
    EXPECT_EQ(read.ca_file, "/etc/ca.pem");
    EXPECT_EQ(read.package_list_url, "https://h.test/pl.xml");
    EXPECT_EQ(app::setting_text(settings, app::settings_key::package_list_url), "https://h.test/pl.xml");
    EXPECT_EQ(app::update_http_options(settings).ca_file, "/etc/ca.pem");

    // Empty fields remove their keys instead of storing empty strings. The three-element brace
    // leaves package_list_url empty too, so only the release key and the page address remain.
    app::write_update_addresses(settings, {"", "https://h.test/p", ""});
    EXPECT_EQ(settings.count(app::settings_key::release_list_url), 0u);
    EXPECT_EQ(settings.count(app::settings_key::update_ca_file), 0u);
    EXPECT_EQ(settings.count(app::settings_key::package_list_url), 0u);
    EXPECT_EQ(settings.size(), 2u);
}

TEST(UpdateSettings, ValueOfAnotherTypeReadsAsAbsent)
{
    plexo::any_map settings;
    // An int under the CA key and a plexo::ustring under the release list key both read back as
    // empty strings rather than being converted.
    settings[app::settings_key::update_ca_file] = 5;
    settings[app::settings_key::release_list_url] = plexo::ustring("https://h.test/l.xml");
    EXPECT_EQ(app::update_http_options(settings).ca_file, "");
    EXPECT_EQ(app::read_update_addresses(settings).release_list_url, "");
}

} // namespace
