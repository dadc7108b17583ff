/*
 * Reads the package list XML with pugixml and keeps the packages that have a known type folder, a
 * relative address that passes is_package_url and a version newer than the installed one.
 * Statistics cover every package element, offered or not. The root for the archives comes from the
 * list's server element only when it is an https address. The remaining functions validate sizes
 * and addresses and derive file and folder names from them.
 */
#include "app/update/package_list.h"

#include "app/core/text/utf8_text.h"
#include "app/update/update_settings.h"
#include "app/update/version_number.h"

#include <pugixml.hpp>

#include <boost/algorithm/string/split.hpp>

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace app {
namespace {

namespace fs = boost::filesystem;

// The version text of an installed package: the first line of its "version" file.
unsigned int installed_version(const fs::path& file)
{
    // A missing, unreadable or empty file gives 0, which counts as not installed.
    std::ifstream in(file.string(), std::ios::binary);
    std::string line;
    if (!in || !std::getline(in, line))
        return 0;
    return parse_version(line);
}

// The root of a list's `server` element; only a full https:// address moves the archives,
// so a list can never send the downloads to another scheme or a local file.
std::string root_of(const pugi::xml_document& document, const std::string& default_root)
{
    const pugi::xml_node server = document.child("server");
    if (!server)
        return default_root;
    std::string root = server.attribute("root_url").value();
    if (!is_https_address(root))
        return default_root;
    while (!root.empty() && root.back() == '/')
        root.pop_back();
    return root;
}

// The package as offered, or nothing when it is not offered.
bool read_package(const pugi::xml_node package, const package_folder_of_t& folder_of, package_record_t& record)
{
    // These fields are filled before the filter, so read_package_list sees the version of every
    // package, including those not offered.
    record.version = parse_version(package.attribute("version").value());
    record.type = package.attribute("type").value();
    record.checked = std::string(package.attribute("checked").value()) == "true";
    record.size = parse_package_size(package.attribute("size").value());
    const std::string url = package.attribute("url").value();
    const fs::path folder = folder_of(record.type);
    if (folder.empty() || !is_package_url(url))
        return false;
    // Paths hold UTF-8 bytes here, whatever the locale: converted by hand, not by the path.
    try {
        // Invalid UTF-8 makes from_utf8 throw range_error; such a package is skipped, not fatal.
        record.url = from_utf8(url);
        record.folder = from_utf8(folder.string());
    } catch (const std::range_error&) {
        return false;
    }
    // The version file lies in the folder named after the archive: url "a/x.zip" gives
    // folder/x/version.
    record.installed_version = installed_version(folder / to_utf8(package_folder_name(record.url)) / "version");
    // A package is offered when it is not installed or is older. With both versions at 0, it is
    // still offered.
    return record.installed_version == 0 || record.installed_version < record.version;
}

} // namespace

std::uint64_t parse_package_size(const std::string& text)
{
    std::size_t start = 0;
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        start = 1;
    }
    // An empty text, or a sign alone, is unknown (0).
    if (start == text.size())
        return 0;
    std::uint64_t value = 0;
    for (std::size_t i = start; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return 0;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // The guard keeps value * 10 + digit within 64 bits. For example, a twenty-one-digit
        // number returns 0 instead of wrapping around.
        if (value > (UINT64_MAX - digit) / 10)
            return 0;
        value = value * 10 + digit;
    }
    return negative ? 0 - value : value;
}

bool is_package_url(const std::string& url)
{
    if (url.empty() || url.front() == '/' || url.back() == '/')
        return false;
    for (const char c : url)
        if (static_cast<unsigned char>(c) <= ' ' || c == 127 || c == '\\' || c == '?' || c == '#')
            return false;
    std::vector<std::string> parts;
    // The leading and trailing slashes were already refused, so an empty part can only come from
    // "//". For example, "a//b.zip" and "../x.zip" are both refused.
    boost::algorithm::split(parts, url, [](char c) { return c == '/'; });
    // A colon in the first part would read as a scheme ("https:", "file:", "C:").
    if (parts.front().find(':') != std::string::npos)
        return false;
    return std::none_of(parts.begin(), parts.end(),
                        [](const std::string& part) { return part.empty() || part == "." || part == ".."; });
}

std::wstring package_file_name(const std::wstring& url)
{
    const std::size_t slash = url.rfind(L'/');
    return slash == std::wstring::npos ? url : url.substr(slash + 1);
}

std::wstring package_folder_name(const std::wstring& url)
{
    const std::wstring name = package_file_name(url);
    const std::size_t dot = name.rfind(L'.');
    // A name that starts with its only dot is kept whole: ".zip" stays ".zip". Only the last
    // extension is removed: "x.tar.gz" gives "x.tar".
    return dot == std::wstring::npos || dot == 0 ? name : name.substr(0, dot);
}

std::string address_folder(const std::string& address)
{
    const std::size_t slash = address.rfind('/');
    return slash == std::string::npos ? std::string() : address.substr(0, slash);
}

package_list_t read_package_list(const std::string& text, unsigned int version, const std::string& default_root,
                                 const package_folder_of_t& folder_of)
{
    package_list_t list;
    list.stats.list_version = version;
    pugi::xml_document document;
    // A parse failure or a missing package_list leaves the list unreadable, with the caller's
    // version kept as its list version.
    const pugi::xml_node top = document.load_buffer(text.data(), text.size()) ? document.child("package_list") : pugi::xml_node();
    if (!top)
        return list;
    list.readable = true;
    list.stats.list_version = parse_version(top.attribute("version").value());
    for (const pugi::xml_node package : top.children("package")) {
        package_record_t record;
        const bool offered = read_package(package, folder_of, record);
        // With no package elements, lowest stays 0xFFFFFFFF and highest stays 1.
        list.stats.highest_version = std::max(list.stats.highest_version, record.version);
        list.stats.lowest_version = std::min(list.stats.lowest_version, record.version);
        if (offered)
            list.offered.push_back(std::move(record));
    }
    list.stats.offered = list.offered.size();
    list.root = root_of(document, default_root);
    return list;
}

} // namespace app
