#pragma once

#include "plexo/export.h"

#include <compare>
#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

namespace plexo {

// An immutable string interned in one process-wide table: one pointer wide, equal
// texts share one entry, so equality is a pointer test. The order is the byte order
// of the texts, which keeps every property map's key order the same from run to run.
class PLEXO_API ustring {
public:
    ustring() noexcept;
    ustring(const char* text);
    ustring(const std::string& text);
    ustring(std::string_view text);

    const std::string& string() const noexcept { return *m_text; }
    operator const std::string&() const noexcept { return *m_text; }
    const char* c_str() const noexcept { return m_text->c_str(); }
    bool empty() const noexcept { return m_text->empty(); }
    std::size_t size() const noexcept { return m_text->size(); }

    friend bool operator==(const ustring& a, const ustring& b) noexcept { return a.m_text == b.m_text; }
    friend std::strong_ordering operator<=>(const ustring& a, const ustring& b) noexcept
    {
        if (a.m_text == b.m_text)
            return std::strong_ordering::equal;
        const int c = a.m_text->compare(*b.m_text);
        return c < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
    }

    std::size_t hash() const noexcept { return std::hash<const void*>{}(m_text); }

private:
    const std::string* m_text;
};

inline std::ostream& operator<<(std::ostream& os, const ustring& s) { return os << s.string(); }

} // namespace plexo

template <>
struct std::hash<plexo::ustring> {
    std::size_t operator()(const plexo::ustring& s) const noexcept { return s.hash(); }
};
