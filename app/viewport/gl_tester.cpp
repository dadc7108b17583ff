/*
 * Runs the start-up OpenGL checks against a gl_driver_t and records the driver's strings and
 * limits in gl_tester_t. Those results become a log text, a sample count and a failure message.
 * glew_driver_t answers through GLEW and whichever context is current when test() runs. The checks
 * stop at the first missing requirement, leaving `error` set to its reason.
 */
#include <GL/glew.h>

#include "app/viewport/gl_tester.h"

#include <wx/intl.h>

#include <algorithm>
#include <cctype>

namespace app {

namespace {

std::string lower(std::string text)
{
    // The cast to unsigned char keeps std::tolower defined for bytes above 127.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// A string the driver did not give is recorded as "Failed".
std::string driver_string(gl_driver_t& gl, unsigned name)
{
    const char* text = gl.get_string(name);
    return text ? text : "Failed";
}

} // namespace

bool glew_driver_t::init()
{
    return glewInit() == GLEW_OK;
}

const char* glew_driver_t::get_string(unsigned name)
{
    return reinterpret_cast<const char*>(glGetString(name));
}

bool glew_driver_t::is_supported(const std::string& name)
{
    return glewIsSupported(name.c_str()) == GL_TRUE;
}

int glew_driver_t::get_integer(unsigned name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

bool gl_tester_t::test()
{
    glew_driver_t gl;
    return test(gl);
}

bool gl_tester_t::test(gl_driver_t& gl)
{
    // When GLEW cannot start, nothing else is asked of the driver, so the strings keep "Unknown".
    if (!gl.init()) {
        error = "glewInit failed";
        return false;
    }
    // These strings are read before the version check, but log_text prints them only when the test
    // passed.
    version = driver_string(gl, GL_VERSION);
    vendor = driver_string(gl, GL_VENDOR);
    renderer = driver_string(gl, GL_RENDERER);
    extensions = driver_string(gl, GL_EXTENSIONS);
    shading_language = driver_string(gl, GL_SHADING_LANGUAGE_VERSION);
    if (!gl.is_supported("GL_VERSION_2_0")) {
        error = "GL_VERSION_2_0 not supported";
        return false;
    }
    // Multisampling needs a frame-buffer-object extension to resolve into; it stays off on
    // Intel graphics.
    const bool framebuffer_objects = gl.is_supported("GL_EXT_framebuffer_object") || gl.is_supported("GL_ARB_framebuffer_object");
    const bool intel = lower(vendor).find("intel") != std::string::npos || lower(renderer).find("intel") != std::string::npos;
    // max_samples stays 0 unless all three conditions hold, and a later failed check can still
    // fail the test after it is set.
    if (gl.is_supported("GL_ARB_multisample") && framebuffer_objects && !intel)
        max_samples = gl.get_integer(GL_MAX_SAMPLES);
    if (!gl.is_supported("GL_ARB_texture_rectangle")) {
        error = "GL_ARB_texture_rectangle not supported";
        return false;
    }
    has_fragment_program = gl.is_supported("GL_ARB_fragment_program");
    return true;
}

int gl_tester_t::fsaa_samples() const
{
    // A driver reporting 32 gives 16, and one reporting 4 gives 4.
    return std::min(max_samples, 16);
}

std::string gl_tester_t::log_text(bool passed) const
{
    if (!passed)
        return "failed, error: " + error + "\n";
    return "done\n"
           "OpenGL Vendor: " + vendor + "\n"
           "OpenGL Version: " + version + "\n"
           "OpenGL Renderer: " + renderer + "\n"
           "OpenGL Shading Language: " + shading_language + "\n"
           "OpenGL Extensions: " + extensions + "\n"
           "Supports Fragment Program: " + (has_fragment_program ? "1" : "0") + "\n"
           "Using FSAA with " + std::to_string(fsaa_samples()) + " samples\n";
}

wxString gl_tester_t::failure_message() const
{
    return _("The video card doesn't support the required features, error: ") + wxString::FromUTF8(error) + "\n" +
           _("Please try updating the video card drivers.") + "\n" +
           _("Also, Lumivex RT cannot be used on a Virtual Machine or through a remote desktop.");
}

} // namespace app
