#pragma once

// The recent-files list behind File > Open Recent: the most recent file first, each file
// once, at most max_files() of them. It reads and writes the entries "file1", "file2", …
// of a configuration, the layout the toolkit's own file history uses, so the menu side
// can be filled from the same file.

#include <wx/config.h>
#include <wx/defs.h>
#include <wx/string.h>

#include <cstddef>
#include <vector>

namespace app {

class recent_files_t {
public:
    explicit recent_files_t(std::size_t max_files = 9, int base_id = wxID_FILE1);

    std::size_t max_files() const noexcept { return m_max_files; }
    // The menu command id of the first entry; entry i has base_id() + i.
    int base_id() const noexcept { return m_base_id; }

    const std::vector<wxString>& files() const noexcept { return m_files; }

    // Puts `file` first; an entry already there moves up, the oldest past the limit goes.
    void add_file(const wxString& file);
    // Removes entry `index`; nothing when there is none.
    void remove_file(std::size_t index);

    // Replaces the entries by "file1" up to the first missing or empty one.
    void load(const wxConfigBase& config);
    void save(wxConfigBase& config) const;

private:
    std::size_t m_max_files;
    int m_base_id;
    std::vector<wxString> m_files;
};

} // namespace app
