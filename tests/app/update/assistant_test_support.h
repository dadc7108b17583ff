#pragma once

// Shared by the assistant tests: the local assistant service they run
// (assistant_test_server.py) and reading its log, one tab-separated line per request with
// the texts in lower-case hex.

#include <sstream>
#include <string>
#include <vector>

namespace update_test {

inline const char* const assistant_server_script = LUMIVEX_SOURCE_DIR "/tests/app/update/assistant_test_server.py";

// bytes as lower-case hex, as the service logs texts and reads the pieces it streams.
inline std::string hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// A log line's fields.
inline std::vector<std::string> fields(const std::string& line)
{
    std::vector<std::string> out;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, '\t'))
        out.push_back(field);
    return out;
}

} // namespace update_test
