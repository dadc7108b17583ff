#pragma once

// The OpenGL capability test of start-up: in a throw-away window, before the main window
// exists, check that OpenGL can do what the viewport needs and learn how many samples of
// full-screen anti-aliasing to ask for. The checks run against gl_driver_t, so that they can
// be driven by a scripted driver as well as by the real one (GLEW over the current context).

#include <wx/string.h>

#include <string>

namespace app {

// What the test asks of OpenGL.
class gl_driver_t {
public:
    virtual ~gl_driver_t() = default;
    virtual bool init() = 0;                                // glewInit succeeded
    virtual const char* get_string(unsigned name) = 0;      // glGetString, may be null
    virtual bool is_supported(const std::string& name) = 0; // GLEW's support test by name
    virtual int get_integer(unsigned name) = 0;             // glGetIntegerv
};

// The answers of the driver the program talks to through GLEW and the current context.
class glew_driver_t : public gl_driver_t {
public:
    bool init() override;
    const char* get_string(unsigned name) override;
    bool is_supported(const std::string& name) override;
    int get_integer(unsigned name) override;
};

struct gl_tester_t {
    std::string error = "No Error"; // why the test failed
    std::string version = "Unknown", vendor = "Unknown", renderer = "Unknown";
    std::string extensions;
    std::string shading_language = "Unknown";
    int max_samples = 0; // 0: no anti-aliasing (none offered, or Intel graphics)
    bool has_fragment_program = false;

    // The test with the current context (GLEW); the callable start-up hands to run_gl_test.
    bool test();
    bool test(gl_driver_t& gl);

    // The viewport's sample count: the driver's maximum, at most 16.
    int fsaa_samples() const;

    // The log file's continuation of "Testing OpenGL extension support...": "done" and the
    // driver's details, or "failed, error: " and the reason; every line ends in "\n".
    std::string log_text(bool passed) const;

    // The text of the box that tells the user the test failed (translated).
    wxString failure_message() const;
};

// The start of the log line that log_text continues.
inline constexpr const char* gl_test_log_prefix = "Testing OpenGL extension support...";

} // namespace app
