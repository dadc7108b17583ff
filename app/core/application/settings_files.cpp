#include "app/core/application/settings_files.h"

#include "app/core/document/app_keys.h"
#include "app/core/text/replace_file.h"

#include "plexo/any_map_io.h"

#include <wx/convauto.h>
#include <wx/fileconf.h>
#include <wx/mstream.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace app {

void add_default_settings(plexo::any_map& settings, int version)
{
    settings.try_emplace(settings_key::version, version);
    settings.try_emplace(settings_key::learning_mode, true);
    settings.try_emplace(settings_key::std_lib_version, 0);
    settings.try_emplace(settings_key::show_std_lib_empty, true);
    settings.try_emplace(settings_key::getting_started_count, 0);
}

plexo::any_map read_settings_file(const boost::filesystem::path& file)
{
    std::ifstream in(file.string(), std::ios::binary);
    if (!in)
        throw std::runtime_error("Cannot open settings file");
    plexo::any_map settings;
    plexo::read(in, settings);
    return settings;
}

bool write_settings_file(const boost::filesystem::path& file, const plexo::any_map& settings)
{
    std::ostringstream bytes;
    plexo::write(bytes, settings);
    // The settings may hold the assistant's key: readable by the user alone.
    return replace_file(file, bytes.str(), 0600);
}

bool read_history_file(const boost::filesystem::path& file, recent_files_t& history)
{
    // Read through the standard library: the toolkit's file streams would convert the
    // name through the current locale, which need not cover every user's folder name.
    std::ifstream in(file.string(), std::ios::binary);
    if (!in)
        return false;
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad())
        return false;
    wxMemoryInputStream stream(text.data(), text.size());
    const wxFileConfig config(stream, wxConvAuto());
    history.load(config);
    return true;
}

bool write_history_file(const boost::filesystem::path& file, const recent_files_t& history)
{
    // Built from an empty stream: a configuration made from names would read and later
    // write a per-user file of its own.
    wxMemoryInputStream empty("", 0);
    wxFileConfig config(empty, wxConvAuto());
    history.save(config);
    wxMemoryOutputStream out;
    if (!config.Save(out, wxConvAuto()))
        return false;
    const std::size_t size = out.GetSize();
    std::string text(size, '\0');
    out.CopyTo(text.data(), size);
    return replace_file(file, text);
}

} // namespace app
