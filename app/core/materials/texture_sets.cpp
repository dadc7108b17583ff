/*
 * Sorts texture files into sets by their stem with the channel ending removed. group_texture_sets
 * decodes each path from UTF-8, and add_texture_file drops files whose extension is not a known
 * image type, then asks match_texture_file for key, side and channel. A file with no side marker
 * fills both faces; a side-marked file fills only its face and marks the set two-sided.
 */
#include "app/core/materials/texture_sets.h"

#include "app/core/materials/texture_aliases.h"
#include "app/core/text/display_text.h"
#include "app/core/text/import_formats.h"
#include "app/core/text/utf8_text.h"

#include <wx/log.h>

#include <algorithm>
#include <cwctype>
#include <stdexcept>

namespace app {

namespace {

std::wstring lower(std::wstring text)
{
    // Lowercases one wide character at a time with towlower, so the result follows the C locale.
    std::transform(text.begin(), text.end(), text.begin(), [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    return text;
}

bool ends_with(const std::wstring& text, const std::wstring& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Where the extension of the file name in `file` starts (its last dot), or npos. Done on
// the wide text: a path object would convert through the process locale.
std::size_t extension_start(const std::wstring& file)
{
    // Only '/' separates folders here. Example: in "a.b/tex" the dot at 1 lies before the name
    // start at 4, so there is no extension.
    const auto name = file.find_last_of(L'/') + 1; // npos + 1 == 0
    const auto dot = file.find_last_of(L'.');
    return dot != std::wstring::npos && dot >= name ? dot : std::wstring::npos;
}

std::wstring widen(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// The stem shortened by the matched tail and at most one separator before it.
std::wstring key_before(const std::wstring& stem, std::size_t tail)
{
    // The key is cut from the original-case stem, while matching runs on the lowered copy.
    // Example: "Wood_Rough" with tail "rough" gives "Wood_", and then "Wood".
    std::wstring key = stem.substr(0, stem.size() - tail);
    if (!key.empty() && (key.back() == L'-' || key.back() == L'_'))
        key.pop_back();
    return key;
}

std::optional<texture_file_match_t> match_marked(const std::wstring& stem, const std::wstring& lowered, const std::string& side)
{
    for (const auto& [suffix, channel] : texture_set_aliases) {
        // Builds endings such as "front_rough"; the first table entry that ends the lowered stem
        // wins.
        const std::wstring tail = widen(side) + L"_" + widen(suffix);
        if (ends_with(lowered, tail))
            return texture_file_match_t{key_before(stem, tail.size()), side, channel};
    }
    return std::nullopt;
}

} // namespace

std::optional<texture_file_match_t> match_texture_file(const std::wstring& file)
{
    // When there is no extension, substr(0, npos) keeps the whole name.
    const std::wstring stem = file.substr(0, extension_start(file));
    const std::wstring lowered = lower(stem);
    if (auto front = match_marked(stem, lowered, "front"))
        return front;
    if (auto back = match_marked(stem, lowered, "back"))
        return back;
    // Unmarked pass: a bare ending, and the side is left empty.
    for (const auto& [suffix, channel] : texture_set_aliases) {
        const std::wstring tail = widen(suffix);
        if (ends_with(lowered, tail))
            return texture_file_match_t{key_before(stem, tail.size()), std::string(), channel};
    }
    return std::nullopt;
}

bool add_texture_file(const std::wstring& file, texture_sets_t& sets)
{
    const auto dot = extension_start(file);
    // The extension is compared lowercased with its dot, so ".PNG" and ".png" are treated the
    // same.
    if (dot == std::wstring::npos || !texture_image_extensions.count(lower(file.substr(dot))))
        return false;
    const auto match = match_texture_file(file);
    if (!match)
        return false;
    // The set is created on its first file; a later file for the same key and slot replaces the
    // earlier one.
    auto& set = sets[match->key];
    if (match->side.empty()) {
        // An unmarked file fills both faces; a side-marked file for the same channel, whether it
        // comes earlier or later, replaces one of them.
        set.files["front-" + match->channel] = file;
        set.files["back-" + match->channel] = file;
    } else {
        set.files[match->side + "-" + match->channel] = file;
        set.two_sided = true;
    }
    return true;
}

texture_sets_t group_texture_sets(const std::vector<boost::filesystem::path>& files)
{
    texture_sets_t sets;
    for (const auto& file : files) {
        std::wstring wide;
        try {
            wide = from_utf8(file.native());
        } catch (const std::range_error&) {
            // A name that is not valid UTF-8 is logged and skipped without stopping the rest;
            // add_texture_file's false result for other skips is ignored below.
            wxLogWarning("Skipped the texture file \"%s\": its name is not UTF-8", display_path(file));
            continue;
        }
        add_texture_file(wide, sets);
    }
    return sets;
}

} // namespace app
