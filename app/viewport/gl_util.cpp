#include <GL/glew.h>

#include "app/viewport/gl_util.h"

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/glcanvas.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <chrono>
#include <memory>

namespace app {

namespace {

// Large enough that the toolkit gives the canvas a real window; it is gone within moments.
constexpr int gl_test_size = 64;
constexpr std::chrono::seconds gl_test_window_wait{10};

} // namespace

std::vector<int> make_gl_attributes(int samples)
{
    std::vector<int> attributes{WX_GL_RGBA, WX_GL_DOUBLEBUFFER, WX_GL_DEPTH_SIZE, 16};
    if (samples != 0)
        attributes.insert(attributes.end(), {WX_GL_SAMPLE_BUFFERS, 1, WX_GL_SAMPLES, samples});
    attributes.push_back(0);
    return attributes;
}

bool run_gl_test(const int* attributes, const std::function<bool()>& test)
{
    if (!wxGLCanvas::IsDisplaySupported(make_gl_attributes(0).data()))
        return false;
    // The frame owns the canvas; destroying it (also when `test` throws) removes both.
    const auto destroy = [](wxFrame* f) { f->Destroy(); };
    std::unique_ptr<wxFrame, decltype(destroy)> frame(
        new wxFrame(nullptr, wxID_ANY, "gl test", wxDefaultPosition, wxSize(gl_test_size, gl_test_size), wxFRAME_NO_TASKBAR, "frame"),
        destroy);
    auto* canvas = new wxGLCanvas(frame.get(), wxID_ANY, attributes, wxDefaultPosition, wxSize(gl_test_size, gl_test_size),
                                  wxFULL_REPAINT_ON_RESIZE, "GLCanvas");
    frame->Show();
    // Under a window manager the frame is mapped when the manager has placed it, so the
    // canvas gets its X window only after a few events; a context cannot be made current on
    // a canvas without one.
    const auto give_up = std::chrono::steady_clock::now() + gl_test_window_wait;
    while (canvas->GetXWindow() == 0 && std::chrono::steady_clock::now() < give_up) {
        wxTheApp->Yield(true);
        wxMilliSleep(10);
    }
    const auto context = std::make_unique<wxGLContext>(canvas);
    if (canvas->GetXWindow() != 0)
        context->SetCurrent(*canvas);
    return test();
}

void drain_gl_errors(const gl_error_source_t& next, const std::function<void(unsigned code, bool stuck)>& report)
{
    unsigned previous = GL_NO_ERROR; // never equal to a code read inside the loop
    for (unsigned code = next(); code != GL_NO_ERROR; code = next()) {
        if (code == previous) {
            report(code, true);
            return;
        }
        report(code, false);
        previous = code;
    }
}

void check_gl_error()
{
    check_gl_error([] { return unsigned(glGetError()); });
}

void check_gl_error(const gl_error_source_t& next)
{
    drain_gl_errors(next, [](unsigned code, bool stuck) {
        // Reported as coming from check_gl_error itself, wherever the drain runs.
        wxLogger logger(wxLOG_Error, __FILE__, __LINE__, "app::check_gl_error", wxLOG_COMPONENT);
        if (stuck)
            logger.Log("OpenGL error state couldn't be reset.");
        else
            logger.Log("OpenGL error %d", int(code));
    });
}

std::vector<std::string> gl_error_log_lines(const std::string& label, const gl_error_source_t& next)
{
    std::vector<std::string> lines;
    const std::string prefix = "OpenGL error(" + label + "): ";
    drain_gl_errors(next, [&](unsigned code, bool stuck) {
        lines.push_back(prefix + (stuck ? std::string("error state couldn't be reset.") : std::to_string(code)));
    });
    return lines;
}

} // namespace app
