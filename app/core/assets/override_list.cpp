/*
 * Turns the override elements of a package description into override maps and optional vectors.
 * read_override_list walks each override_list's override children, and read_override dispatches on
 * the type attribute. read_override_vector and read_floats turn whitespace-separated numbers into
 * values. Vector types write straight into the caller's optionals, so a later element of the same
 * type overwrites an earlier one.
 */
#include "app/core/assets/override_list.h"

#include "scenix/params.h"

#include <boost/lexical_cast.hpp>

#include <sstream>
#include <string>

namespace app {

namespace p = scenix::params;

namespace {

// Up to four numbers of `text`; a number that does not read ends the list (a comma too).
std::vector<float> read_floats(const char* text)
{
    std::istringstream stream(text);
    std::vector<float> values;
    float v = 0;
    // Reading stops at the first token that is not a number, or after four values. "1 2 x 3" gives
    // {1, 2}, "1,2,3" gives {1}, and five numbers give four, a count every caller ignores.
    while (values.size() < 4 && stream >> v)
        values.push_back(v);
    return values;
}

std::string text_of(const pugi::xml_node& node, const char* attribute)
{
    // pugixml gives an empty string for a missing attribute, so absent names become empty strings
    // rather than errors.
    return node.attribute(attribute).value();
}

plexo::any_map material_param_override(const pugi::xml_node& node)
{
    plexo::any_map map{{p::_type_, p::_material_param_},
                       {p::_material_name_, text_of(node, "material_name")},
                       {p::_param_, plexo::ustring(text_of(node, "param"))}};
    if (const auto file = node.attribute("file_path"))
        map[p::_file_path_] = std::string(file.value());
    if (const auto scale = node.attribute("scale")) {
        const auto values = read_floats(scale.value());
        // Only one number (a uniform scale) or three (one per axis) set _scale_. Two or four
        // numbers leave the map without a scale.
        if (values.size() == 1)
            map[p::_scale_] = values[0];
        else if (values.size() == 3)
            map[p::_scale_] = scenix::math::vec3f(values[0], values[1], values[2]);
    }
    if (const auto type = node.attribute("param_type"))
        map[p::_param_type_] = plexo::ustring(type.value());
    return map;
}

void read_override(const pugi::xml_node& node, std::vector<plexo::any_map>& overrides, optional_vec3f& environment_scale,
                   optional_vec3f& eye, optional_vec3f& target, optional_vec3f& up)
{
    const std::string type = text_of(node, "type");
    if (type == "unit_scale") {
        // lexical_cast needs the whole text to be one number. "0.01" reads, while an empty or
        // missing factor, or "0.01 m", throws out of read_override_list.
        const float factor = boost::lexical_cast<float>(text_of(node, "factor"));
        overrides.push_back({{p::_type_, p::_unit_scale_}, {p::_factor_, factor}});
    } else if (type == "env_scale") {
        read_override_vector(node, environment_scale);
    } else if (type == "rotation") {
        optional_vec3f rotation;
        read_override_vector(node, rotation);
        // A rotation whose value does not parse adds no override, because the local optional stays
        // empty.
        if (rotation)
            overrides.push_back({{p::_type_, p::_rotation_}, {p::_rotation_, *rotation}});
    } else if (type == "eye") {
        read_override_vector(node, eye);
    } else if (type == "target") {
        read_override_vector(node, target);
    } else if (type == "up") {
        read_override_vector(node, up);
    } else if (type == "material_param") {
        overrides.push_back(material_param_override(node));
    } else if (type == "remove_material_param") {
        overrides.push_back({{p::_type_, p::_remove_material_param_},
                             {p::_material_name_, text_of(node, "material_name")},
                             {p::_param_, plexo::ustring(text_of(node, "param"))}});
    } else if (type == "material_auto_param") {
        overrides.push_back({{p::_type_, p::_material_auto_param_},
                             {p::_param_, plexo::ustring(text_of(node, "param"))},
                             {p::_suffix_, text_of(node, "suffix")},
                             {p::_param_type_, plexo::ustring(text_of(node, "param_type"))}});
    } else if (type == "material_reset_tex_scale") {
        overrides.push_back({{p::_type_, p::_reset_material_tex_scale_},
                             {p::_material_name_, text_of(node, "material_name")},
                             {p::_param_, plexo::ustring(text_of(node, "param"))}});
    }
}

} // namespace

void read_override_vector(const pugi::xml_node& override, optional_vec3f& out)
{
    const auto value = override.attribute("value");
    if (!value)
        return;
    const auto values = read_floats(value.value());
    if (values.size() == 3)
        out = scenix::math::vec3f(values[0], values[1], values[2]);
    else if (values.size() == 1)
        out = scenix::math::vec3f(values[0], values[0], values[0]);
}

void read_override_list(const pugi::xml_node& element, std::vector<plexo::any_map>& overrides, optional_vec3f& environment_scale,
                        optional_vec3f& eye, optional_vec3f& target, optional_vec3f& up)
{
    // Lists and overrides are visited in document order, so the appended maps keep that order.
    for (const auto list : element.children("override_list"))
        for (const auto node : list.children("override"))
            read_override(node, overrides, environment_scale, eye, target, up);
}

} // namespace app
