// The OpenGL capability test and the GL error drains: the checks against a scripted driver,
// and the real probe on the display (Mesa's software renderer under Xvfb), including a driver
// that offers only OpenGL 1.5.

#include "app/viewport/gl_tester.h"
#include "app/viewport/gl_util.h"

#include <GL/glew.h>
#include <gtest/gtest.h>
#include <wx/glcanvas.h>
#include <wx/log.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <set>
#include <string>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Declared here so the spawning test can copy this process's environment into the child's and
// leave out one variable.
extern char** environ;

namespace {

TEST(gl_attributes, plain_and_multisampled_lists_in_the_toolkits_numbering)
{
    // The toolkit's attribute numbers are part of what is checked: a list built from other
    // constants would give another pixel format.
    EXPECT_EQ(app::make_gl_attributes(0), (std::vector<int>{1, 4, 11, 16, 0}));
    // The multisampled list differs from the plain one only by the pairs 17,1 and 18,8 placed
    // before the closing 0. Since 18 is WX_GL_SAMPLES, the pair 18,8 asks for eight samples.
    EXPECT_EQ(app::make_gl_attributes(8), (std::vector<int>{1, 4, 11, 16, 17, 1, 18, 8, 0}));
    // Pinning these two constants ties the literal lists above to the toolkit headers, so a
    // renumbered toolkit fails here first.
    EXPECT_EQ(WX_GL_RGBA, 1);
    EXPECT_EQ(WX_GL_SAMPLES, 18);
}

// A queue of GL error codes, then GL_NO_ERROR for ever.
app::gl_error_source_t scripted(std::deque<unsigned> codes)
{
    // The deque is captured by value in a mutable lambda, so every source returned owns its own
    // queue. The drain test relies on this when it replays the same codes through two separate
    // sources.
    return [codes]() mutable {
        // An empty queue answers GL_NO_ERROR, so any drain that stops on that code always ends.
        if (codes.empty())
            return unsigned(GL_NO_ERROR);
        const unsigned c = codes.front();
        codes.pop_front();
        return c;
    };
}

// Collects the toolkit's log records of the calling thread.
class log_capture_t : public wxLog {
public:
    // Installs itself as the active log target and keeps the one it replaced; the destructor puts
    // that one back. Each case's records therefore land only in that case's capture.
    log_capture_t() : previous_(wxLog::SetActiveTarget(this)) {}
    ~log_capture_t() override { wxLog::SetActiveTarget(previous_); }

    struct record_t {
        wxLogLevel level;
        std::string text, function, file;
    };
    std::vector<record_t> records;

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override
    {
        // The function and file pointers of a record may be null. They become empty strings rather
        // than being passed to std::string.
        records.push_back({level, msg.utf8_string(), info.func ? info.func : "", info.filename ? info.filename : ""});
    }

private:
    wxLog* previous_;
};

// In the third case the same code arrives twice in a row and the drain ends with the reset
// message. In the fourth case 1280 comes back after a different code and is reported again, so
// only a repeat of the code just read stops the drain.
TEST(gl_errors, drains_report_each_code_and_stop_on_a_stuck_queue)
{
    struct case_t {
        std::deque<unsigned> queue;
        std::vector<std::string> toolkit_log; // check_gl_error
        // The same codes as the toolkit log, as lines labelled "OpenGL error(<label>): ".
        std::vector<std::string> file_log;    // the labelled lines
    };
    const case_t cases[] = {
        {{}, {}, {}},
        {{GL_INVALID_ENUM, GL_INVALID_VALUE},
         {"OpenGL error 1280", "OpenGL error 1281"},
         {"OpenGL error(state): 1280", "OpenGL error(state): 1281"}},
        {{GL_INVALID_OPERATION, GL_INVALID_OPERATION, GL_INVALID_OPERATION},
         {"OpenGL error 1282", "OpenGL error state couldn't be reset."},
         {"OpenGL error(state): 1282", "OpenGL error(state): error state couldn't be reset."}},
        {{GL_INVALID_ENUM, GL_INVALID_VALUE, GL_INVALID_ENUM},
         {"OpenGL error 1280", "OpenGL error 1281", "OpenGL error 1280"},
         {"OpenGL error(state): 1280", "OpenGL error(state): 1281", "OpenGL error(state): 1280"}},
    };
    for (const auto& c : cases) {
        log_capture_t log;
        app::check_gl_error(scripted(c.queue));
        // Flushes any buffered records so they reach DoLogRecord before the loop reads them.
        wxLog::FlushActive();
        std::vector<std::string> texts;
        for (const auto& r : log.records) {
            texts.push_back(r.text);
            // Every record must be an error that names check_gl_error and a file under gl_util, so
            // the records come from the library's own log call.
            EXPECT_EQ(r.level, wxLOG_Error);
            EXPECT_EQ(r.function, "app::check_gl_error");
            EXPECT_NE(r.file.find("gl_util"), std::string::npos);
        }
        EXPECT_EQ(texts, c.toolkit_log);
        // A fresh scripted source gives the labelled drain the whole queue again, because the
        // first source has already been emptied.
        EXPECT_EQ(app::gl_error_log_lines("state", scripted(c.queue)), c.file_log);
    }
}

// A driver that answers from a table, to walk the test's decisions.
class scripted_driver_t : public app::gl_driver_t {
public:
    // The defaults form a capable driver: GLEW starts, every checked extension is present and 8
    // samples are offered. Each case below takes away one thing.
    bool init_ok = true;
    std::map<unsigned, const char*> strings{
        {GL_VERSION, "4.5 (Compatibility Profile)"}, {GL_VENDOR, "Mesa"}, {GL_RENDERER, "llvmpipe"},
        {GL_EXTENSIONS, "GL_ARB_multisample"}, {GL_SHADING_LANGUAGE_VERSION, "4.50"}};
    std::set<std::string> supported{"GL_VERSION_2_0", "GL_ARB_multisample", "GL_ARB_framebuffer_object",
                                    "GL_ARB_texture_rectangle", "GL_ARB_fragment_program"};
    int samples = 8;

    bool init() override { return init_ok; }
    // A name missing from the table gives nullptr; the tester records such a string as "Failed",
    // as the next test shows.
    const char* get_string(unsigned name) override { return strings.count(name) ? strings[name] : nullptr; }
    bool is_supported(const std::string& name) override { return supported.count(name) != 0; }
    // Only GL_MAX_SAMPLES is answered; every other query gets -1.
    int get_integer(unsigned name) override { return name == GL_MAX_SAMPLES ? samples : -1; }
};

// The expected sample counts reveal the order of checks. The OpenGL 1.5 case fails with 0 samples,
// while the missing rectangle textures case fails with 8 already read. Intel in the vendor or
// renderer, a missing frame-buffer object or missing multisampling each pass with 0 samples. The
// EXT frame-buffer extension stands in for the ARB one.
TEST(gl_tester, decisions_and_messages_of_the_capability_test)
{
    struct case_t {
        const char* name;
        std::function<void(scripted_driver_t&)> change;
        bool passes;
        std::string error;
        int max_samples;
        bool fragment_program;
    };
    const case_t cases[] = {
        {"capable", [](scripted_driver_t&) {}, true, "No Error", 8, true},
        {"no GLEW", [](scripted_driver_t& d) { d.init_ok = false; }, false, "glewInit failed", 0, false},
        {"OpenGL 1.5", [](scripted_driver_t& d) { d.supported.erase("GL_VERSION_2_0"); }, false, "GL_VERSION_2_0 not supported", 0, false},
        {"no rectangle textures", [](scripted_driver_t& d) { d.supported.erase("GL_ARB_texture_rectangle"); }, false,
         "GL_ARB_texture_rectangle not supported", 8, false},
        {"Intel vendor in capitals", [](scripted_driver_t& d) { d.strings[GL_VENDOR] = "INTEL"; }, true, "No Error", 0, true},
        {"Intel renderer", [](scripted_driver_t& d) { d.strings[GL_RENDERER] = "Mesa Intel(R) UHD Graphics"; }, true, "No Error", 0, true},
        {"no frame-buffer objects", [](scripted_driver_t& d) { d.supported.erase("GL_ARB_framebuffer_object"); }, true, "No Error", 0, true},
        {"EXT frame-buffer objects", [](scripted_driver_t& d) {
             d.supported.erase("GL_ARB_framebuffer_object");
             d.supported.insert("GL_EXT_framebuffer_object");
         }, true, "No Error", 8, true},
        {"no multisampling", [](scripted_driver_t& d) { d.supported.erase("GL_ARB_multisample"); }, true, "No Error", 0, true},
        {"no fragment programs", [](scripted_driver_t& d) { d.supported.erase("GL_ARB_fragment_program"); }, true, "No Error", 8, false},
        {"32 samples", [](scripted_driver_t& d) { d.samples = 32; }, true, "No Error", 32, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new driver and tester for every case, so no answer or result carries over between
        // rows.
        scripted_driver_t driver;
        c.change(driver);
        app::gl_tester_t tester;
        EXPECT_EQ(tester.test(driver), c.passes);
        EXPECT_EQ(tester.error, c.error);
        EXPECT_EQ(tester.max_samples, c.max_samples);
        EXPECT_EQ(tester.has_fragment_program, c.fragment_program);
    }
}

TEST(gl_tester, missing_strings_read_failed_and_the_log_texts)
{
    scripted_driver_t driver;
    driver.strings.erase(GL_RENDERER);
    driver.strings.erase(GL_EXTENSIONS);
    driver.samples = 32;
    app::gl_tester_t tester;
    ASSERT_TRUE(tester.test(driver));
    EXPECT_EQ(tester.renderer, "Failed");
    EXPECT_EQ(tester.extensions, "Failed");
    // max_samples itself stays at 32, as the 32-samples row above shows; only fsaa_samples() caps
    // the value, here to 16.
    EXPECT_EQ(tester.fsaa_samples(), 16) << "capped";
    EXPECT_EQ(std::string(app::gl_test_log_prefix) + tester.log_text(true),
              "Testing OpenGL extension support...done\n"
              "OpenGL Vendor: Mesa\n"
              "OpenGL Version: 4.5 (Compatibility Profile)\n"
              "OpenGL Renderer: Failed\n"
              "OpenGL Shading Language: 4.50\n"
              "OpenGL Extensions: Failed\n"
              "Supports Fragment Program: 1\n"
              "Using FSAA with 16 samples\n");

    // A tester that never ran reports version "Unknown" but an empty extension list.
    app::gl_tester_t untouched;
    EXPECT_EQ(untouched.version, "Unknown");
    EXPECT_EQ(untouched.extensions, "");
    // The same driver with its strings still removed, now without OpenGL 2.0, so the version check
    // fails first.
    driver.supported.erase("GL_VERSION_2_0");
    app::gl_tester_t old_card;
    ASSERT_FALSE(old_card.test(driver));
    EXPECT_EQ(std::string(app::gl_test_log_prefix) + old_card.log_text(false),
              "Testing OpenGL extension support...failed, error: GL_VERSION_2_0 not supported\n");
    EXPECT_EQ(old_card.failure_message().utf8_string(),
              "The video card doesn't support the required features, error: GL_VERSION_2_0 not supported\n"
              "Please try updating the video card drivers.\n"
              "Also, Lumivex RT cannot be used on a Virtual Machine or through a remote desktop.");
}

// The probe as start-up runs it: the display's driver through GLEW.
struct probe_result_t {
    bool passed = false;
    app::gl_tester_t tester;
};

probe_result_t probe_display()
{
    probe_result_t r;
    const int attributes[] = {WX_GL_RGBA, WX_GL_DOUBLEBUFFER, 0};
    // The lambda writes into r.tester by reference, so r must stay alive until run_gl_test
    // returns. The test() call takes no driver here, unlike the scripted tests.
    r.passed = app::run_gl_test(attributes, [&] { return r.tester.test(); });
    return r;
}

TEST(gl_probe, the_display_passes_and_reports_its_driver)
{
    const probe_result_t r = probe_display();
    ASSERT_TRUE(r.passed) << r.tester.error;
    EXPECT_EQ(r.tester.error, "No Error");
    EXPECT_NE(r.tester.version, "Unknown");
    EXPECT_NE(r.tester.version, "Failed");
    EXPECT_NE(r.tester.vendor, "Unknown");
    EXPECT_NE(r.tester.renderer, "Unknown");
    EXPECT_NE(r.tester.extensions.find("GL_ARB_texture_rectangle"), std::string::npos);
    // atof reads only the leading number, for example 4.5 from "4.5 (Compatibility Profile)".
    EXPECT_GE(std::atof(r.tester.version.c_str()), 2.0);
    EXPECT_GT(r.tester.max_samples, 0) << "Mesa offers multisampling";
    EXPECT_TRUE(r.tester.has_fragment_program);

    // The same driver strings as the display's own report.
    std::map<std::string, std::string> glxinfo;
    // Each "key: value" line is split at the first ": " and stripped of trailing CR/LF. For
    // "OpenGL vendor string: Mesa\n" the colon is at 20 and the last kept character at 25, giving
    // 25 - 20 - 1 = 4 characters: "Mesa".
    if (FILE* pipe = popen("glxinfo -B 2>/dev/null", "r")) {
        char line[1024];
        while (std::fgets(line, sizeof line, pipe)) {
            std::string text(line);
            const auto colon = text.find(": ");
            if (colon != std::string::npos)
                glxinfo[text.substr(0, colon)] = text.substr(colon + 2, text.find_last_not_of("\r\n") - colon - 1);
        }
        pclose(pipe);
    }
    // An empty map means popen failed or glxinfo printed nothing. The probe checks above have
    // already run by then.
    if (glxinfo.empty())
        GTEST_SKIP() << "glxinfo is not installed";
    EXPECT_EQ(r.tester.vendor, glxinfo["OpenGL vendor string"]);
    EXPECT_EQ(r.tester.renderer, glxinfo["OpenGL renderer string"]);
    EXPECT_EQ(r.tester.version, glxinfo["OpenGL version string"]);
}

TEST(gl_probe, an_empty_test_throws_and_leaves_no_window)
{
    const int attributes[] = {WX_GL_RGBA, WX_GL_DOUBLEBUFFER, 0};
    // An empty callable makes run_gl_test throw bad_function_call to the caller. The following run
    // must still return true.
    EXPECT_THROW(app::run_gl_test(attributes, {}), std::bad_function_call);
    EXPECT_TRUE(app::run_gl_test(attributes, [] { return true; })) << "a second run works after the failed one";
}

// Run in a child process with a driver limited to OpenGL 1.5 (Mesa reads the limit once per
// process): prints what the probe reported.
TEST(gl_probe, DISABLED_child_reports_the_probe)
{
    const probe_result_t r = probe_display();
    // Prints the pass flag and the probe's log text in the same form the parent searches its
    // output for.
    std::printf("passed=%d\n%s%s", int(r.passed), app::gl_test_log_prefix, r.tester.log_text(r.passed).c_str());
    // Flushed so the text is written to the pipe before the process goes on and exits.
    std::fflush(stdout);
}

TEST(gl_probe, a_driver_limited_to_opengl_1_5_fails_with_the_version_message)
{
    int out[2];
    // The child's stdout is made the pipe's write end, and the child closes its copy of the read
    // end.
    ASSERT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // Re-runs this test binary with only the disabled child test selected; the second flag is what
    // lets a disabled test run.
    std::string self = "/proc/self/exe", filter = "--gtest_filter=gl_probe.DISABLED_child_reports_the_probe",
                also = "--gtest_also_run_disabled_tests";
    char* argv[] = {self.data(), filter.data(), also.data(), nullptr};
    // The limit goes in first, and any inherited MESA_GL_VERSION_OVERRIDE is dropped (rfind at 0
    // tests the prefix), so the child sees exactly one value.
    std::vector<std::string> env_text{"MESA_GL_VERSION_OVERRIDE=1.5"};
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("MESA_GL_VERSION_OVERRIDE=", 0) != 0)
            env_text.emplace_back(*e);
    std::vector<char*> env;
    for (auto& e : env_text)
        env.push_back(e.data());
    env.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, env.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must close its write end; otherwise read never sees end-of-file and the loop
    // blocks after the child exits.
    close(out[1]);
    std::string output;
    char buffer[4096];
    // Reads until end-of-file (0) or an error (-1).
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, std::size_t(n));
    close(out[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The child test makes no assertions, so a clean exit only shows it ran to the end; the output
    // check below carries the verdict.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    EXPECT_NE(output.find("passed=0\nTesting OpenGL extension support...failed, error: GL_VERSION_2_0 not supported\n"), std::string::npos)
        << output;
}

} // namespace
