/*
 * Interns texts in one process-wide set behind a mutex, so each ustring is a pointer to the single
 * stored copy of its text. The default and null-pointer constructors share the empty text's entry.
 */
#include "plexo/ustring.h"

#include <mutex>
#include <unordered_set>

namespace plexo {
namespace {

// Entries live until the process ends; node-based storage keeps their addresses stable.
class intern_table {
public:
    const std::string* intern(std::string_view text)
    {
        std::lock_guard lock(m_mutex);
        // The transparent hash and equal_to<> let a string_view be looked up without building a
        // std::string; only a miss copies the text into the set.
        auto it = m_entries.find(text);
        if (it == m_entries.end())
            it = m_entries.emplace(text).first;
        return &*it;
    }

private:
    struct hash : std::hash<std::string_view> {
        using is_transparent = void;
    };
    std::mutex m_mutex;
    std::unordered_set<std::string, hash, std::equal_to<>> m_entries;
};

intern_table& table()
{
    static intern_table* t = new intern_table; // never destroyed: strings outlive static destructors
    return *t;
}

const std::string* empty_entry()
{
    // Interned once, on first use, so later default constructions do not lock the table.
    static const std::string* e = table().intern({});
    return e;
}

} // namespace

ustring::ustring() noexcept : m_text(empty_entry()) {}
ustring::ustring(const char* text) : m_text(table().intern(text ? std::string_view(text) : std::string_view())) {}
ustring::ustring(const std::string& text) : m_text(table().intern(text)) {}
ustring::ustring(std::string_view text) : m_text(table().intern(text)) {}

} // namespace plexo
