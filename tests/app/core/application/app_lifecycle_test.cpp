/*
 * Tests the application manager's start-up steps outside the GUI: command-line parsing through a
 * wxCmdLineParser, reading the current time from the document settings, and start-up of the scene
 * library with its object factory and floating-point mode. It also covers the crash reporter's
 * need for a tmp folder. Each test builds its own manager with a null argument, so tests share no
 * manager state. parse drives the two calls the manager offers, first declaring the switches and
 * then taking the parsed result, and returns what the manager stored.
 */
#include "app/core/application/app_manager.h"
#include "app/core/document/app_keys.h"
#include "app/core/log/crash_handler.h"

#include "scenix/object_factory.h"

#include "app/core/core_test_support.h"

#include <wx/cmdline.h>

#include <boost/any.hpp>

#include <cfloat>
#include <thread>

namespace {

namespace fs = core_test::fs;

// Outcome of one parse: the parser's result and a copy of the manager's command-line map.
struct parsed_t {
    int result = 0; // wxCmdLineParser::Parse: 0 parsed, else an error
    plexo::any_map command_line;
};

// Prepends the program name as argv[0], as a real command line has. The const_cast only adapts the
// vector's storage to the parser's char** constructor. on_cmd_line_parsed runs only after a
// successful parse, so a rejected line leaves the map empty.
parsed_t parse(std::vector<const char*> args)
{
    app::app_manager_t manager(nullptr);
    args.insert(args.begin(), "lumivex");
    wxCmdLineParser parser(int(args.size()), const_cast<char**>(args.data()));
    manager.on_init_cmd_line(parser);
    parsed_t out;
    {
        wxLogNull quiet; // the parser reports errors through the log as well
        // Passing false keeps the parser from printing its usage text on an error.
        out.result = parser.Parse(false);
    }
    if (out.result == 0) {
        EXPECT_TRUE(manager.on_cmd_line_parsed(parser));
    }
    out.command_line = manager.command_line;
    return out;
}

// Yields "<absent>" for a missing key, so cases compare one string. A stored value of any type
// other than std::string makes any_cast throw bad_any_cast.
std::string value(const plexo::any_map& map, const plexo::ustring& key)
{
    const auto it = map.find(key);
    return it == map.end() ? "<absent>" : boost::any_cast<std::string>(it->second);
}

// The working directory is changed to work before parsing, so relative arguments resolve against
// it and are normalised: ../m/a.obj given in work becomes m/a.obj below the root. Absolute paths
// pass unchanged, and non-ASCII names must survive the round trip.
TEST(command_line, paths_are_absolute_against_the_start_folder)
{
    core_test::temp_folder_t t;
    fs::create_directories(t / "work");
    fs::current_path(t / "work");
    const std::string work = (t / "work").string();
    const std::string top = t.path().string();

    const struct {
        std::vector<const char*> args;
        std::string project, import_file;
    } cases[] = {
        {{}, "<absent>", "<absent>"},
        {{"scene.lxp"}, work + "/scene.lxp", "<absent>"},
        {{"-i", "../m/a.obj"}, "<absent>", top + "/m/a.obj"},
        {{"scene.lxp", "-i", "../m/a.obj"}, work + "/scene.lxp", top + "/m/a.obj"},
        {{"--inportfile=model.fbx"}, "<absent>", work + "/model.fbx"},
        {{"/abs/p.lxp"}, "/abs/p.lxp", "<absent>"},
        {{"Grüße/ü.lxp"}, work + "/Grüße/ü.lxp", "<absent>"},
    };
    for (const auto& c : cases) {
        const parsed_t p = parse(c.args);
        ASSERT_EQ(p.result, 0);
        EXPECT_EQ(value(p.command_line, app::command_line_key::project), c.project);
        EXPECT_EQ(value(p.command_line, app::command_line_key::import_file), c.import_file);
    }
}

// Errors (a positive result), not a request for help (-1): the table has no help switch,
// so -h and --help are unknown options like any other, also after valid arguments.
TEST(command_line, rejected_lines)
{
    // Two positional files, -i without its file, and the unknown -v, -h and --help are all errors.
    // The last two lines show that an error after valid arguments still leaves the map empty.
    const std::vector<std::vector<const char*>> rejected = {
        {"--bogus"}, {"a.lxp", "b.lxp"}, {"-i"}, {"-v"}, {"-h"}, {"--help"}, {"scene.lxp", "--help"}, {"-i", "a.obj", "-h"},
    };
    for (const auto& args : rejected) {
        const parsed_t p = parse(args);
        EXPECT_GT(p.result, 0) << args.back();
        EXPECT_TRUE(p.command_line.empty()) << args.back();
    }
}

// Only a float counts: the time is 0 when nothing is stored, and also when a double is stored, as
// 2.5 stored as a double shows.
TEST(app_manager, current_time_is_a_float_or_zero)
{
    app::app_manager_t manager(nullptr);
    EXPECT_EQ(manager.get_current_time(), 0.0f);
    manager.document_settings[app::document_key::current_time] = 2.5f;
    EXPECT_EQ(manager.get_current_time(), 2.5f);
    manager.document_settings[app::document_key::current_time] = 2.5; // a double is no float
    EXPECT_EQ(manager.get_current_time(), 0.0f);
}

// volatile forces both loads and the multiply to happen at run time on the calling thread, so the
// compiler cannot fold the constant product and the thread's floating-point mode decides the
// result.
float product(float a, float b)
{
    volatile float x = a, y = b;
    return x * y;
}

// Floating-point flush modes belong to a thread, so the baseline and the check each run on a fresh
// thread. The first thread must produce a denormal; the second must produce zero after
// init_scene_library ran on that same thread. The check inside the lambda covers inputs as well:
// FLT_MIN / 4 is a denormal, and times 1 plus 0 it must read as zero.
TEST(app_manager, scene_library_start_flushes_denormals_on_its_thread)
{
    // 1e-30 * 1e-10 = 1e-40, below FLT_MIN: a denormal unless flushed.
    float before = 0;
    std::thread([&] { before = product(1e-30f, 1e-10f); }).join();
    ASSERT_GT(before, 0.0f) << "a fresh thread computes the denormal";

    float after = 1;
    std::thread([&] {
        app::app_manager_t manager(nullptr);
        manager.init_scene_library();
        after = product(1e-30f, 1e-10f);
        // Denormal inputs read as zero too.
        volatile float denormal = FLT_MIN / 4;
        EXPECT_EQ(denormal * 1.0f + 0.0f, 0.0f);
    }).join();
    EXPECT_EQ(after, 0.0f);
}

// The factory exists only after init_scene_library. It must make an instance for the asset
// manager's class id and refuse a default-constructed guid. init_scene_library leaves
// fbx_manager_running true, and shutdown makes it false again.
TEST(app_manager, scene_library_factory_makes_the_graphs_classes)
{
    app::app_manager_t manager(nullptr);
    EXPECT_FALSE(manager.object_factory);
    manager.init_scene_library();
    ASSERT_TRUE(manager.object_factory);
    EXPECT_TRUE(scenix::fbx_manager_running());
    plexo::iptr<plexo::i_unknown_t> manager_object;
    EXPECT_TRUE(manager.object_factory->create_instance(scenix::clsid_asset_manager, {}, plexo::iid_unknown, manager_object.out()));
    EXPECT_TRUE(manager_object);
    plexo::iptr<plexo::i_unknown_t> nothing;
    EXPECT_FALSE(manager.object_factory->create_instance(plexo::guid_t{}, {}, plexo::iid_unknown, nothing.out()));
    manager.shutdown();
    EXPECT_FALSE(scenix::fbx_manager_running());
}

// Three managers in turn. With no tmp key the reporter is refused; with tmp below a regular file
// the folder cannot be made and it is refused too. With a usable tmp it installs with its dumps in
// tmp/crashpad, and a dump left from an earlier run must have a .txt report beside it after
// uninstall.
TEST(app_manager, crash_reporter_needs_its_folder)
{
    core_test::temp_folder_t t;
    {
        app::app_manager_t manager(nullptr);
        // The working directory is the temporary root, so a crashpad folder made relative to it
        // would show up in the check below.
        fs::current_path(t.path());
        EXPECT_FALSE(manager.init_crash_reporter()) << "no tmp folder registered";
        EXPECT_FALSE(fs::exists(t / "crashpad"));
    }
    {
        app::app_manager_t manager(nullptr);
        core_test::write_text(t / "file", "x");
        manager.folders.paths[app::path_key::tmp] = t / "file" / "tmp";
        EXPECT_FALSE(manager.init_crash_reporter());
    }
    {
        app::app_manager_t manager(nullptr);
        manager.folders.paths[app::path_key::tmp] = t / "tmp";
        core_test::write_text(t / "tmp" / "crashpad" / "old.dump", "");
        EXPECT_TRUE(manager.init_crash_reporter());
        EXPECT_EQ(app::crash_handler_t::dump_path().parent_path().string(), (t / "tmp" / "crashpad").string());
        // uninstall runs inside the block so the handler installed here does not outlive this
        // test.
        app::crash_handler_t::uninstall();
        EXPECT_TRUE(fs::exists(t / "tmp" / "crashpad" / "old.txt")) << "an earlier dump becomes a report";
    }
}

} // namespace
