#pragma once

// The check behind a tree's LAYERS.md: its folders form one-way layers, listed lowest first
// as "- " items, one layer per item. A file may include headers of its own folder and of
// the folders of lower layers; never of a higher layer, nor of another folder of its own
// layer. So no include runs up and no two folders include each other.

#include <filesystem>
#include <fstream>
#include <istream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace folder_layers {

using layer_map = std::map<std::string, int>; // folder -> layer, 0 the lowest

// The folders of the list's "- " items, each item one layer. Folders are named relative to
// the tree's root ("core/text"); "." is the root's own files.
inline layer_map read_layers(std::istream& in)
{
    layer_map layers;
    int level = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("- ", 0) != 0)
            continue;
        std::istringstream folders(line.substr(2));
        for (std::string folder; folders >> folder;)
            layers.emplace(folder, level);
        ++level;
    }
    return layers;
}

// The folder a file lies in, or an included header names: "." for the root's own.
inline std::string folder_of(const std::filesystem::path& relative)
{
    const std::filesystem::path parent = relative.parent_path();
    return parent.empty() ? "." : parent.generic_string();
}

// Whether `folder` holds listed folders further down (app/core holds only its subsystems).
inline bool holds_listed_folders(const std::string& folder, const layer_map& layers)
{
    const std::string prefix = folder + "/";
    for (const auto& [listed, layer] : layers)
        if (listed.rfind(prefix, 0) == 0)
            return true;
    return false;
}

// Every include that reaches into a folder of the same or a higher layer, and every folder
// the list does not name, as "file: reason" lines. The tree's files include each other as
// `prefix` followed by the path below `root` ("" when includes start at the root itself,
// "app/" when they start at its parent); any other include is another library's.
inline std::vector<std::string> layer_violations(const std::filesystem::path& root, const layer_map& layers,
                                                 const std::string& prefix = {})
{
    namespace fs = std::filesystem;
    static const std::regex include_line(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::vector<std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const fs::path relative = fs::relative(entry.path(), root);
        if (entry.is_directory()) {
            const std::string folder = relative.generic_string();
            if (!layers.count(folder) && !holds_listed_folders(folder, layers))
                out.push_back(folder + ": folder not in the list of layers");
            continue;
        }
        const auto ext = entry.path().extension();
        if (ext != ".h" && ext != ".cpp")
            continue;
        const std::string own = folder_of(relative);
        const auto own_layer = layers.find(own);
        if (own_layer == layers.end())
            continue; // reported with its folder
        std::ifstream in(entry.path());
        std::smatch m;
        for (std::string line; std::getline(in, line);) {
            if (!std::regex_search(line, m, include_line))
                continue;
            const std::string named = m[1].str();
            if (named.rfind(prefix, 0) != 0)
                continue;
            const fs::path target = named.substr(prefix.size());
            const std::string to = folder_of(target);
            if (to == "." && !fs::exists(root / target))
                continue; // not one of the root's files
            if (to != "." && !fs::is_directory(root / to))
                continue; // another library's header
            const auto it = layers.find(to);
            if (to != own && (it == layers.end() || it->second >= own_layer->second))
                out.push_back(relative.generic_string() + ": includes " + named);
        }
    }
    return out;
}

inline std::string joined(const std::vector<std::string>& lines)
{
    std::string s;
    for (const auto& l : lines)
        s += l + "\n";
    return s;
}

} // namespace folder_layers
