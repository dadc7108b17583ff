#include "app/update/version_number.h"

#include "app/core/log/log_file.h"

#include <charconv>
#include <string_view>
#include <vector>

namespace app {
namespace {

// The C locale's classes, independent of the locale the toolkit sets for the program.
bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_punctuation(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return (u >= 33 && u <= 47) || (u >= 58 && u <= 64) || (u >= 91 && u <= 96) || (u >= 123 && u <= 126);
}

// White space ends a token and is dropped; each punctuation character is a token of its
// own; every run of other characters is one token.
std::vector<std::string_view> version_tokens(std::string_view text)
{
    std::vector<std::string_view> tokens;
    std::size_t i = 0;
    while (i < text.size()) {
        if (is_space(text[i])) {
            ++i;
        } else if (is_punctuation(text[i])) {
            tokens.push_back(text.substr(i, 1));
            ++i;
        } else {
            const std::size_t start = i;
            while (i < text.size() && !is_space(text[i]) && !is_punctuation(text[i]))
                ++i;
            tokens.push_back(text.substr(start, i - start));
        }
    }
    return tokens;
}

// A field of the version integer: decimal digits only, at most 255.
bool read_field(std::string_view token, unsigned int& value)
{
    for (const char c : token)
        if (c < '0' || c > '9')
            return false;
    // Leading zeros may make a long token of a small number.
    const std::size_t first = token.find_first_not_of('0');
    if (first == std::string_view::npos) {
        value = 0;
        return true;
    }
    token.remove_prefix(first);
    if (token.size() > 3)
        return false;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    return error == std::errc() && end == token.data() + token.size() && value <= 255;
}

} // namespace

unsigned int parse_version(const std::string& text)
{
    const std::vector<std::string_view> tokens = version_tokens(text);
    if (tokens.size() != 5)
        return 0;
    // The second and fourth tokens are the separators, whatever they are.
    unsigned int a = 0, b = 0, c = 0;
    if (!read_field(tokens[0], a) || !read_field(tokens[2], b) || !read_field(tokens[4], c))
        return 0;
    return (a << 16) | (b << 8) | c;
}

std::string format_version(int version) { return version_text(version); }

} // namespace app
