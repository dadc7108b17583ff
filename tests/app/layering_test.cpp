// The GUI program's folders form one-way layers, listed lowest first in app/LAYERS.md: a
// file includes headers of its own folder and of lower layers only, so no include runs up
// and no two folders include each other.

#include "support/folder_layers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace folder_layers;

namespace {

TEST(AppLayering, EveryIncludeOfTheProgramReachesItsOwnFolderOrALowerLayer)
{
    const fs::path root = fs::path(LUMIVEX_SOURCE_DIR) / "app";
    std::ifstream list(root / "LAYERS.md");
    ASSERT_TRUE(list) << "app/LAYERS.md";
    const layer_map layers = read_layers(list);
    ASSERT_GT(layers.size(), 20u);
    const auto violations = layer_violations(root, layers, "app/");
    EXPECT_EQ(violations, std::vector<std::string>{}) << joined(violations);
}

// A small program tree named "app/" in its includes: core/low below core/mid and ui (one
// layer), main above them; core itself holds only listed folders.
struct include_case {
    const char* what;
    const char* file;
    const char* include;
    bool allowed;
};

class AppLayeringRules : public ::testing::TestWithParam<include_case> {};

TEST_P(AppLayeringRules, AnIncludePassesOnlyWhenItGoesDownOrStaysInItsFolder)
{
    const auto& c = GetParam();
    const fs::path root = fs::path(::testing::TempDir()) / ("app_layering_" + std::to_string(::getpid()));
    fs::remove_all(root);
    for (const char* folder : {"core/low", "core/mid", "ui", "main"})
        fs::create_directories(root / folder);
    std::ofstream(root / c.file) << "#include \"" << c.include << "\"\n#include \"scenix/path.h\"\n#include <vector>\n";
    std::istringstream list("- core/low\n- core/mid ui\n- main .\n");
    const auto violations = layer_violations(root, read_layers(list), "app/");
    fs::remove_all(root);
    EXPECT_EQ(violations.empty(), c.allowed) << c.what << "\n" << joined(violations);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AppLayeringRules,
    ::testing::Values(include_case{"down into a core folder", "core/mid/a.cpp", "app/core/low/b.h", true},
                      include_case{"a window folder down into the core", "ui/a.cpp", "app/core/low/b.h", true},
                      include_case{"the root's own file down", "main.cpp", "app/core/mid/b.h", true},
                      include_case{"own folder", "core/low/a.cpp", "app/core/low/b.h", true},
                      include_case{"up from the core into a window folder", "core/low/a.h", "app/ui/b.h", false},
                      include_case{"up between core folders", "core/low/a.cpp", "app/core/mid/b.h", false},
                      include_case{"sideways in one layer", "ui/a.cpp", "app/core/mid/b.h", false},
                      include_case{"into a folder the list lacks", "main/a.cpp", "app/core/b.h", false}));

TEST(AppLayering, AFolderMissingFromTheListIsReported)
{
    const fs::path root = fs::path(::testing::TempDir()) / ("app_layering_folder_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "core" / "low");
    fs::create_directories(root / "core" / "new_folder");
    std::istringstream list("- core/low\n");
    const auto violations = layer_violations(root, read_layers(list), "app/");
    fs::remove_all(root);
    ASSERT_EQ(violations.size(), 1u) << joined(violations);
    EXPECT_NE(violations[0].find("core/new_folder"), std::string::npos);
}

} // namespace
