#include "app/update/release_startup.h"

#include "app/core/application/app_manager.h"
#include "app/core/document/app_keys.h"
#include "app/update/update_settings.h"

#include <boost/any.hpp>

#include <algorithm>

namespace app {
namespace {

int int_setting(const plexo::any_map& settings, const plexo::ustring& key)
{
    const auto entry = settings.find(key);
    if (entry == settings.end())
        return 0;
    const int* value = boost::any_cast<int>(&entry->second);
    return value ? *value : 0;
}

} // namespace

void start_release_check(app_manager_t& app, release_ui_t ui, std::function<void()> after)
{
    if (!app.http_client)
        app.http_client = std::make_shared<http_client_t>(update_http_options(app.settings));
    const update_addresses_t addresses = read_update_addresses(app.settings);
    const auto post = ui.post;
    app.release_manager = std::make_shared<release_manager_t>(addresses.release_list_url, addresses.release_page_url,
                                                              app.http_client, std::move(ui));
    // Compared as version integers: unsigned.
    const auto skipped = static_cast<unsigned int>(int_setting(app.settings, settings_key::release_update));
    const int compare = static_cast<int>(std::max(skipped, static_cast<unsigned int>(app.version)));
    app.release_manager->update(compare, [&app, after](int version) {
        app.settings[settings_key::release_update] = version;
        if (after)
            after();
    });
    // No list address means no release check at all (there is no built-in release host), so
    // nothing is waited for. A list that cannot be fetched is different: the check ends
    // without its callback, and `after` does not run.
    if (addresses.release_list_url.empty() && after)
        post(after);
}

} // namespace app
