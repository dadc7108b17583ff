// GLEW must come before any other GL header, the canvas's own included.
#include <GL/glew.h>

#include "app/viewport/gl_context.h"

#include "app/core/log/flog_stream.h"
#include "app/viewport/gl_util.h"


#include <string>
#include <vector>

namespace app {

namespace {

// Set-up errors go to the log file under the step's label.
void log_gl_errors(const char* label)
{
    // Each drained error becomes one labelled line. The drain stops at GL_NO_ERROR or when the
    // same code comes back twice in a row.
    for (const std::string& line : gl_error_log_lines(label, [] { return unsigned(glGetError()); }))
        flog << line << "\n";
}

// Lights only the texels on a selection border: the linearly filtered mask reads values
// strictly between 0 and 1 half a texel off a border.
const char* const selection_source = R"(#version 110
uniform sampler2DRect tex;
float tex_sample(vec2 c)
{
    float v = texture2DRect(tex, c).x;
    return (v != 0.0 && v != 1.0) ? 1.0 : 0.0;
}
void main()
{
    vec2 c = gl_TexCoord[0].st;
    float v = (tex_sample(c + vec2(-0.5, -0.5)) + 2.0 * tex_sample(c + vec2(0.0, -0.5)) + tex_sample(c + vec2(0.5, -0.5))
             + 2.0 * tex_sample(c + vec2(-0.5, 0.0)) + 4.0 * tex_sample(c) + 2.0 * tex_sample(c + vec2(0.5, 0.0))
             + tex_sample(c + vec2(-0.5, 0.5)) + 2.0 * tex_sample(c + vec2(0.0, 0.5)) + tex_sample(c + vec2(0.5, 0.5))) / 16.0;
    gl_FragColor = vec4(v, v, v, v);
}
)";

// This is the first glow pass, reading three texels either side horizontally. The weights sum to
// about 1 (0.214607 + 2 × 0.392696), so a flat region keeps its value.
const char* const hblur_source = R"(#version 110
uniform sampler2DRect tex;
void main()
{
    vec2 c = gl_TexCoord[0].st;
    gl_FragColor = 0.214607 * texture2DRect(tex, c)
                 + 0.189879 * (texture2DRect(tex, c + vec2(-1.0, 0.0)) + texture2DRect(tex, c + vec2(1.0, 0.0)))
                 + 0.131514 * (texture2DRect(tex, c + vec2(-2.0, 0.0)) + texture2DRect(tex, c + vec2(2.0, 0.0)))
                 + 0.071303 * (texture2DRect(tex, c + vec2(-3.0, 0.0)) + texture2DRect(tex, c + vec2(3.0, 0.0)));
}
)";

// This pass uses the same weights vertically on the horizontal result's red channel. The blurred
// edge strength becomes the alpha of a pure yellow fragment.
const char* const vblur_source = R"(#version 110
uniform sampler2DRect tex;
void main()
{
    vec2 c = gl_TexCoord[0].st;
    vec4 v = 0.214607 * texture2DRect(tex, c)
           + 0.189879 * (texture2DRect(tex, c + vec2(0.0, -1.0)) + texture2DRect(tex, c + vec2(0.0, 1.0)))
           + 0.131514 * (texture2DRect(tex, c + vec2(0.0, -2.0)) + texture2DRect(tex, c + vec2(0.0, 2.0)))
           + 0.071303 * (texture2DRect(tex, c + vec2(0.0, -3.0)) + texture2DRect(tex, c + vec2(0.0, 3.0)));
    gl_FragColor = vec4(1.0, 1.0, 0.0, v.x);
}
)";

// A fragment-only program; its compile log goes to the log file under `name`.
GLuint build_program(const char* name, const char* source)
{
    // The program handle is returned whatever the outcome of compiling or linking. Only the log
    // shows a failure.
    const GLuint shader = glCreateShader(GL_FRAGMENT_SHADER);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    const GLuint program = glCreateProgram();
    glAttachShader(program, shader);
    glLinkProgram(program);
    // The compile log is read into a 1000-byte buffer, and an empty log is written as "OK".
    char log[1000] = {};
    GLsizei length = 0;
    glGetShaderInfoLog(shader, sizeof log, &length, log);
    const std::string text = length > 0 ? std::string(log, std::size_t(length)) : std::string("OK");
    flog << std::string(name) + ": " + text + "\n";
    return program;
}

// This acts on the texture bound to `target`, so callers bind first. Linear filtering lets the
// selection shader see in-between values at half-texel offsets.
void set_linear_filters(GLenum target)
{
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

} // namespace

// With size 24, h is 12: (row 3, column 5) gives 255 and (row 3, column 15) gives 160.
unsigned char checker_value(int row, int column, int size)
{
    const int h = size / 2;
    return (row < h) == (column < h) ? 255 : 160;
}

GLContext::GLContext(wxGLCanvas* canvas) : wxGLContext(canvas) {}

void GLContext::init_gl()
{
    if (initialised)
        return;
    glewInit(); // a failure shows up as missing entry points, checked below
    check_gl_error();

    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glEnable(GL_NORMALIZE);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    log_gl_errors("state");

    glGenTextures(1, &framebuffer_texture);
    glBindTexture(GL_TEXTURE_RECTANGLE, framebuffer_texture);
    set_linear_filters(GL_TEXTURE_RECTANGLE);
    log_gl_errors("framebuffer");

    glGenTextures(1, &checker_texture);
    glBindTexture(GL_TEXTURE_2D, checker_texture);
    set_linear_filters(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    // This builds one checkerboard period. Repeat wrapping tiles it across the image.
    std::vector<unsigned char> checker(std::size_t(checker_size) * checker_size);
    for (int i = 0; i < checker_size; ++i)
        for (int j = 0; j < checker_size; ++j)
            checker[std::size_t(i) * checker_size + j] = checker_value(i, j, checker_size);
    // Rows of one-byte texels are not padded, so any checker_size is read correctly.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The luminance input becomes grey RGB with alpha 1.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, checker_size, checker_size, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE,
                 checker.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    log_gl_errors("checker");

    glGenTextures(1, &selection_mask_texture);
    glBindTexture(GL_TEXTURE_RECTANGLE, selection_mask_texture);
    set_linear_filters(GL_TEXTURE_RECTANGLE);
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    log_gl_errors("selection mask");

    // Under GLEW, an entry point the driver lacks stays null, which is how missing frame buffer
    // support is detected.
    const bool has_fbos = glGenFramebuffers != nullptr;
    if (has_fbos)
        glGenFramebuffers(2, selection_fbos);
    // These textures get storage only in resize_selection_fbos.
    glGenTextures(2, selection_fbo_textures);
    log_gl_errors("selection fbo");

    // The glow needs fragment programs and frame buffers; without them only it is skipped.
    if (has_fbos && GLEW_ARB_fragment_program && glCreateShader) {
        // When this branch is skipped, selection_program stays 0, which means no glow.
        selection_program = build_program("Selection Program", selection_source);
        hblur_program = build_program("HBlur Program", hblur_source);
        vblur_program = build_program("VBlur Program", vblur_source);
    }
    check_gl_error();
    initialised = true;
}

// A first call with 0 × 0 matches the initial size and allocates nothing.
void GLContext::resize_selection_fbos(int width, int height)
{
    if (width == selection_fbo_size[0] && height == selection_fbo_size[1])
        return;
    for (int i = 0; i < 2; ++i) {
        glBindFramebuffer(GL_FRAMEBUFFER, selection_fbos[i]);
        glBindTexture(GL_TEXTURE_RECTANGLE, selection_fbo_textures[i]);
        // This gives single-channel 16-bit storage with no initial data; the glow passes need one
        // value per texel.
        glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_R16, width, height, 0, GL_RED, GL_FLOAT, nullptr);
        set_linear_filters(GL_TEXTURE_RECTANGLE);
        glBindTexture(GL_TEXTURE_RECTANGLE, 0);
        log_gl_errors("selection fbo bind");
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_RECTANGLE, selection_fbo_textures[i],
                               0);
        log_gl_errors("selection fbo tex");
        // An incomplete frame buffer is only logged. The size is still recorded, so the same size
        // is not retried.
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            flog << "Selection FBO incomplete\n";
    }
    // Rebinding the default frame buffer aims later drawing back at the window.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    selection_fbo_size[0] = width;
    selection_fbo_size[1] = height;
    check_gl_error();
}

} // namespace app
