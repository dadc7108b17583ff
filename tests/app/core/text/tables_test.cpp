/*
 * Checks fixed tables against exact values: the render and animation presets, the model import
 * file filter and the extensions behind it, the case-blind rewrite of filters, the image extension
 * sets, and the texture name aliases that pick a material slot.
 */
#include "app/core/materials/texture_aliases.h"
#include "app/core/render/preset_tables.h"
#include "app/core/text/import_formats.h"

#include <gtest/gtest.h>

#include <wx/tokenzr.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

TEST(PresetTables, CustomComesLastAndOnlyWhereTheUserTypesAValue)
{
    for (const auto* table : {&app::animation_qualities, &app::render_qualities}) {
        ASSERT_FALSE(table->empty());
        EXPECT_EQ(table->back().label, "Custom");
        EXPECT_EQ(table->back().value, -1.0f);
        // The Custom entry is the only one with a negative value, which marks the preset whose
        // value the user types.
        EXPECT_EQ(std::count_if(table->begin(), table->end(), [](const app::preset_t& p) { return p.value < 0; }), 1);
    }
    EXPECT_EQ(app::render_resolutions.back().label, "Custom");
    EXPECT_EQ(app::render_resolutions.back().width, -1);
    EXPECT_EQ(app::render_resolutions.back().height, -1);
    EXPECT_EQ(app::render_resolutions.size(), 19u);
    for (const app::resolution_t& r : app::animation_resolutions)
        EXPECT_NE(r.label, "Custom");
    for (const auto* table : {&app::animation_resolutions, &app::render_resolutions}) {
        for (const app::resolution_t& r : *table) {
            // Custom rows have width -1 and are skipped, so only real sizes must begin their label
            // with "width x height (", for example "640 x 480 (" for 640 by 480.
            if (r.width > 0) {
                EXPECT_TRUE(r.label.StartsWith(wxString::Format("%d x %d (", r.width, r.height))) << r.label;
            }
        }
    }
    EXPECT_EQ(app::animation_frame_rates.size(), 3u);
    EXPECT_EQ(app::animation_frame_rates.front().value, 30.0f);
}

TEST(ImportFormats, FilterIsExactAndOffersEightFormatsTheImportRefuses)
{
    const wxString expected =
        "All Model Files (*.fbx;*.3dm;*.skp;*.obj;*.dae;*.dxf;*.stl;*.3ds;*.ase;*.ply;*.x;.blen;*.3mf;*.lwo;*.dwg;*.wrl;"
        "*.xsi;*.c4d;*.max)|*.fbx;*.3dm;*.skp;*.obj;*.dae;*.dxf;*.stl;*.3ds;*.ase;*.ply;*.x;*.blen;*.3mf;*.lwo;*.dwg;"
        "*.wrl;*.xsi;*.c4d;*.max|FBX files (*.fbx)|*.fbx|Rhino files (*.3dm)|*.3dm|SketchUp files (*.skp)|*.skp|"
        "Wavefront OBJ files (*.obj)|*.obj|Collada files (*.dae)|*.dae|AutoCAD DXF files (*.dxf)|*.dxf|"
        "STereoLithography (*.stl)|*.stl|3D Studio files (*.3ds;*.ase)|*.3ds;*.ase|Standford files (*.ply)|*.ply|"
        "DirectX files (*.x)|*.x|Blender files (*.blen)|*.blen|3d Printing files (*.3mf)|*.3mf|"
        "Lightwave files (*.lwo)|*.lwo|AutoCAD DWG files (*.dwg)|*.dwg|WRML files (*.wrl)|*.wrl|"
        "Softimage files (*.xsi)|*.xsi|Cinema 4D files (*.c4d)|*.c4d|3DS Max files (*.max)|*.max";
    EXPECT_EQ(app::model_import_filter, expected);

    // The extensions the "All Model Files" pattern offers, against those the import takes.
    const wxArrayString parts = wxSplit(app::model_import_filter, '|', '\0');
    ASSERT_EQ(parts.size(), 38u); // 19 description and pattern pairs
    std::set<std::string> offered;
    // parts[1] is the pattern of "All Model Files"; Mid(1) drops the '*', turning "*.fbx" into
    // ".fbx" so it can be compared with the import extensions.
    for (const wxString& pattern : wxSplit(parts[1], ';', '\0'))
        offered.insert(pattern.Mid(1).utf8_string());
    std::vector<std::string> refused;
    // set_difference and includes both need ascending ranges; offered is a std::set, and the
    // import extensions must be iterated in the same order.
    std::set_difference(offered.begin(), offered.end(), app::model_import_extensions.begin(),
                        app::model_import_extensions.end(), std::back_inserter(refused));
    EXPECT_EQ(refused, (std::vector<std::string>{".3mf", ".blen", ".c4d", ".dwg", ".lwo", ".max", ".wrl", ".xsi"}));
    // The reverse check: the import takes no extension that the filter does not offer.
    EXPECT_TRUE(std::includes(offered.begin(), offered.end(), app::model_import_extensions.begin(),
                              app::model_import_extensions.end()));
}

TEST(ImportFormats, CaseBlindFiltersAddUpperCasePatternsOnly)
{
    // The package filter has a single pattern, so it gains only "*.XML".
    EXPECT_EQ(app::case_blind_filter(app::asset_package_filter), "Asset Package Files (*.xml)|*.xml;*.XML");
    // Each pattern is followed by its upper-case form; "*" has no letters and stays single.
    EXPECT_EQ(app::case_blind_filter("3D Studio files (*.3ds;*.ase)|*.3ds;*.ase|All (*)|*"),
              "3D Studio files (*.3ds;*.ase)|*.3ds;*.3DS;*.ase;*.ASE|All (*)|*");
    // A '\0' escape character turns off wxSplit's escaping, so every '|' splits.
    const wxArrayString parts = wxSplit(app::case_blind_filter(app::model_import_filter), '|', '\0');
    ASSERT_EQ(parts.size(), 38u);
    EXPECT_EQ(parts[0], wxSplit(app::model_import_filter, '|', '\0')[0]) << "descriptions unchanged";
    const wxArrayString all = wxSplit(parts[1], ';', '\0');
    // All 19 patterns contain letters, so each gains an upper-case twin, which makes 38.
    EXPECT_EQ(all.size(), 2u * 19u);
    EXPECT_NE(all.Index("*.STL"), wxNOT_FOUND);
    EXPECT_NE(all.Index("*.stl"), wxNOT_FOUND);
}

TEST(ImportFormats, TextureAndImageSetsHoldTheSameNineExtensions)
{
    std::set<std::string> narrowed;
    for (const std::wstring& ext : app::texture_image_extensions)
        narrowed.insert(std::string(ext.begin(), ext.end()));
    EXPECT_EQ(narrowed, app::image_import_extensions);
    EXPECT_EQ(narrowed.size(), 9u);
    EXPECT_EQ(app::ies_import_extensions, (std::set<std::string>{".exr", ".hdr", ".ies"}));
}

struct alias_case_t {
    const char* name;
    std::optional<std::string> slot;
};

// A fragment without front or back maps to the front slot, and "back" gives the back slot. A
// longer fragment such as "clearcoat-normal" wins over "normal", fragments must match case
// exactly, and nullopt means no slot.
const alias_case_t alias_cases[] = {
    {"x_clearcoat-roughness", "front-clearcoat-roughness"},
    {"x_clearcoat-normal", "front-clearcoat-normal"},
    {"x_transmission-roughness", "front-transmission-roughness"},
    {"back_metalness", "back-metallic"},
    {"wood_col", "front-basecolor"},
    {"wood_front_nrm", "front-normal"},
    {"wood_back_albedo", "back-basecolor"},
    {"wood_normal-dx", "front-normal"},
    {"wood_back_tng", "back-tangent"},
    {"wood_rough", "front-roughness"},
    {"wood_Roughness", std::nullopt}, // compared exactly, case included
    {"wood_preview", std::nullopt},
};

TEST(TextureAliases, FrontThenBackThenBareFragmentsInTableOrder)
{
    EXPECT_EQ(app::texture_set_aliases.size(), 44u);
    for (const alias_case_t& c : alias_cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(app::match_texture_slot(c.name), c.slot);
    }
}

} // namespace
