// Reads and writes the program's settings file for the program tests, through the
// program's own reader and writer:
//   settings_tool write FILE [KEY=TEXT ...]   a settings file holding these texts
//   settings_tool get FILE KEY                 prints the value (an int or a text)
// Exit status 1 on a missing key or a file that cannot be read or written.

#include "app/core/application/settings_files.h"

#include <boost/any.hpp>

#include <cstdio>
#include <exception>
#include <string>

namespace {

int write(const char* file, int count, char** pairs)
{
    plexo::any_map settings;
    for (int i = 0; i < count; ++i) {
        const std::string pair = pairs[i];
        const std::size_t equals = pair.find('=');
        if (equals == std::string::npos) {
            std::fprintf(stderr, "not KEY=TEXT: %s\n", pair.c_str());
            return 2;
        }
        settings[plexo::ustring(pair.substr(0, equals))] = pair.substr(equals + 1);
    }
    return app::write_settings_file(file, settings) ? 0 : 1;
}

int get(const char* file, const char* key)
{
    const plexo::any_map settings = app::read_settings_file(file);
    const auto entry = settings.find(plexo::ustring(key));
    if (entry == settings.end())
        return 1;
    if (const int* value = boost::any_cast<int>(&entry->second))
        std::printf("%d\n", *value);
    else if (const std::string* text = boost::any_cast<std::string>(&entry->second))
        std::printf("%s\n", text->c_str());
    else
        std::printf("(%s)\n", entry->second.type().name());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        const std::string command = argc > 2 ? argv[1] : "";
        if (command == "write")
            return write(argv[2], argc - 3, argv + 3);
        if (command == "get" && argc == 4)
            return get(argv[2], argv[3]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "usage: settings_tool write FILE [KEY=TEXT ...] | get FILE KEY\n");
    return 2;
}
