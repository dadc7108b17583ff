#pragma once

// The whole test display as a person would capture it (ImageMagick's `import`), for checks
// of what OpenGL drew, which reading a window back through a device context cannot see.

#include <wx/image.h>
#include <wx/log.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace wxtest {

// An invalid image when the capture fails.
inline wxImage screenshot()
{
    namespace fs = std::filesystem;
    const fs::path file = fs::temp_directory_path() / ("lumivex_screenshot_" + std::to_string(::getpid()) + ".png");
    const std::string command = "import -window root " + file.string();
    wxImage image;
    if (std::system(command.c_str()) == 0) {
        wxLogNull quiet;
        image.LoadFile(wxString::FromUTF8(file.string()), wxBITMAP_TYPE_PNG);
    }
    std::error_code ignored;
    fs::remove(file, ignored);
    return image;
}

} // namespace wxtest
