// Where the file dialogs start: the last folder used while it exists, else the program's own.

#include "app/core/application/dialog_folders.h"
#include "app/core/document/app_keys.h"

#include "app/core/core_test_support.h"

#include <boost/any.hpp>

namespace {

namespace fs = core_test::fs;

// Each case stores one value, or none, under the model purpose's key and expects a start folder.
// Only a text naming an existing directory is used. A missing key, a removed folder, a file, an
// empty text or a value of another type all fall back to the program's own folder.
TEST(dialog_folders, the_last_folder_while_it_exists_else_the_programs_own)
{
    core_test::temp_folder_t t;
    const fs::path own = t / "Projects", last = t / "models", file = t / "file";
    fs::create_directories(own);
    fs::create_directories(last);
    core_test::write_text(file, "x");

    const struct {
        const char* what;
        std::optional<boost::any> stored;
        fs::path expected;
    } cases[] = {
        {"nothing stored", std::nullopt, own},
        {"an existing folder", boost::any(last.string()), last},
        {"a folder removed since", boost::any((t / "gone").string()), own},
        {"a file, not a folder", boost::any(file.string()), own},
        {"an empty text", boost::any(std::string()), own},
        {"a value of another type", boost::any(5), own},
    };
    for (const auto& c : cases) {
        plexo::any_map settings;
        if (c.stored)
            settings[app::settings_key::last_model_folder] = *c.stored;
        EXPECT_EQ(app::dialog_start_folder(settings, app::dialog_purpose::model, own), c.expected) << c.what;
    }
}

// remember_dialog_folder keeps the folder of the chosen file for each purpose, so the project and
// model folders do not overwrite each other. The rendered-image purpose has nothing stored and
// falls back. The stored value is a std::string, the form dialog_start_folder accepts.
TEST(dialog_folders, each_purpose_remembers_its_own_folder)
{
    core_test::temp_folder_t t;
    fs::create_directories(t / "p");
    fs::create_directories(t / "m");
    plexo::any_map settings;
    app::remember_dialog_folder(settings, app::dialog_purpose::project, t / "p" / "a.lxp");
    app::remember_dialog_folder(settings, app::dialog_purpose::model, t / "m" / "duck.dae");
    EXPECT_EQ(app::dialog_start_folder(settings, app::dialog_purpose::project, t / "own"), t / "p");
    EXPECT_EQ(app::dialog_start_folder(settings, app::dialog_purpose::model, t / "own"), t / "m");
    EXPECT_EQ(app::dialog_start_folder(settings, app::dialog_purpose::rendered_image, t / "own"), t / "own");
    EXPECT_EQ(boost::any_cast<std::string>(settings.at(app::settings_key::last_project_folder)), (t / "p").string())
        << "a text, as the settings file keeps it";
}

} // namespace
