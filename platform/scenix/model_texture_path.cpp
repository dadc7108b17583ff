#include "scenix/model_texture_path.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <system_error>
#include <vector>

namespace scenix {

namespace fs = std::filesystem;

namespace {

bool is_file(const fs::path& path)
{
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// The entry of `folder` whose name equals `name` apart from letter case (the first in
// directory order when several do).
std::optional<fs::path> entry_ignoring_case(const fs::path& folder, const fs::path& name)
{
    const std::string wanted = lower(name.string());
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (lower(it->path().filename().string()) == wanted)
            return it->path();
    return std::nullopt;
}

// `relative` below `folder`, each element matched as spelled or else ignoring letter case.
std::optional<fs::path> find_below(const fs::path& folder, const fs::path& relative)
{
    if (const fs::path direct = folder / relative; is_file(direct))
        return direct;
    fs::path at = folder;
    for (const fs::path& element : relative) {
        if (element == ".")
            continue;
        if (element == "..") {
            at = at.parent_path();
            continue;
        }
        std::error_code ec;
        if (fs::exists(at / element, ec)) {
            at /= element;
            continue;
        }
        const auto found = entry_ignoring_case(at, element);
        if (!found)
            return std::nullopt;
        at = *found;
    }
    return is_file(at) ? std::optional<fs::path>(at) : std::nullopt;
}

} // namespace

std::string model_texture_path(const fs::path& model_folder, const std::string& reference)
{
    if (reference.empty())
        return reference;
    std::string written = reference;
    std::replace(written.begin(), written.end(), '\\', '/');
    const fs::path path(written);
    if (path.is_absolute() && is_file(path))
        return path.lexically_normal().string();
    // The path's tails, longest first: "C:/work/maps/a.jpg" (another machine's folder, its
    // drive a plain name here) is tried as "work/maps/a.jpg", "maps/a.jpg", then "a.jpg".
    std::vector<fs::path> elements;
    for (const fs::path& element : path.relative_path())
        elements.push_back(element);
    const bool foreign = written.size() > 1 && written[1] == ':';
    for (std::size_t first = (path.is_absolute() || foreign) ? 1 : 0; first < elements.size(); ++first) {
        fs::path tail;
        for (std::size_t i = first; i < elements.size(); ++i)
            tail /= elements[i];
        if (const auto found = find_below(model_folder, tail))
            return found->lexically_normal().string();
    }
    return reference;
}

} // namespace scenix
