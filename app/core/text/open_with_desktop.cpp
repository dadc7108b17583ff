/*
 * Starts the opener as a child process, searched for on PATH, and returns as soon as it has
 * started. The child's exit status is collected later on a detached thread, so the caller never
 * blocks.
 */
#include "app/core/text/open_with_desktop.h"

#include "app/core/text/display_text.h"

#include <wx/log.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <string>
#include <thread>

extern char** environ;

namespace app {

bool open_with_desktop(const boost::filesystem::path& path)
{
    std::string program = "xdg-open";
    std::string argument = path.string();
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    // posix_spawnp returns its error number instead of setting errno, so that number is the one
    // the log message shows.
    const int error = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (error != 0) {
        wxLogError("Cannot start %s for \"%s\": %s", program, display_text(argument), std::strerror(error));
        return false;
    }
    // The opener is not waited for; a thread reaps it so that no zombie stays behind.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}

bool open_in_explorer(const boost::filesystem::path& folder)
{
    return open_with_desktop(folder);
}

} // namespace app
