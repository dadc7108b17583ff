// Texture names as model files write them, looked up beside the model.

#include "scenix/model_texture_path.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

namespace {

namespace fs = std::filesystem;

TEST(model_texture_path, references_find_the_files_beside_the_model)
{
    const fs::path root = fs::temp_directory_path() / ("scenix_texture_" + std::to_string(std::random_device{}()));
    const fs::path model = root / "model";
    fs::create_directories(model / "Maps");
    fs::create_directories(root / "elsewhere");
    for (const fs::path& file : {model / "duckCM.tga", model / "Maps" / "Wood.jpg", root / "elsewhere" / "sky.png"})
        std::ofstream(file) << "x";
    const std::string duck = (model / "duckCM.tga").string(), wood = (model / "Maps" / "Wood.jpg").string();
    const std::string sky = (root / "elsewhere" / "sky.png").string();

    const struct {
        std::string reference, expected;
    } cases[] = {
        {"./duckCM.tga", duck},                  // Collada: relative to the model
        {"duckCM.tga", duck},                    // OBJ's .mtl
        {"DUCKCM.TGA", duck},                    // 3DS: upper-cased 8.3 name
        {"Maps\\Wood.jpg", wood},                // written on Windows
        {"maps/wood.JPG", wood},                 // every element ignoring case
        {"C:\\Users\\artist\\Maps\\Wood.jpg", wood}, // another machine's folder: the file name
        {"/nowhere/at/all/duckCM.tga", duck},    // a missing absolute file: the file name
        {"../model/./duckCM.tga", duck},
        {sky, sky},                              // an existing absolute file stays
        {"missing.png", "missing.png"},          // nothing found: unchanged
        {"Maps", "Maps"},                        // a folder is no texture
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scenix::model_texture_path(model, c.reference), c.expected) << c.reference;
    fs::remove_all(root);
}

} // namespace
