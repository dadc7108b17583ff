// The resource folder the build generates: every file is there, in the format and size the
// program expects, and reads back through the same readers the program uses.

#include "imaging/image_io.h"
#include "imaging/pixel_convert.h"
#include "imaging/pixel_types.h"
#include "scenix/factory.h"
#include "scenix/import.h"
#include "scenix/matrix.h"
#include "scenix/params.h"
#include "scenix/scenix.h"
#include "scenix/values.h"

#include <boost/gil.hpp>
#include <gtest/gtest.h>
#include <wx/image.h>
#include <wx/init.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;
namespace gil = boost::gil;
namespace sp = scenix::params;

// The resource folder path that the build defines; every test reads from it.
const fs::path res_dir = LUMIVEX_RES_DIR;

// Reads in binary mode so the bytes come back untranslated; a file that cannot be opened yields an
// empty string.
std::string read_file(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each of splash-0 to splash-7 must decode as 8-bit RGB, with a reported gamma of 2.2, at
// 1280×720.
TEST(resources, splash_pictures_are_eight_distinct_jpeg_pictures)
{
    std::vector<gilext::rgb8_image_t> pictures;
    for (int n = 0; n < 8; ++n) {
        const fs::path file = res_dir / "images" / ("splash-" + std::to_string(n) + ".jpg");
        SCOPED_TRACE(file.string());
        ASSERT_TRUE(fs::is_regular_file(file));
        boost::shared_ptr<gilext::any_image_t> image;
        // gamma starts at 0 so the expectation below shows that the reader set it.
        float gamma = 0;
        gilext::read_image(file.string(), image, &gamma);
        ASSERT_TRUE(image);
        ASSERT_TRUE(boost::variant2::holds_alternative<gilext::rgb8_image_t>(*image)) << "a colour JPEG";
        EXPECT_EQ(gamma, 2.2f);
        const auto& rgb = boost::variant2::get<gilext::rgb8_image_t>(*image);
        EXPECT_EQ(rgb.width(), 1280);
        EXPECT_EQ(rgb.height(), 720);
        pictures.push_back(rgb);
    }
    // Every picture has content (not one flat colour), and no two pictures are the same.
    auto mean_difference = [](const gilext::rgb8_image_t& a, const gilext::rgb8_image_t& b) {
        double sum = 0;
        const auto va = gil::const_view(a), vb = gil::const_view(b);
        for (int y = 0; y < va.height(); y += 4)
            for (int x = 0; x < va.width(); x += 4)
                for (int c = 0; c < 3; ++c)
                    sum += std::abs(int(va(x, y)[c]) - int(vb(x, y)[c]));
        return sum / ((va.width() / 4) * (va.height() / 4) * 3);
    };
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const auto v = gil::const_view(pictures[i]);
        // Green-channel range over a grid of every eighth pixel: a spread of more than 100 out of
        // 255 rules out a nearly flat picture.
        int lo = 255, hi = 0;
        for (int y = 0; y < v.height(); y += 8)
            for (int x = 0; x < v.width(); x += 8) {
                lo = std::min<int>(lo, v(x, y)[1]);
                hi = std::max<int>(hi, v(x, y)[1]);
            }
        EXPECT_GT(hi - lo, 100) << "splash " << i << " is nearly flat";
        // Every pair among the eight pictures, 28 in all, must differ by a mean of more than 5
        // levels.
        for (std::size_t j = i + 1; j < pictures.size(); ++j)
            EXPECT_GT(mean_difference(pictures[i], pictures[j]), 5.0) << "splash " << i << " and " << j;
    }
}

// The default environment: a 2:1 latitude-longitude float picture, zenith in the top row,
// sky above a darker ground, a sun well above the horizon, and a brightness that suits the
// intensity 1 the import gives it.
TEST(resources, default_environment_is_a_latitude_longitude_sky)
{
    const fs::path file = res_dir / "images" / "default_env.hdr";
    ASSERT_TRUE(fs::is_regular_file(file));
    // The Radiance header is checked on the raw bytes, independently of the decoder.
    EXPECT_EQ(read_file(file).substr(0, 10), "#?RADIANCE");
    boost::shared_ptr<gilext::any_image_t> image;
    float gamma = 0;
    gilext::read_image(file.string(), image, &gamma);
    ASSERT_TRUE(image);
    // A gamma of 1 means linear values, as an HDR sky needs.
    EXPECT_EQ(gamma, 1.0f);
    ASSERT_EQ(image->width(), 2 * image->height());
    EXPECT_GE(image->width(), 1024);

    ASSERT_TRUE(boost::variant2::holds_alternative<gilext::rgbe8_image_t>(*image));
    const auto& rgbe = boost::variant2::get<gilext::rgbe8_image_t>(*image);
    // The RGBE pixels are decoded to float RGB with the same per-pixel conversion the program
    // uses, before any measurement.
    gilext::rgb32f_image_t rgb(rgbe.width(), rgbe.height());
    const auto source = gil::const_view(rgbe);
    const auto decoded = gil::view(rgb);
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            gilext::convert_pixel(source(x, y), decoded(x, y));
    const auto v = gil::const_view(rgb);
    // Rec. 709 luminance weights.
    auto luminance = [&](int x, int y) { return 0.2126f * v(x, y)[0] + 0.7152f * v(x, y)[1] + 0.0722f * v(x, y)[2]; };

    double total = 0, weight = 0;
    float brightest = 0;
    int brightest_row = 0;
    for (int y = 0; y < v.height(); ++y) {
        // Each row is weighted by the cosine of its centre latitude, its share of the sphere's
        // area. Rows near the poles count almost nothing and the horizon row counts about 1, so
        // the mean is per solid angle rather than per pixel.
        const double solid_angle = std::cos((0.5 - (y + 0.5) / v.height()) * M_PI);
        for (int x = 0; x < v.width(); ++x) {
            const float l = luminance(x, y);
            // Every decoded pixel must be finite and non-negative, or the weighted mean means
            // nothing.
            ASSERT_TRUE(std::isfinite(l) && l >= 0) << x << ", " << y;
            total += l * solid_angle;
            weight += solid_angle;
            // A strict comparison keeps the topmost row among equally bright pixels.
            if (l > brightest) {
                brightest = l;
                brightest_row = y;
            }
        }
    }
    const double mean = total / weight;
    EXPECT_GT(mean, 0.4);
    EXPECT_LT(mean, 3.0);
    // Row centre to elevation: row 0 is near +90°, the middle row near 0° and the bottom row near
    // −90°; row h/4 gives about 45°.
    const double sun_elevation = 90.0 - (brightest_row + 0.5) / v.height() * 180.0;
    EXPECT_GT(sun_elevation, 15.0) << "the sun stands above the horizon";
    EXPECT_LT(sun_elevation, 75.0);
    // The sun must stand out from the average sky by more than a factor of 20.
    EXPECT_GT(brightest, 20 * mean) << "a sun that casts shadows";
    const auto zenith = v(0, 0);
    EXPECT_GT(zenith[2], zenith[0]) << "the top row is the blue zenith";
    // Quarter height lies about 45° above the horizon and seven-eighths height about 67.5° below
    // it.
    EXPECT_GT(luminance(v.width() / 4, v.height() / 4), luminance(v.width() / 4, v.height() * 7 / 8)) << "sky above ground";
}

TEST(resources, asset_thumbnail_light_and_backdrop_are_there)
{
    const fs::path light = res_dir / "images" / "preview_env2.hdr";
    ASSERT_TRUE(fs::is_regular_file(light));
    boost::shared_ptr<gilext::any_image_t> image;
    float gamma = 0;
    gilext::read_image(light.string(), image, &gamma);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->width(), 2 * image->height()) << "a latitude-longitude picture";
    ASSERT_TRUE(boost::variant2::holds_alternative<gilext::rgbe8_image_t>(*image));
    const auto& rgbe = boost::variant2::get<gilext::rgbe8_image_t>(*image);
    gilext::rgb32f_pixel_t top, bottom;
    // The top-left and bottom-left pixels are compared on their red channel after decoding.
    gilext::convert_pixel(gil::const_view(rgbe)(0, 0), top);
    gilext::convert_pixel(gil::const_view(rgbe)(0, rgbe.height() - 1), bottom);
    EXPECT_GT(top[0], bottom[0]) << "brighter above than below";
    EXPECT_GT(bottom[0], 0.0f) << "no black side";

    const fs::path backdrop = res_dir / "images" / "preview_bkg1.png";
    ASSERT_TRUE(fs::is_regular_file(backdrop));
    // Cleared so that the next assertion passes only if the PNG read itself produces an image.
    image.reset();
    gilext::read_image(backdrop.string(), image, &gamma);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 512);
    EXPECT_EQ(image->height(), 512);
}

TEST(resources, getting_started_text_is_placed)
{
    const fs::path placed = res_dir / "docs" / "GettingStarted.md";
    ASSERT_TRUE(fs::is_regular_file(placed));
    // The placed file must be a byte-for-byte copy of the text in the source tree.
    EXPECT_EQ(read_file(placed), read_file(fs::path(LUMIVEX_SOURCE_DIR) / "scripts/res/docs/GettingStarted.md"));
    // The size floor stops two empty files from passing the comparison above as equal.
    EXPECT_GT(fs::file_size(placed), 200u);
}

// The new document's camera: eye (500, 500, 500) looking at the origin, +Z up, 30° vertical
// field of view, 1920 x 1080 picture.
struct default_camera_t {
    scenix::math::vec3f eye{500.f, 500.f, 500.f};
    // Half the 30° vertical field of view; tan 15° is about 0.268.
    double tan_half_v = std::tan(15.0 * M_PI / 180.0);
    double aspect = 1920.0 / 1080.0;

    // Where a world point lands as fractions of half the picture's width and height; inside
    // the picture when both lie in [-1, 1].
    std::pair<double, double> project(const scenix::math::vec3f& p) const
    {
        // Forward points from the eye to the origin, here (-1, -1, -1)/√3.
        const double fx = -eye[0], fy = -eye[1], fz = -eye[2];
        const double fl = std::sqrt(fx * fx + fy * fy + fz * fz);
        const double f[3] = {fx / fl, fy / fl, fz / fl};
        // Crossing forward with +Z gives (f1, -f0, 0); this length is zero if forward is parallel
        // to Z, and for this eye it is √(2/3).
        double r[3] = {f[1], -f[0], 0}; // forward × up(0, 0, 1)
        const double rl = std::sqrt(r[0] * r[0] + r[1] * r[1]);
        r[0] /= rl;
        r[1] /= rl;
        // Camera up is right × forward, which completes an orthonormal basis.
        const double u[3] = {r[1] * f[2] - r[2] * f[1], r[2] * f[0] - r[0] * f[2], r[0] * f[1] - r[1] * f[0]};
        const double d[3] = {p[0] - eye[0], p[1] - eye[1], p[2] - eye[2]};
        const double depth = d[0] * f[0] + d[1] * f[1] + d[2] * f[2];
        // Perspective divide: the sideways offset is scaled by depth times the half-extent of the
        // view, so ±1 marks the picture's edges; the origin projects to (0, 0).
        const double x = (d[0] * r[0] + d[1] * r[1] + d[2] * r[2]) / (depth * tan_half_v * aspect);
        const double y = (d[0] * u[0] + d[1] * u[1] + d[2] * u[2]) / (depth * tan_half_v);
        return {x, y};
    }
};

TEST(resources, sample_model_imports_with_an_emissive_panel_in_the_default_view)
{
    const fs::path obj = res_dir / "samples" / "sample_scene.obj";
    ASSERT_TRUE(fs::is_regular_file(obj));
    ASSERT_TRUE(fs::is_regular_file(res_dir / "samples" / "sample_scene.mtl"));

    const auto graph = scenix::create_scenix();
    // count starts at 99 so that expecting 0 shows the import wrote it.
    std::uint64_t count = 99;
    const auto asset = scenix::import_asset(graph, obj, {}, count, {});
    ASSERT_TRUE(asset) << "the sample model imports";
    EXPECT_EQ(count, 0u);
    const scenix::path_t top = {plexo::ustring("Transform")};
    // The set is seeded with the node for the top path itself; make_path_nodes then adds the paths
    // beneath it.
    scenix::path_node_set_t nodes{graph->make_path_node(top, plexo::iptr<scenix::i_node_t>::query(asset, scenix::iid_node))};
    scenix::make_path_nodes(graph, top, asset, nodes);
    graph->add_path_nodes(nodes);

    const default_camera_t camera;
    std::set<std::string> objects;
    int emissive = 0;
    for (const auto& n : *graph->get_path_nodes()) {
        const auto instance = plexo::iptr<scenix::i_geometry_instance_t>::query(n->get_node(), scenix::iid_geometry_instance);
        if (!instance)
            continue;
        // The object's node is the instance's parent (a mesh of mixed faces gives two instances).
        const auto& path = n->get_path();
        ASSERT_GE(path.size(), 2u);
        // The second-last path element is the object's name.
        const std::string name = path[path.size() - 2].string();
        objects.insert(name);
        SCOPED_TRACE(name);
        const auto mesh = plexo::iptr<scenix::i_mesh_t>::query(instance->get_geometry(), scenix::iid_mesh);
        ASSERT_TRUE(mesh);
        const auto world = n->get_world_matrix();
        // The effective material: the imported values with any local overrides laid over them.
        if (scenix::is_emissive(n->get_material())) {
            ++emissive;
            EXPECT_EQ(name, "Light_Panel");
            // The panel's lit side faces the camera, so the light is seen, not its back.
            const auto& p = mesh->get_positions();
            ASSERT_GE(p.size(), 3u);
            const auto a = scenix::transform_point(world, {p[0][0], p[0][1], p[0][2]});
            const auto b = scenix::transform_point(world, {p[1][0], p[1][1], p[1][2]});
            const auto c = scenix::transform_point(world, {p[2][0], p[2][1], p[2][2]});
            // The face normal is e1 × e2 of the first three positions, so its direction follows
            // their winding; a positive dot product with the direction to the eye means the lit
            // side faces the camera.
            const float e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
            const float normal[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
            const float to_eye[3] = {camera.eye[0] - a[0], camera.eye[1] - a[1], camera.eye[2] - a[2]};
            EXPECT_GT(normal[0] * to_eye[0] + normal[1] * to_eye[1] + normal[2] * to_eye[2], 0.f);
        }
        if (name == "Floor") {
            // Level in the +Z-up world, as the program imports the file.
            const auto& p = mesh->get_positions();
            ASSERT_FALSE(p.empty());
            // The level is taken from the first vertex; every other vertex must match it within
            // 1e-3 after the world transform.
            const float level = scenix::transform_point(world, {p[0][0], p[0][1], p[0][2]})[2];
            for (const auto& q : p)
                EXPECT_NEAR(scenix::transform_point(world, {q[0], q[1], q[2]})[2], level, 1e-3f);
            continue; // the floor runs out of the picture on purpose
        }
        // Every other vertex must project within 95% of the half-extent, leaving a margin at each
        // edge.
        for (const auto& p : mesh->get_positions()) {
            const auto [x, y] = camera.project(scenix::transform_point(world, {p[0], p[1], p[2]}));
            ASSERT_LT(std::abs(x), 0.95) << "outside the default view: " << p[0] << ", " << p[1] << ", " << p[2];
            ASSERT_LT(std::abs(y), 0.95) << "outside the default view: " << p[0] << ", " << p[1] << ", " << p[2];
        }
    }
    // Set equality fails on a missing object and on an extra one.
    EXPECT_EQ(objects, (std::set<std::string>{"Floor", "Box", "Sphere", "Pillar", "Light_Panel"}));
    EXPECT_EQ(emissive, 1) << "one emissive panel, nothing else glows";
}

TEST(resources, program_icon_is_a_multi_size_ico_with_transparent_corners)
{
    const fs::path file = res_dir / "icons" / "lumivex.ico";
    ASSERT_TRUE(fs::is_regular_file(file));
    // wxWidgets must be initialised before wxImage is used, and the ICO handler has to be
    // registered explicitly to read the file.
    wxInitializer init;
    ASSERT_TRUE(init.IsOk());
    wxImage::AddHandler(new wxICOHandler);
    const wxString name = wxString::FromUTF8(file.string());
    const int count = wxImage::GetImageCount(name, wxBITMAP_TYPE_ICO);
    ASSERT_EQ(count, 4);
    std::vector<int> sizes;
    for (int i = 0; i < count; ++i) {
        wxImage image;
        ASSERT_TRUE(image.LoadFile(name, wxBITMAP_TYPE_ICO, i)) << "entry " << i;
        ASSERT_EQ(image.GetWidth(), image.GetHeight());
        ASSERT_TRUE(image.HasAlpha()) << "entry " << i;
        const int s = image.GetWidth();
        sizes.push_back(s);
        // Corner pixel fully transparent; centre and bottom-middle fully opaque.
        EXPECT_EQ(image.GetAlpha(0, 0), 0) << "rounded corner of the " << s << " icon";
        EXPECT_EQ(image.GetAlpha(s / 2, s / 2), 255) << "centre of the " << s << " icon";
        EXPECT_EQ(image.GetAlpha(s / 2, s - 1), 255) << "bottom row of the " << s << " icon";
        if (s >= 32) { // the warm glow lies under the sphere, not above it: rows are not flipped
            // Row 0 is the top, so s·9/10 is near the bottom; there red must exceed red near the
            // top by more than 20.
            EXPECT_GT(image.GetRed(s / 2, s * 9 / 10), image.GetRed(s / 2, s / 10) + 20) << s;
        }
    }
    // Sizes are compared in the order the entries are stored.
    EXPECT_EQ(sizes, (std::vector<int>{16, 32, 48, 256}));
}

TEST(resources, hue_ring_is_a_150_pixel_rgba_png_with_red_to_the_right)
{
    const fs::path file = res_dir / "icons" / "ColorPanelHueWheel-150.png";
    ASSERT_TRUE(fs::is_regular_file(file));
    gilext::any_image_t image;
    float gamma = 0;
    // This reader fills a variant value directly, not a shared pointer.
    gilext::read_any_image(file.string(), image, &gamma);
    ASSERT_EQ(image.dimensions(), gil::point_t(150, 150));
    ASSERT_EQ(image.index(), std::size_t(gilext::rgba8_index)) << "RGBA, for the transparent middle";
    const auto view = gil::view(boost::variant2::get<gilext::rgba8_image_t>(image));
    // The centre falls between pixels 74 and 75, so row 74 lies half a pixel off the horizontal
    // axis. (140, 74) sits on the ring to the right, (74, 140) on the ring below, and the centre
    // and corner lie off the ring.
    const auto right = view(140, 74), below = view(74, 140), centre = view(74, 74), corner = view(0, 0);
    EXPECT_EQ(int(right[0]), 255);
    EXPECT_LT(int(right[1]) + int(right[2]), 60) << "half a pixel off the axis: a trace of blue or green";
    EXPECT_EQ(int(right[3]), 255);
    EXPECT_NEAR(int(below[0]), 186, 6) << "hue 90 straight down: linear red one half, gamma-encoded";
    EXPECT_EQ(int(below[1]), 255);
    // Both the middle and the corner must be fully transparent, which leaves only the ring
    // visible.
    EXPECT_EQ(int(centre[3]), 0);
    EXPECT_EQ(int(corner[3]), 0);
}

} // namespace
