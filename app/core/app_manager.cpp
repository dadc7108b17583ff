/*
 * Holds the application's shared state: recent-files history, settings map and library folders.
 * load_settings and load_history read the settings folder at start-up, and on_exit writes both
 * files back. Both file paths come from the settings folder in the registry, and an empty one
 * turns reading and writing off. For the object's whole lifetime std::cout and std::cerr write
 * into log_buffer.
 */
#include "app/core/app_manager.h"

#include "app/core/app_keys.h"
#include "app/core/flog_stream.h"
#include "app/core/log_streambuf.h"
#include "app/core/message_box.h"
#include "app/core/settings_files.h"

#include <boost/any.hpp>
#include <boost/filesystem/operations.hpp>

#include <iostream>

namespace fs = boost::filesystem;

namespace app {

app_manager_t::app_manager_t(App* owner)
    : app(owner),
      version(program_version),
      history(std::make_shared<recent_files_t>(9, wxID_FILE1)),
      log_buffer(std::make_unique<log_streambuf_t>())
{
    // Member initialisers run first, so log_buffer exists before the streams are pointed at it;
    // the old buffers are kept for the destructor.
    previous_cout_buffer = std::cout.rdbuf(log_buffer.get());
    previous_cerr_buffer = std::cerr.rdbuf(log_buffer.get());
}

app_manager_t::~app_manager_t()
{
    // The destructor body runs before members are destroyed, so the streams are restored before
    // log_buffer is released.
    std::cout.rdbuf(previous_cout_buffer);
    std::cerr.rdbuf(previous_cerr_buffer);
}

fs::path app_manager_t::get_thumbnail_path(const fs::path& root, const fs::path& item) const
{
    return thumbnail_path(get_path(path_key::thumb), root, item);
}

bool app_manager_t::init_library_folders()
{
    // Extensions are rebuilt first because the folder list is derived from them.
    kind_extensions = make_kind_extensions(folders);
    library_folders.clear();
    // The loop stops at the first folder that cannot be created. Kinds handled before it stay in
    // library_folders, the rest are absent, and the caller gets false after the user has seen the
    // message.
    for (auto& [kind, entry] : make_library_folder_list(folders, kind_extensions)) {
        boost::system::error_code ec;
        fs::create_directories(entry.folder, ec);
        if (ec) {
            message_box("Error!", "Cannot create directory: " + wxString::FromUTF8(entry.folder.string()));
            return false;
        }
        library_folders.emplace(kind, std::move(entry));
    }
    return true;
}

// Empty when the registry has no settings folder (its filling failed at start-up): the
// files are then neither read nor written, rather than looked for in the working directory.
fs::path app_manager_t::settings_file() const
{
    const fs::path& folder = get_path(path_key::settings);
    return folder.empty() ? folder : folder / "settings.bin";
}

fs::path app_manager_t::history_file() const
{
    const fs::path& folder = get_path(path_key::settings);
    return folder.empty() ? folder : folder / "history.bin";
}

void app_manager_t::load_history()
{
    const fs::path file = history_file();
    boost::system::error_code ec;
    // An absent history file is not an error: the list stays as constructed.
    if (file.empty() || !fs::exists(file, ec))
        return;
    flog << "Loading MRU list...";
    read_history_file(file, *history);
    flog << "done" << std::endl;
}

void app_manager_t::load_settings()
{
    const fs::path file = settings_file();
    boost::system::error_code ec;
    if (!file.empty() && fs::exists(file, ec)) {
        flog << "Loading settings file...";
        try {
            // Keys from the file overwrite those already in the map; keys the file lacks keep
            // their current values.
            for (auto& [key, value] : read_settings_file(file))
                settings[key] = std::move(value);
            flog << "done" << std::endl;
        } catch (const std::exception&) {
            flog << "failed, restoring default" << std::endl;
            message_box("Can't load settings file, restoring default.", "Warning");
            // On any exception the whole map is cleared, including keys read before the failure,
            // so the defaults added below refill it entirely.
            settings.clear();
        }
    }
    // Every default key, not only those of an empty map: a file from another version may
    // lack one, and its readers (the learning-mode menu among them) expect it there.
    add_default_settings(settings, version);
}

void app_manager_t::on_exit()
{
    flog << "Exit" << std::endl;

    flog << "Saving history...";
    const fs::path history_path = history_file();
    // A failed history write does not stop the settings write; each gets its own log line, with
    // the path empty when no settings folder is known.
    if (!history_path.empty() && write_history_file(history_path, *history))
        flog << "done" << std::endl;
    else
        flog << "failed to create " << history_path.string() << std::endl;

    flog << "Saving settings...";
    const fs::path settings_path = settings_file();
    bool written = false;
    try {
        written = !settings_path.empty() && write_settings_file(settings_path, settings);
    } catch (const std::exception&) {
        // A value the framework cannot write: the file is left as it was.
        written = false;
    }
    if (written)
        flog << "done" << std::endl;
    else
        flog << "failed to create " << settings_path.string() << std::endl;
}

bool app_manager_t::get_learning_mode() const
{
    // Throws plexo::key_not_found when the key is absent and boost::bad_any_cast when the value is
    // anything but bool.
    const auto it = settings.find(settings_key::learning_mode);
    if (it == settings.end())
        throw plexo::key_not_found(settings_key::learning_mode);
    return boost::any_cast<bool>(it->second);
}

} // namespace app
