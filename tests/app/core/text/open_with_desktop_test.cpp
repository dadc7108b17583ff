// The desktop opener gets the path as its one argument, with no shell in between.

#include "app/core/text/open_with_desktop.h"
#include "app/core/core_test_support.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

namespace fs = boost::filesystem;
using core_test::temp_folder_t;

// Puts a stand-in xdg-open first on PATH that records its argument count and arguments.
class opener_shim {
public:
    // Members start in declaration order, so old_path and path both capture PATH before the body
    // puts the shim's folder in front.
    explicit opener_shim(const fs::path& folder) : bin(folder / "bin"), record(folder / "record.txt"), path("PATH", std::string(std::getenv("PATH")))
    {
        fs::create_directories(bin);
        const fs::path script = bin / "xdg-open";
        // The script writes the argument count, then each argument on its own line, to a temporary
        // file and renames it into place, so the record appears whole or not at all.
        std::ofstream(script.string()) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" << record.string() << ".tmp'\nmv '"
                                       << record.string() << ".tmp' '" << record.string() << "'\n";
        fs::permissions(script, fs::owner_all);
        setenv("PATH", (bin.string() + ":" + old_path).c_str(), 1);
    }

    std::string wait_for_record() const
    {
        // Polls up to 500 times 10 ms, five seconds in all, since nothing here waits for the
        // opener to finish; a record that never comes reads as empty.
        for (int i = 0; i < 500 && !fs::exists(record); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::ifstream in(record.string());
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path bin;
    fs::path record;
    std::string old_path = std::getenv("PATH");
    core_test::scoped_env_t path;
};

TEST(open_with_desktop, the_folder_is_one_argument_even_with_shell_characters)
{
    temp_folder_t temp;
    opener_shim shim(temp.path());
    // If a shell parsed this name, its quoting and substitutions would run a touch in the working
    // folder and plant x, y or z.
    const fs::path folder = temp.path() / "my \"renders\" 'v2' $(touch x) `touch y`; touch z";
    fs::create_directories(folder);
    fs::current_path(temp.path());

    ASSERT_TRUE(app::open_in_explorer(folder));
    EXPECT_EQ(shim.wait_for_record(), "1\n" + folder.string() + "\n");
    for (const char* planted : {"x", "y", "z"}) {
        EXPECT_FALSE(fs::exists(temp.path() / planted)) << planted;
    }
}

TEST(open_with_desktop, a_missing_opener_is_reported)
{
    temp_folder_t temp;
    // PATH holds only the empty temporary folder, so no opener can be found.
    core_test::scoped_env_t path("PATH", temp.path().string());
    core_test::log_capture_t log;
    EXPECT_FALSE(app::open_with_desktop(temp.path()));
    const auto messages = log.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("xdg-open"), wxString::npos);
}

} // namespace
