/*
 * Holds the table of file-name endings and the slot each stands for, and match_texture_slot, which
 * walks the table once per face prefix and builds a "face-slot" key from the first ending that
 * matches.
 */
#include "app/core/materials/texture_aliases.h"

namespace app {

const std::string front_face = "front";
const std::string back_face = "back";

const std::vector<std::pair<std::string, std::string>> texture_set_aliases = {
    {"clearcoat", "clearcoat"},
    {"clearcoat-roughness", "clearcoat-roughness"},
    {"clearcoat-normal", "clearcoat-normal"},
    {"transmission-roughness", "transmission-roughness"},
    {"ior", "ior"},
    {"alb", "basecolor"},
    {"albedo", "basecolor"},
    {"albedo3", "basecolor"},
    {"basecolor", "basecolor"},
    {"base_color", "basecolor"},
    {"col", "basecolor"},
    {"subsurface", "subsurface"},
    {"subsurface-radius", "subsurface-radius"},
    {"subsurface-color", "subsurface-color"},
    {"metallic", "metallic"},
    {"metalness", "metallic"},
    {"met", "metallic"},
    {"spec", "specular"},
    {"specular", "specular"},
    {"specular-tint", "specular-tint"},
    {"roughness", "roughness"},
    {"rough", "roughness"},
    {"rgh", "roughness"},
    {"rou", "roughness"},
    {"anisotropy", "anisotropy"},
    {"anisotropy-rotation", "anisotropy-rotation"},
    {"sheen", "sheen"},
    {"sheen-tint", "sheen-tint"},
    {"opacity", "opacity"},
    {"mask", "mask"},
    {"ao", "ao"},
    {"height", "height"},
    {"disp", "height"},
    {"displacement", "height"},
    {"dsp", "height"},
    {"dis", "height"},
    {"normal", "normal"},
    {"normal-dx", "normal"},
    {"normal1-dx", "normal"},
    {"normal-ogl", "normal"},
    {"nrm", "normal"},
    {"norm", "normal"},
    {"nor", "normal"},
    {"tng", "tangent"},
};

std::optional<std::string> match_texture_slot(std::string_view name)
{
    struct pass_t {
        std::string_view prefix;
        const std::string& face;
    };
    // Example: "wood_back_rough" fails every "front_" ending, then matches "back_rough" and gives
    // "back-roughness" before the bare pass could take "rough" as front.
    const pass_t passes[] = {{"front_", front_face}, {"back_", back_face}, {"", front_face}};
    for (const pass_t& pass : passes) {
        for (const auto& [fragment, slot] : texture_set_aliases) {
            const std::string ending = std::string(pass.prefix) + fragment;
            // The match is case-sensitive, and a fragment matches any ending, not only one after a
            // separator.
            if (name.ends_with(ending))
                return pass.face + "-" + slot;
        }
    }
    return std::nullopt;
}

} // namespace app
