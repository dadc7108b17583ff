// A scene written to the scene stream and read back renders the same albedo picture: every
// renderable kind of node (a textured plane, a model whose texture is embedded, an asset
// group, a keyframed camera, a local material), and the imported model even after its
// source file is gone.

#include "quick_integrator_support.h"

#include "scenix/import.h"
#include "scenix/object_factory.h"
#include "scenix/scenix_serializer.h"

#include "plexo/basic_istream.h"
#include "plexo/basic_ostream.h"

#include "support/rich_scene.h"
#include "support/two_instance_gltf.h"

#include <boost/make_shared.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

using namespace quick_support;

namespace {

constexpr int width = 64, height = 48;

using pixels_t = std::vector<scenix::math::vec4f>;

std::string write_stream(const plexo::iptr<scenix::i_scenix_t>& graph)
{
    auto out = boost::make_shared<std::ostringstream>(std::ios::binary);
    plexo::iptr<plexo::i_ostream_t> stream;
    plexo::basic_ostream_t::create({}, out, plexo::iid_ostream, stream.out());
    scenix::create_scenix_serializer(stream, 1, nullptr)->write_object(plexo::iptr<plexo::i_serializable_t>::query(graph, plexo::iid_serializable));
    return out->str();
}

plexo::iptr<scenix::i_scenix_t> read_stream(const std::string& bytes, const std::filesystem::path& base)
{
    auto in = boost::make_shared<std::istringstream>(bytes, std::ios::binary);
    plexo::iptr<plexo::i_istream_t> stream;
    plexo::basic_istream_t::create({}, in, plexo::iid_istream, stream.out());
    auto graph = plexo::iptr<scenix::i_scenix_t>::query(
        scenix::create_scenix_serializer(stream, scenix::object_factory(), 1, nullptr)->read_object(), scenix::iid_scenix);
    graph->set_base_folder(base);
    graph->prepare_after_read();
    return graph;
}

class scene_file_images_test : public quick_scene_test {
protected:
    void SetUp() override
    {
        quick_scene_test::SetUp();
        folder = std::filesystem::temp_directory_path() / ("scene_file_images_" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(folder);
        test_support::make_rich_scene(graph, folder, true);
        // An imported model beside the rest, its source file in the folder.
        std::ofstream(folder / "pair.gltf") << test_support::two_instance_gltf();
        std::uint64_t count = 0;
        const auto asset = scenix::load_model(folder / "pair.gltf", {}, count, {});
        ASSERT_TRUE(asset);
        const scenix::path_t top = {plexo::ustring("Pair Model")};
        scenix::path_node_set_t nodes{graph->make_path_node(top, plexo::iptr<scenix::i_node_t>::query(asset, scenix::iid_node), nullptr,
                                                            graph->make_params({{sp::_xform_type_, sp::_srt_}, {sp::_translation_, vec3f(0, 0.5f, 2)}}),
                                                            nullptr)};
        scenix::make_path_nodes(graph, top, asset, nodes);
        graph->add_path_nodes(nodes);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    pixels_t render()
    {
        make_scene();
        const auto integrator = make_quick(vp::_albedo_renderer_, width, height);
        run_passes(integrator, 1);
        auto& buffer = *integrator->get_render_buffer();
        std::lock_guard lock(buffer.mutex);
        return pixels_t(buffer.pixels.begin(), buffer.pixels.end());
    }

    std::filesystem::path folder;
};

// Two renders of one unchanged scene differ by sampling noise (the render core's sampler
// slots follow its threads), so pixels are compared within `noise` of each other.
constexpr float noise = 0.05f;

std::size_t differing(const pixels_t& a, const pixels_t& b)
{
    std::size_t n = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::abs(a[i][0] - b[i][0]) > noise || std::abs(a[i][1] - b[i][1]) > noise || std::abs(a[i][2] - b[i][2]) > noise)
            ++n;
    return n;
}

std::size_t distinct_colours(const pixels_t& p)
{
    std::vector<std::array<int, 3>> seen;
    for (const auto& c : p) {
        const std::array<int, 3> q{int(c[0] * 20), int(c[1] * 20), int(c[2] * 20)};
        if (std::find(seen.begin(), seen.end(), q) == seen.end())
            seen.push_back(q);
    }
    return seen.size();
}

TEST_F(scene_file_images_test, TheReadSceneRendersTheSameAlbedoBufferEvenWithoutTheModelSource)
{
    const pixels_t before = render();
    ASSERT_EQ(before.size(), std::size_t(width * height));
    ASSERT_GE(distinct_colours(before), std::size_t(6)) << "the picture shows the textures and colours of the scene";

    const std::string bytes = write_stream(graph);
    std::filesystem::remove(folder / "pair.gltf");
    graph = read_stream(bytes, folder);
    // A ray on an edge may fall either way between two renders of one scene.
    EXPECT_LE(differing(render(), before), before.size() / 100);
}

TEST_F(scene_file_images_test, AMissingFileTextureChangesThePicture)
{
    // The comparison above can fail: without the file the plane renders without its texture,
    // which changes far more pixels than the edges the comparison allows for.
    const pixels_t before = render();
    const std::string bytes = write_stream(graph);
    std::filesystem::remove(folder / "wood.jpg");
    graph = read_stream(bytes, folder);
    EXPECT_GT(differing(render(), before), before.size() / 25);
}

} // namespace
