#pragma once

// Every interface icon the program loads, by name and logical size. Each entry has a
// drawing app/icons/<name>.svg (white on transparent: the shape is in the alpha), which
// the build renders into the resource folder as icons/<name>-<w>x<h>.png and, for
// high-density displays, at twice the size. A window that loads a new icon adds its
// entry here and its drawing beside the others.

#include <array>

namespace app {

struct icon_entry_t {
    const char* name;
    int width;
    int height;
};

inline constexpr std::array<icon_entry_t, 44> icon_entries{{
    // The main window's toolbar.
    {"ImportAsset", 32, 32},
    {"ReimportAsset", 32, 32},
    {"ResumeRendering", 32, 32},
    {"PauseRendering", 32, 32},
    {"RenderAnimation", 32, 32},
    {"SaveImage", 32, 32},
    {"Undo", 32, 32},
    {"Redo", 32, 32},
    {"FitViewport", 32, 32},
    {"ChangeRenderMode", 32, 32},
    {"ChangeResolution", 32, 32},
    {"ChangeQuality", 32, 32},
    {"ZoomExtents", 32, 32},
    {"ZoomExtentsSelected", 32, 32},
    {"RedChannel", 32, 32},
    {"GreenChannel", 32, 32},
    {"BlueChannel", 32, 32},
    {"AlphaChannel", 32, 32},
    // The Editor's tabs.
    {"LibraryMaterials", 16, 16},
    {"LibraryEnvironments", 16, 16},
    {"LibraryBackgrounds", 16, 16},
    {"LibraryAssets", 16, 16},
    {"EditorCamera", 16, 16},
    {"EditorScene", 16, 16},
    {"EditorRenderer", 16, 16},
    // The material page: its two actions and the proportions toggle of its two-value rows.
    {"SaveMaterial", 16, 16},
    {"CleanMaterial", 16, 16},
    {"Proportional", 16, 16},
    // The outliner's item kinds, drawn large and scaled down to the rows.
    {"OutlinerScene", 64, 64},
    {"OutlinerMainAsset", 64, 64},
    {"OutlinerAsset", 64, 64},
    {"OutlinerUnres", 64, 64},
    {"OutlinerTransform", 64, 64},
    {"OutlinerInstance", 64, 64},
    // The camera page: two-point perspective and the scene buttons.
    {"Cam2p", 16, 16},
    {"SceneAdd", 16, 16},
    {"SceneDelete", 16, 16},
    {"SceneUp", 16, 16},
    {"SceneDown", 16, 16},
    {"SceneRename", 16, 16},
    // The Scatter dialog's asset list buttons.
    {"ScatterDlgAddAsset", 16, 16},
    {"ScatterDlgEditAsset", 16, 16},
    {"ScatterDlgRemoveAsset", 16, 16},
    {"ScatterDlgClearAssets", 16, 16},
}};

} // namespace app
