/*
 * Tests how the application manager loads, defaults and saves its settings map and its
 * recent-files history. Each saved file is read back by a second manager that copies the first
 * one's folder registry, which stands for the next start of the program. The fixture creates a
 * temporary install folder, registers the manager's folders inside it and points the shared log at
 * a file in the tmp folder, so tests can compare the exact log text. Message boxes go to a
 * recorder, so tests check their text and title. The calls come in a fixed order: load_history and
 * load_settings, then on_exit, which saves history before settings and logs each step.
 */
#include "app/core/application/app_manager.h"
#include "app/core/application/settings_files.h"
#include "app/core/document/app_keys.h"
#include "app/core/log/flog_stream.h"

#include "app/core/core_test_support.h"

#include "plexo/any_map_io.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <boost/any.hpp>

#include <algorithm>
#include <csignal>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = boost::filesystem;
namespace sk = app::settings_key;
using core_test::temp_folder_t;

// A manager whose folders lie in a temporary folder, with the log file in its "tmp".
class Settings : public ::testing::Test {
protected:
    Settings()
    {
        // Creates the install folder with an icons folder inside it before the folders are
        // registered against it.
        fs::create_directories(t / "install/icons");
        manager.folders.init_app_folders(core_test::inputs_in(t, t / "install"));
        // The log path is taken from the registry that was just filled.
        log_file = manager.get_path(app::path_key::tmp) / "lumivex.log";
        app::flog.set_path(log_file);
    }
    // The log is global, so its path is reset here; otherwise the next test would go on appending
    // to this fixture's file.
    ~Settings() override { app::flog.set_path({}); }

    fs::path settings_file() const { return manager.get_path(app::path_key::settings) / "settings.bin"; }
    fs::path history_file() const { return manager.get_path(app::path_key::settings) / "history.bin"; }

    // A later start finds the files this one wrote.
    void same_folders(app::app_manager_t& next) const { next.folders = manager.folders; }

    // Declared first, so it is constructed before the manager and destroyed after it.
    temp_folder_t t;
    app::app_manager_t manager{nullptr};
    fs::path log_file;
    // Captures message boxes instead of showing them; each entry in shown is a (text, title) pair.
    core_test::message_boxes_t boxes;
};

// A failed ASSERT in a void helper returns only from the helper, so the at() lookups run only on a
// map of exactly five entries.
void expect_first_start_defaults(const plexo::any_map& settings)
{
    // The key texts as files of every version store them.
    ASSERT_EQ(settings.size(), 5u);
    EXPECT_EQ(boost::any_cast<int>(settings.at("version")), 0x00040D00);
    EXPECT_EQ(boost::any_cast<bool>(settings.at("learning mode")), true);
    EXPECT_EQ(boost::any_cast<int>(settings.at("std lib version")), 0);
    EXPECT_EQ(boost::any_cast<bool>(settings.at("show std lib empty")), true);
    EXPECT_EQ(boost::any_cast<int>(settings.at("getting started count")), 0);
}

TEST_F(Settings, FirstStartHoldsTheFiveDefaultsAndTheNextStartReadsThemBack)
{
    manager.load_history();
    manager.load_settings();
    expect_first_start_defaults(manager.settings);
    EXPECT_TRUE(boxes.shown.empty());
    // Together with the empty box list, this shows that a missing file is not treated as a damaged
    // one.
    EXPECT_FALSE(fs::exists(log_file)) << "a first start reads no file and logs nothing";

    // Adds a sixth key, outside the defaults, so the next load must find the five defaults plus
    // this one.
    manager.settings[sk::release_update] = 0x00040E00;
    manager.on_exit();
    // The exact text fixes the order, history before settings, and the "done" outcome of each
    // save.
    EXPECT_EQ(core_test::read_text(log_file), "Exit\nSaving history...done\nSaving settings...done\n");

    app::app_manager_t next(nullptr);
    same_folders(next);
    next.load_settings();
    // Five defaults plus the stored key: the load keeps keys beyond the defaults.
    EXPECT_EQ(next.settings.size(), 6u);
    EXPECT_EQ(boost::any_cast<int>(next.settings.at(sk::release_update)), 0x00040E00);
    EXPECT_TRUE(next.get_learning_mode());
}

TEST_F(Settings, ADamagedFileIsReportedAndReplacedByTheDefaults)
{
    // Serialises a valid map whose stored values (false, 7) differ from the defaults, so surviving
    // values would show.
    std::ostringstream whole;
    plexo::write(whole, plexo::any_map{{sk::learning_mode, false}, {sk::std_lib_version, 7}});
    const std::string bytes = whole.str();
    // Drops the last three bytes, so the file exists but cannot be parsed.
    core_test::write_text(settings_file(), bytes.substr(0, bytes.size() - 3));

    manager.load_settings();

    // A damaged file gives exactly one Warning, and the log says "failed, restoring default"
    // instead of "done".
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].first, "Can't load settings file, restoring default.");
    EXPECT_EQ(boxes.shown[0].second, "Warning");
    expect_first_start_defaults(manager.settings);
    EXPECT_EQ(core_test::read_text(log_file), "Loading settings file...failed, restoring default\n");

    // on_exit overwrites the damaged file with the defaults, so the next load reads it with no
    // second warning.
    manager.on_exit();
    app::app_manager_t next(nullptr);
    same_folders(next);
    next.load_settings();
    expect_first_start_defaults(next.settings);
    EXPECT_EQ(boxes.shown.size(), 1u) << "the exit wrote a whole file";
}

TEST_F(Settings, AFileWithoutTheDefaultKeysKeepsItsOwnAndGainsTheDefaults)
{
    std::ostringstream bytes;
    // Only a key outside the defaults is stored; the load merges in all five defaults, giving six
    // keys and no warning.
    plexo::write(bytes, plexo::any_map{{"release update", 0x00050000}});
    core_test::write_text(settings_file(), bytes.str());

    manager.load_settings();

    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(manager.settings.size(), 6u);
    EXPECT_EQ(boost::any_cast<int>(manager.settings.at(sk::release_update)), 0x00050000);
    EXPECT_TRUE(manager.get_learning_mode()) << "the learning-mode menu must find its key";
    EXPECT_EQ(core_test::read_text(log_file), "Loading settings file...done\n");
}

TEST_F(Settings, AStoredValueWinsOverItsDefault)
{
    std::ostringstream bytes;
    // Both stored keys are defaults too, so the merge adds only the other three and the size stays
    // five. The stored false and 12 replace true and 0.
    plexo::write(bytes, plexo::any_map{{sk::learning_mode, false}, {sk::std_lib_version, 12}});
    core_test::write_text(settings_file(), bytes.str());

    manager.load_settings();

    EXPECT_FALSE(manager.get_learning_mode());
    EXPECT_EQ(boost::any_cast<int>(manager.settings.at(sk::std_lib_version)), 12);
    EXPECT_EQ(manager.settings.size(), 5u);
}

TEST_F(Settings, LearningModeNeedsABool)
{
    // get_learning_mode needs the key present and holding a bool: a missing key throws
    // key_not_found, and an int 1 throws bad_any_cast instead of being read as true.
    manager.settings.clear();
    EXPECT_THROW(manager.get_learning_mode(), plexo::key_not_found);
    manager.settings[sk::learning_mode] = 1;
    EXPECT_THROW(manager.get_learning_mode(), boost::bad_any_cast);
}

TEST_F(Settings, AFailedWriteLeavesTheOldFileAsItWas)
{
    // Writes a good file first, so there is something to compare against.
    manager.load_settings();
    manager.on_exit();
    const std::string before = core_test::read_text(settings_file());
    ASSERT_FALSE(before.empty());
    // Removes the log so that it holds only the child's exit.
    fs::remove(log_file);

    // The child may write at most 4 KiB into any file: enough for the log and the history,
    // too little for settings grown by 64 KiB.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child works on its own copy of the manager and files; the parent checks only what it
    // left on disk. SIGXFSZ is ignored so that passing the limit makes the write fail instead of
    // killing the process, and _exit skips the test framework's teardown in the child.
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // Changes a value as well, so an unchanged file can only mean the new write was given up.
        manager.settings[sk::release_update] = 1;
        manager.settings["large"] = std::string(64 * 1024, 'x');
        manager.on_exit();
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The child must exit normally with status 0, which means on_exit returned even though the
    // write failed.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    EXPECT_EQ(core_test::read_text(settings_file()), before);
    EXPECT_EQ(core_test::read_text(log_file),
              "Exit\nSaving history...done\nSaving settings...failed to create " + settings_file().string() + "\n");
    // No temporary or partial file is left beside the two real ones.
    for (const auto& entry : fs::directory_iterator(settings_file().parent_path()))
        EXPECT_TRUE(entry.path().filename() == "settings.bin" || entry.path().filename() == "history.bin")
            << "left behind: " << entry.path();
}

TEST_F(Settings, HistoryComesBackInOrderWithNonAsciiNames)
{
    // Added oldest first; the history lists the newest first, so file1 is the last name added.
    const wxString names[] = {"/projects/first.lxp", wxString::FromUTF8("/projects/Grüße ✓.lxp"), "/projects/third.lxp"};
    for (const wxString& name : names)
        manager.history->add_file(name);
    manager.on_exit();

    // The toolkit's file-history layout, so its own history can read the file as well.
    const std::string text = core_test::read_text(history_file());
    EXPECT_NE(text.find("file1=/projects/third.lxp"), std::string::npos) << text;
    EXPECT_NE(text.find("file2=/projects/Grüße ✓.lxp"), std::string::npos) << text;

    app::app_manager_t next(nullptr);
    same_folders(next);
    next.load_history();
    // Loading gives back the newest-first order, with the non-ASCII name unchanged.
    EXPECT_EQ(next.history->files(), (std::vector<wxString>{names[2], names[1], names[0]}));
    EXPECT_NE(core_test::read_text(log_file).find("Loading MRU list...done\n"), std::string::npos);
}

TEST_F(Settings, TheFileHoldingTheAssistantKeyIsReadableByTheUserAlone)
{
    const std::string key = "Vv8-distinct-Q";
    manager.load_history();
    manager.load_settings();
    manager.settings[sk::assistant_key] = key;
    // Also when an earlier version left the file readable by everyone.
    core_test::write_text(settings_file(), "old");
    ASSERT_EQ(::chmod(settings_file().c_str(), 0644), 0);
    manager.on_exit();

    struct stat st {};
    ASSERT_EQ(::stat(settings_file().c_str(), &st), 0);
    // The 07777 mask keeps the permission and special bits, so the test demands exactly read and
    // write for the owner.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // The key must never appear in the log text.
    EXPECT_EQ(core_test::read_text(log_file).find(key), std::string::npos);
    app::app_manager_t next(nullptr);
    same_folders(next);
    next.load_settings();
    EXPECT_EQ(boost::any_cast<std::string>(next.settings.at(sk::assistant_key)), key);
}

// With an empty registry there is no settings path. The manager loads the defaults and writes
// nothing, even with a settings.bin in the working directory.
TEST(SettingsWithoutFolders, AreNeitherReadNorWrittenInTheWorkingDirectory)
{
    temp_folder_t t;
    // Changes the process working directory to the temporary folder.
    fs::current_path(t.path());
    core_test::write_text(t / "settings.bin", "someone else's file");
    core_test::message_boxes_t boxes;
    app::app_manager_t manager(nullptr); // the registry was never filled

    manager.load_history();
    manager.load_settings();
    expect_first_start_defaults(manager.settings);
    manager.on_exit();

    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(core_test::read_text(t / "settings.bin"), "someone else's file");
    EXPECT_FALSE(fs::exists(t / "history.bin"));
}

// Keeps nine files with the newest first. Re-adding a listed name moves it to the front without a
// duplicate, so the size stays nine and /p/2.lxp stays last.
TEST(RecentFiles, KeepsNineMostRecentFirstEachOnce)
{
    app::recent_files_t history;
    EXPECT_EQ(history.base_id(), 5051);
    for (int i = 1; i <= 10; ++i)
        history.add_file(wxString::Format("/p/%d.lxp", i));
    ASSERT_EQ(history.files().size(), 9u);
    EXPECT_EQ(history.files().front(), "/p/10.lxp");
    EXPECT_EQ(history.files().back(), "/p/2.lxp") << "the oldest went";

    history.add_file("/p/5.lxp");
    ASSERT_EQ(history.files().size(), 9u);
    EXPECT_EQ(history.files().front(), "/p/5.lxp");
    EXPECT_EQ(std::count(history.files().begin(), history.files().end(), wxString("/p/5.lxp")), 1);
    EXPECT_EQ(history.files().back(), "/p/2.lxp");
}

// Of file1 to file10, loading keeps the first nine in file order, so /p/9.lxp is last and
// /p/10.lxp is dropped.
TEST_F(Settings, AHistoryFileWithATenthEntryLoadsNine)
{
    std::string text;
    for (int i = 1; i <= 10; ++i)
        text += "file" + std::to_string(i) + "=/p/" + std::to_string(i) + ".lxp\n";
    core_test::write_text(history_file(), text);
    manager.load_history();
    ASSERT_EQ(manager.history->files().size(), 9u);
    EXPECT_EQ(manager.history->files().back(), "/p/9.lxp");
}

} // namespace
