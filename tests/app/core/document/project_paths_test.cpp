// File names from the save dialogs: a bare name gets the extension, anything typed with one
// is kept; the dialogs' wildcards list both cases for GTK.

#include "app/core/document/project_paths.h"

#include "app/core/core_test_support.h"

#include <string>
#include <vector>

namespace {

namespace fs = boost::filesystem;

TEST(with_default_extension, adds_the_extension_only_to_a_bare_name)
{
    struct case_t {
        std::string typed;
        std::string expected;
    };
    const std::vector<case_t> cases = {
        {"/p/a", "/p/a.lxp"},
        {"/p/a.lxp", "/p/a.lxp"},
        {"/p/A.LXP", "/p/A.LXP"},       // the user's case stays
        {"/p/a.scene", "/p/a.scene"},   // an extension of the user's own
        {"/p.d/a", "/p.d/a.lxp"},       // a dot in a folder is no extension of the name
        {"/p/my scene", "/p/my scene.lxp"},
        {"/p/", "/p/"},                 // no name: nothing to add to
    };
    for (const case_t& c : cases)
        EXPECT_EQ(app::with_default_extension(fs::path(c.typed), ".lxp").string(), c.expected) << c.typed;
}

TEST(project_file_filter, lists_both_cases_for_case_sensitive_dialogs)
{
    EXPECT_EQ(app::project_file_filter, "Lumivex files (*.lxp)|*.lxp;*.LXP");
    EXPECT_EQ(app::scenix_file_filter, "Lumivex files (*.scenix)|*.scenix;*.SCENIX");
}

} // namespace
