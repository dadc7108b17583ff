// Deleting a user-library material removes the textures that belong to it alone: never a
// texture another material of the folder names, one outside the folder ("../../x"), nor
// anything when the material file cannot be read.

#include "app/library/material_deletion.h"

#include "app/library/material_file.h"
#include "app/library/library_test_support.h"

#include "scenix/params.h"

#include <fstream>

namespace {

namespace fs = std::filesystem;
namespace p = scenix::params;
using library_test::temp_folder_t;
using library_test::write_bytes;

// An image-texture map naming the given path, relative or absolute.
plexo::any_map texture(const std::string& path)
{
    return {{p::_type_, p::_image_texture_}, {p::_file_path_, plexo::ustring(path)}};
}

// Creates the material's folder, then writes the map with the app's own writer.
void write_material_file(const fs::path& file, const plexo::any_map& material)
{
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    app::write_material(out, material);
}

// The user library holds four textures in Materials/Wood and secret.txt at its root; the standard
// library holds one metal texture.
class MaterialDeletion : public ::testing::Test {
protected:
    MaterialDeletion()
    {
        for (const char* file : {"Materials/Wood/wood_color.png", "Materials/Wood/wood_normal.png", "Materials/Wood/shared.png",
                                 "Materials/Wood/layer.png", "secret.txt"})
            write_bytes(user / file, "x");
        write_bytes(standard / "Materials/Metal/metal.png", "x");
    }

    app::material_deletion_t plan(const fs::path& file)
    {
        // Plans with user/Materials as the only folder textures may be deleted from, and the
        // messages about neighbours that cannot be read go into log.
        return app::plan_material_deletion(file, user / "Materials", {}, resolve, [this](const std::string& l) { log.push_back(l); });
    }

    temp_folder_t t;
    fs::path user = t / "UserLibrary";
    fs::path standard = t / "StandardLibrary";
    std::vector<std::string> log;
    // In-memory texture paths are relative to the material's folder in these files.
    app::texture_resolver_t resolve = [this](const fs::path& path) { return path.is_absolute() ? path : user / "Materials/Wood" / path; };
};

TEST_F(MaterialDeletion, OnlyTexturesOfThisMaterialAloneInsideTheUserFolderGo)
{
    const fs::path wood = user / "Materials/Wood/Wood.lxm";
    // Wood names five textures, nested in mappings and back layers; shared.png is named by
    // Other.lxm too, secret.txt resolves outside Materials, and metal.png lies in the standard
    // library.
    write_material_file(wood, {{p::_type_, p::_principled_},
                               {p::_front_, plexo::any_map{{p::_basecolor_, texture("wood_color.png")},
                                                           {p::_normal_, plexo::any_map{{p::_type_, p::_normal_mapping_},
                                                                                        {p::_normal_, texture("wood_normal.png")}}},
                                                           {p::_roughness_, texture("shared.png")},
                                                           {p::_opacity_, texture("../../secret.txt")},
                                                           {p::_metallic_, texture((standard / "Materials/Metal/metal.png").string())}}},
                               {p::_back_, plexo::any_map{{p::_layers_, plexo::any_map{{p::_basecolor_, texture("layer.png")}}}}}});
    write_material_file(user / "Materials/Wood/Other.lxm", {{p::_front_, plexo::any_map{{p::_basecolor_, texture("shared.png")}}}});
    write_bytes(user / "Materials/Wood/Damaged.lxm", "lxm?");

    const auto planned = plan(wood);
    const fs::path folder = fs::canonical(user / "Materials/Wood");
    // The planned paths are canonical, so they are compared against the canonical folder.
    EXPECT_EQ(planned.textures, (std::set<fs::path>{folder / "layer.png", folder / "wood_color.png", folder / "wood_normal.png"}));
    // Damaged.lxm cannot be read, and that is reported once without stopping the plan.
    EXPECT_EQ(log.size(), 1u) << "the damaged neighbour is reported";

    app::delete_material(wood, planned);
    EXPECT_FALSE(fs::exists(wood));
    EXPECT_FALSE(fs::exists(folder / "wood_color.png"));
    EXPECT_FALSE(fs::exists(folder / "layer.png"));
    EXPECT_TRUE(fs::exists(folder / "shared.png"));
    EXPECT_TRUE(fs::exists(user / "secret.txt"));
    EXPECT_TRUE(fs::exists(standard / "Materials/Metal/metal.png"));
}

TEST_F(MaterialDeletion, AnUnreadableMaterialThrowsBeforeAnythingIsPlanned)
{
    const fs::path broken = user / "Materials/Wood/Broken.lxm";
    write_bytes(broken, "not a material");
    // Planning reads the material first, so an unreadable one throws std::runtime_error and the
    // file stays.
    EXPECT_THROW(plan(broken), std::runtime_error);
    EXPECT_TRUE(fs::exists(broken));
}

TEST_F(MaterialDeletion, AMissingTextureIsNoError)
{
    const fs::path gone = user / "Materials/Wood/Gone.lxm";
    write_material_file(gone, {{p::_front_, plexo::any_map{{p::_basecolor_, texture("nowhere.png")}}}});
    const auto planned = plan(gone);
    // A planned texture that is not on disk does not stop the material file from being deleted.
    EXPECT_NO_THROW(app::delete_material(gone, planned));
    EXPECT_FALSE(fs::exists(gone));
}

} // namespace
