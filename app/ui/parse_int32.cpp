#include "app/ui/parse_int32.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace app {

std::optional<int> parse_int32(const wxString& text)
{
    const wxScopedCharBuffer utf8 = text.utf8_str();
    const char* begin = utf8.data();
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(begin, &end, 10);
    // strtoll consumed no digit when end is still at the start (a lone sign or blanks
    // are given back whole).
    if (end == begin || *end != '\0' || errno == ERANGE || v < INT_MIN || v > INT_MAX)
        return std::nullopt;
    return int(v);
}

} // namespace app
