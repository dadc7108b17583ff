#pragma once

// OpenGL helpers shared by every canvas: the attribute list canvases are made with, the
// throw-away window the capability test runs in, and the draining of the GL error queue.
// GL errors never stop drawing; they are reported and drawing goes on.

#include <functional>
#include <string>
#include <vector>

namespace app {

// wxGLCanvas attributes: RGBA, double buffered, a 16-bit depth buffer and, when `samples`
// is not 0, multisampling with that many samples; 0-terminated.
std::vector<int> make_gl_attributes(int samples);

// Runs `test` with the context of a hidden-from-the-task-bar window whose canvas has
// `attributes`, then destroys context and window. Returns false without calling `test` when
// the display cannot give even a plain double-buffered RGBA visual. An empty `test` throws
// std::bad_function_call (after the window is gone).
bool run_gl_test(const int* attributes, const std::function<bool()>& test);

// The next code of the GL error queue (glGetError, or a scripted queue in tests).
using gl_error_source_t = std::function<unsigned()>;

// Reads codes from `next` until GL_NO_ERROR. Each code is reported with stuck = false; a code
// equal to the one read just before means the queue cannot be cleared: it is reported once
// more with stuck = true and the drain stops instead of looping.
void drain_gl_errors(const gl_error_source_t& next, const std::function<void(unsigned code, bool stuck)>& report);

// Drains the GL error queue of the current context into the toolkit's log at error level:
// "OpenGL error <code>" per code, "OpenGL error state couldn't be reset." when stuck.
void check_gl_error();
void check_gl_error(const gl_error_source_t& next);

// The log-file lines (without their line ends) for the errors in the queue, for drawing steps
// labelled `label`: "OpenGL error(<label>): <code>" per code, and
// "OpenGL error(<label>): error state couldn't be reset." when stuck.
std::vector<std::string> gl_error_log_lines(const std::string& label, const gl_error_source_t& next);

} // namespace app
