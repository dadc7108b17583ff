// Boxes about a file show its name and the reason whatever bytes they hold: the toolkit's
// own conversion turns one broken byte into an empty text.

#include "app/core/text/file_failure_message.h"

#include "app/core/text/display_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// One message check: the raw file and reason bytes go in, and the expected wide text comes out.
struct failure_case_t {
    const char* name;
    std::string file;
    std::string reason;
    std::wstring message;
};

// A message is the headline, an empty line, the file, then the reason on its own line, dropped
// when empty. Each broken sequence becomes one U+FFFD, so "\xff\xfe" gives two while a cut-off
// character gives one.
const failure_case_t failure_cases[] = {
    {"importer reason ending in a byte that is not UTF-8", "/models/broken.fbx", "unexpected type code: \xff",
     L"Headline\n\n/models/broken.fbx\nunexpected type code: \uFFFD"},
    {"exception text quoting the file's bytes", "/p/damaged.lxp", "value type \"\xff\xfe" "cenix\" is not registered",
     L"Headline\n\n/p/damaged.lxp\nvalue type \"\uFFFD\uFFFDcenix\" is not registered"},
    {"reason that is one broken byte", "/p/a.lxp", "\xc3", L"Headline\n\n/p/a.lxp\n\uFFFD"},
    {"file name in Latin-1", "/m/caf\xe9.obj", "cannot read", L"Headline\n\n/m/caf\uFFFD.obj\ncannot read"},
    {"file name cut inside a character", "/m/\xe2\x9c.x", "", L"Headline\n\n/m/\uFFFD.x"},
    {"valid text beyond ASCII stays", "/m/\xc3\xbc.obj", "\xe2\x9c\x93 done", L"Headline\n\n/m/\u00FC.obj\n\u2713 done"},
    {"no reason", "/m/scene.max", "", L"Headline\n\n/m/scene.max"},
};

TEST(FileFailureMessage, NamesTheFileAndGivesTheReasonWithBrokenBytesReplaced)
{
    for (const failure_case_t& c : failure_cases) {
        SCOPED_TRACE(c.name);
        // The path is built from the raw bytes, so the file name reaches the message undecoded.
        const wxString message = app::file_failure_message("Headline", boost::filesystem::path(c.file), c.reason);
        EXPECT_EQ(message.ToStdWstring(), c.message);
    }
}

TEST(DisplayText, BothKindsOfPathShowTheirBrokenBytesReplaced)
{
    // A Latin-1 é is one byte that cannot start UTF-8, so both path types must show a single
    // replacement in its place.
    const std::string bytes = "/m/caf\xe9.obj";
    EXPECT_EQ(app::display_path(boost::filesystem::path(bytes)).ToStdWstring(), L"/m/caf\uFFFD.obj");
    EXPECT_EQ(app::display_path(std::filesystem::path(bytes)).ToStdWstring(), L"/m/caf\uFFFD.obj");
}

} // namespace
