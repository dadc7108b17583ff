/*
 * Keeps a most-recent-first list of file names capped at m_max_files, and moves it to and from
 * "fileN" entries of a configuration.
 */
#include "app/core/application/recent_files.h"

#include <algorithm>

namespace app {
namespace {

wxString entry_key(std::size_t index)
{
    // Index 0 maps to "file1".
    return wxString::Format("file%zu", index + 1);
}

} // namespace

recent_files_t::recent_files_t(std::size_t max_files, int base_id) : m_max_files(max_files), m_base_id(base_id) {}

void recent_files_t::add_file(const wxString& file)
{
    // Removing any equal entry before inserting keeps each file once. Example with a limit of 3:
    // [a, b, c] plus d gives [d, a, b], and [a, b, c] plus b gives [b, a, c].
    std::erase(m_files, file);
    m_files.insert(m_files.begin(), file);
    if (m_files.size() > m_max_files)
        m_files.resize(m_max_files);
}

void recent_files_t::remove_file(std::size_t index)
{
    if (index < m_files.size())
        m_files.erase(m_files.begin() + static_cast<std::ptrdiff_t>(index));
}

void recent_files_t::load(const wxConfigBase& config)
{
    m_files.clear();
    wxString file;
    // Reading stops at the limit or at the first missing or empty entry.
    while (m_files.size() < m_max_files && config.Read(entry_key(m_files.size()), &file) && !file.empty())
        m_files.push_back(file);
}

void recent_files_t::save(wxConfigBase& config) const
{
    // Keys past the current count are left in `config` as they were.
    for (std::size_t i = 0; i < m_files.size(); ++i)
        config.Write(entry_key(i), m_files[i]);
}

} // namespace app
