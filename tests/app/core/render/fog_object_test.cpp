// The fog object derived from the fog parameters: the medium's coefficients, which nodes
// are made and where, and finding them again in the graph.

#include "app/core/render/fog_object.h"

#include "scenix/factory.h"
#include "scenix/lookup.h"
#include "scenix/params.h"
#include "scenix/path.h"
#include "scenix/scenix.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace sp = scenix::params;
using scenix::math::vec3f;

// The paths the fog object's nodes are expected at: the transform on top and both spheres as its
// children. Every lookup below goes by these exact paths, so a renamed or re-parented node fails
// each one.
const scenix::path_t transform_path{"Fog Transform"};
const scenix::path_t start_path{"Fog Transform", "Fog Start"};
const scenix::path_t end_path{"Fog Transform", "Fog End"};

// EXPECT_FLOAT_EQ allows a few units in the last place per component, and each failure is tagged
// with the label and index so that a table row shows which vector and which component went wrong.
void expect_vec(const vec3f& got, const vec3f& want, const char* what)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(got[i], want[i]) << what << " component " << i;
}

// Linear search by exact path. It returns nullptr when no node matches, which callers turn into a
// failed EXPECT_TRUE or ASSERT_TRUE rather than a crash.
scenix::path_node_ptr at(const scenix::path_node_set_t& nodes, const scenix::path_t& path)
{
    for (const auto& n : nodes)
        if (n->get_path() == path)
            return n;
    return nullptr;
}

// A missing key throws std::out_of_range from at, and a stored value of another type throws
// boost::bad_any_cast; either one fails the test.
template <class T>
T value_of(const scenix::map_ptr& map, const plexo::ustring& key)
{
    return boost::any_cast<T>(map->get().at(key));
}

plexo::any_map medium_of(const scenix::path_node_ptr& sphere)
{
    return boost::any_cast<plexo::any_map>(sphere->get_material()->get().at(sp::_medium_));
}

class FogObject : public testing::Test {
protected:
    void SetUp() override
    {
        graph = scenix::create_scenix();
        graph->init();
    }
    plexo::iptr<scenix::i_scenix_t> graph;
};

TEST(FogCoefficients, ScatteringFollowsDensityAndColourAbsorptionTheAlbedo)
{
    struct case_t {
        float density;
        vec3f colour;
        float albedo;
        vec3f scattering;
        vec3f absorption;
    };
    // The rows fit scattering = 0.1 × density × colour and absorption = scattering / albedo −
    // scattering. The first row gives 0.1 × 2 × 0.5 = 0.1 and 0.1 / 0.5 − 0.1 = 0.1, the third
    // gives 0.1 / 0.25 − 0.1 = 0.3, and an albedo of 1 gives no absorption.
    const case_t cases[] = {
        {2.0f, {0.5f, 1.0f, 1.0f}, 0.5f, {0.1f, 0.2f, 0.2f}, {0.1f, 0.2f, 0.2f}},
        {1.0f, {1.0f, 1.0f, 1.0f}, 1.0f, {0.1f, 0.1f, 0.1f}, {0.0f, 0.0f, 0.0f}},
        {1.0f, {1.0f, 0.0f, 1.0f}, 0.25f, {0.1f, 0.0f, 0.1f}, {0.3f, 0.0f, 0.3f}},
        // An albedo of 0 counts as 1e-9: absorption huge next to the scattering.
        {1.0f, {1.0f, 1.0f, 1.0f}, 0.0f, {0.1f, 0.1f, 0.1f}, {0.1f / 1e-9f - 0.1f, 0.1f / 1e-9f - 0.1f, 0.1f / 1e-9f - 0.1f}},
    };
    for (const auto& c : cases) {
        const auto got = app::fog_coefficients(c.density, c.colour, c.albedo);
        expect_vec(got.scattering, c.scattering, "scattering");
        expect_vec(got.absorption, c.absorption, "absorption");
    }
}

TEST_F(FogObject, NodesAreMadeOnlyWhenTheParametersAskForFog)
{
    struct case_t {
        const char* what;
        plexo::any_map scene;
        std::vector<scenix::path_t> paths;
    };
    // An empty path list means no nodes at all. That is the case for density 0 (also the default),
    // a start equal to or beyond the end, and a density stored as double rather than float. Start
    // 0.01 gets no start sphere, while start 0.5 gets one.
    const case_t cases[] = {
        {"the defaults (density 0)", {}, {}},
        {"density 0 with a range", {{sp::_fog_start_, 1.0f}, {sp::_fog_end_, 50.0f}}, {}},
        {"start equal to end", {{sp::_fog_density_, 0.5f}, {sp::_fog_start_, 50.0f}, {sp::_fog_end_, 50.0f}}, {}},
        {"start beyond end", {{sp::_fog_density_, 0.5f}, {sp::_fog_start_, 60.0f}, {sp::_fog_end_, 50.0f}}, {}},
        {"start 0.01", {{sp::_fog_density_, 0.5f}, {sp::_fog_start_, 0.01f}}, {transform_path, end_path}},
        {"start 0.5", {{sp::_fog_density_, 0.5f}, {sp::_fog_start_, 0.5f}}, {transform_path, start_path, end_path}},
        {"density of another type reads 0", {{sp::_fog_density_, 1.0}}, {}},
    };
    for (const auto& c : cases) {
        const auto nodes = app::build_fog_nodes(graph, c.scene);
        // Checking the count as well as each path catches extra nodes that the path checks alone
        // would miss.
        EXPECT_EQ(nodes.size(), c.paths.size()) << c.what;
        for (const auto& p : c.paths)
            EXPECT_TRUE(at(nodes, p)) << c.what << ": " << scenix::to_string(p);
    }
}

TEST_F(FogObject, TheObjectCarriesTheMediumAtItsFixedPaths)
{
    // Density, colour and albedo are those of the first coefficient row, so both media must carry
    // 0.1, 0.2, 0.2 for scattering and absorption.
    const plexo::any_map scene{{sp::_fog_color_, vec3f(0.5f, 1.0f, 1.0f)}, {sp::_fog_density_, 2.0f},
                               {sp::_fog_albedo_, 0.5f},                   {sp::_fog_start_, 3.0f},
                               {sp::_fog_end_, 40.0f},                     {sp::_fog_hg_coefficient_, -0.25f}};
    const auto nodes = app::build_fog_nodes(graph, scene);
    const auto transform = at(nodes, transform_path);
    const auto inner = at(nodes, start_path);
    const auto outer = at(nodes, end_path);
    ASSERT_TRUE(transform && inner && outer);

    EXPECT_TRUE(transform->is_geometry_group());
    EXPECT_EQ(value_of<std::string>(transform->get_params(), sp::_name_), "Fog Transform");
    EXPECT_EQ(value_of<plexo::ustring>(transform->get_params(), sp::_behavior_), sp::_center_on_camera_);

    struct sphere_t {
        scenix::path_node_ptr node;
        const char* name;
        float radius;
        vec3f colour;
    };
    // The start sphere is red and uses the fog start as its radius. The end sphere is blue and
    // uses the fog end. Both carry one identical medium, with the phase coefficient passed through
    // unchanged.
    for (const sphere_t& s : {sphere_t{inner, "Fog Start", 3.0f, {1, 0, 0}}, sphere_t{outer, "Fog End", 40.0f, {0, 0, 1}}}) {
        EXPECT_EQ(value_of<std::string>(s.node->get_params(), sp::_name_), s.name);
        EXPECT_EQ(value_of<int>(s.node->get_params(), sp::_geometry_mask_), -3);
        EXPECT_EQ(value_of<float>(s.node->get_params(), sp::_radius_), s.radius);
        ASSERT_TRUE(s.node->get_material()) << s.name;
        EXPECT_EQ(value_of<plexo::ustring>(s.node->get_material(), sp::_type_), sp::_principled_);
        const auto front = value_of<plexo::any_map>(s.node->get_material(), sp::_front_);
        expect_vec(boost::any_cast<vec3f>(front.at(sp::_basecolor_)), s.colour, s.name);
        EXPECT_EQ(boost::any_cast<float>(front.at(sp::_mask_)), 0.0f) << s.name;
        const plexo::any_map medium = medium_of(s.node);
        EXPECT_EQ(boost::any_cast<plexo::ustring>(medium.at(sp::_type_)), sp::_uniform_medium_);
        EXPECT_EQ(boost::any_cast<int>(medium.at(sp::_precedence_)), 2);
        EXPECT_EQ(boost::any_cast<float>(medium.at(sp::_ior_)), 1.0f);
        EXPECT_EQ(boost::any_cast<float>(medium.at(sp::_hg_coefficient_)), -0.25f);
        expect_vec(boost::any_cast<vec3f>(medium.at(sp::_sigma_s_)), {0.1f, 0.2f, 0.2f}, "scattering");
        expect_vec(boost::any_cast<vec3f>(medium.at(sp::_sigma_a_)), {0.1f, 0.2f, 0.2f}, "absorption");
    }
}

TEST_F(FogObject, BuildingWhileAFogIsPresentKeepsThePathsAndFindingTakesOnlyThem)
{
    const plexo::any_map scene{{sp::_fog_density_, 1.0f}, {sp::_fog_start_, 0.5f}};
    const auto first = app::build_fog_nodes(graph, scene);
    // The first fog is already in the graph when the second build runs, so that build meets an
    // existing "Fog Transform" and must still take the same path.
    graph->add_path_nodes(first);
    // This transform's name starts like the fog's, so find_fog_nodes must match the exact fog
    // paths and not a shared prefix.
    const auto other = scenix::create_transform_path_node(graph, graph->get_root_path(),
                                                          {{sp::_name_, std::string("Fog Transform Other")}}, {}, 1, 0, 0);
    graph->add_path_nodes({other});
    EXPECT_EQ(app::find_fog_nodes(graph), first);

    const auto second = app::build_fog_nodes(graph, scene);
    EXPECT_TRUE(at(second, transform_path)) << "no \"Fog Transform-1\" beside the fog in the graph";
    graph->remove_path_nodes(first);
    graph->add_path_nodes(second);
    EXPECT_EQ(app::find_fog_nodes(graph), second);
    // Had remove_path_nodes left the first fog in place, both fog sets plus the other transform
    // would be present and the count would exceed 4.
    EXPECT_EQ(graph->get_path_nodes()->size(), 4u);
}

TEST_F(FogObject, ParametersAreTheStoredSceneMapOverTheDefaults)
{
    EXPECT_FLOAT_EQ(boost::any_cast<float>(app::fog_parameters(graph).at(sp::_fog_end_)), 1000.0f);
    graph->set_params(graph->make_params(
        {{sp::_scene_, plexo::any_map{{sp::_fog_end_, 20.0f}}}, {sp::_background_, plexo::any_map{}}}));
    // The stored end of 20 overrides the default of 1000, and the keys not stored keep their
    // defaults. The merged map holds six keys.
    const plexo::any_map p = app::fog_parameters(graph);
    EXPECT_FLOAT_EQ(boost::any_cast<float>(p.at(sp::_fog_end_)), 20.0f);
    EXPECT_FLOAT_EQ(boost::any_cast<float>(p.at(sp::_fog_albedo_)), 0.5f);
    EXPECT_FLOAT_EQ(boost::any_cast<float>(p.at(sp::_fog_hg_coefficient_)), 0.8f);
    expect_vec(boost::any_cast<vec3f>(p.at(sp::_fog_color_)), {1, 1, 1}, "colour");
    EXPECT_EQ(p.size(), 6u);
}

} // namespace
