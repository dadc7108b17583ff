// Free numbered names for files written into folders that may hold one of that name.

#include "app/core/text/unique_path.h"

#include "app/core/core_test_support.h"

#include <boost/filesystem.hpp>

#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = boost::filesystem;

void touch(const fs::path& p)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p.string()) << "x";
}

struct case_t {
    std::string name;
    std::vector<std::string> taken; // files; a trailing '/' makes a folder
    std::string expected;
};

TEST(make_unique_path, gives_the_first_free_numbered_variant)
{
    const std::vector<case_t> cases = {
        {"Gold.lxm", {}, "Gold.lxm"},
        {"Gold.lxm", {"Gold.lxm"}, "Gold-1.lxm"},
        {"Gold.lxm", {"Gold.lxm", "Gold-1.lxm", "Gold-2.lxm"}, "Gold-3.lxm"},
        {"Gold.lxm", {"Gold.lxm", "Gold-2.lxm"}, "Gold-1.lxm"},
        {"a.tar.gz", {"a.tar.gz"}, "a.tar-1.gz"},
        {"README", {"README"}, "README-1"},
        {"sky.hdr", {"sky.hdr/"}, "sky-1.hdr"},
        {".lxm", {".lxm"}, "-1.lxm"}, // a name of only an extension has an empty stem
    };
    for (const auto& c : cases) {
        core_test::temp_folder_t t;
        for (const auto& name : c.taken) {
            if (name.back() == '/')
                fs::create_directories(t / name.substr(0, name.size() - 1));
            else
                touch(t / name);
        }
        EXPECT_EQ(app::make_unique_path(t / c.name), t / c.expected) << c.name;
    }
}

TEST(make_unique_path, counts_a_dangling_link_as_taken)
{
    core_test::temp_folder_t t;
    fs::create_symlink(t / "nowhere.png", t / "x.png");
    EXPECT_EQ(app::make_unique_path(t / "x.png"), t / "x-1.png");
}

} // namespace
