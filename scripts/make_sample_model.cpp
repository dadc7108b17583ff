// Writes the sample model that `make run` opens: a Wavefront OBJ file with its MTL material
// library. A floor, a turned box, a glossy sphere and a pillar stand around the origin, lit by
// a rectangular emissive panel that faces them. The scene is laid out with +Z up (the
// program's world axis) and written with +Y up, the convention of OBJ files, which the
// importer turns back to +Z up. Everything but the floor lies inside the view of a new
// document's camera (eye (500, 500, 500) looking at the origin, 30° vertical field of view),
// so the model is framed without any camera change. The build runs it once:
//
//     make_sample_model <output folder>
//
// and finds sample_scene.obj and sample_scene.mtl in the folder.

#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr float pi = std::numbers::pi_v<float>;

struct vec3 {
    float x, y, z;
};

vec3 operator+(vec3 a, vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
vec3 operator*(float s, vec3 a) { return {s * a.x, s * a.y, s * a.z}; }

// One object of the file: its own vertices and normals, faces as 0-based indices into them
// (the writer makes them 1-based and global).
struct object_t {
    std::string name, material;
    std::vector<vec3> positions, normals;
    std::vector<std::vector<int>> faces; // a face's vertex i uses position i and normal i
};

// A quad from its centre, two half-edge vectors and its normal; the corners go counter-
// clockwise seen from the side the normal points to.
void add_quad(object_t& o, vec3 centre, vec3 u, vec3 v, vec3 normal)
{
    const int first = int(o.positions.size());
    for (vec3 p : {centre + -1 * u + -1 * v, centre + u + -1 * v, centre + u + v, centre + -1 * u + v}) {
        o.positions.push_back(p);
        o.normals.push_back(normal);
    }
    o.faces.push_back({first, first + 1, first + 2, first + 3});
}

// A box standing on the floor, turned about +Z by `turn` radians.
object_t make_box(const std::string& name, const std::string& material, vec3 base, vec3 size, float turn)
{
    object_t o{name, material, {}, {}, {}};
    const vec3 ex{std::cos(turn), std::sin(turn), 0}, ey{-std::sin(turn), std::cos(turn), 0}, ez{0, 0, 1};
    const vec3 hx = 0.5f * size.x * ex, hy = 0.5f * size.y * ey, hz = 0.5f * size.z * ez;
    const vec3 c = base + hz;
    add_quad(o, c + hz, hx, hy, ez);
    add_quad(o, c + -1 * hz, hy, hx, -1 * ez);
    add_quad(o, c + hx, hy, hz, ex);
    add_quad(o, c + -1 * hx, hz, hy, -1 * ex);
    add_quad(o, c + hy, hz, hx, ey);
    add_quad(o, c + -1 * hy, hx, hz, -1 * ey);
    return o;
}

object_t make_sphere(const std::string& name, const std::string& material, vec3 centre, float radius)
{
    constexpr int segments = 48, rings = 24;
    object_t o{name, material, {}, {}, {}};
    auto vertex = [&](int ring, int segment) {
        const float theta = pi * ring / rings, phi = 2 * pi * segment / segments;
        const vec3 n{std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta)};
        o.positions.push_back(centre + radius * n);
        o.normals.push_back(n);
        return int(o.positions.size()) - 1;
    };
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            // Counter-clockwise seen from outside: down the ring, then round the segment.
            const int a = vertex(r, s), b = vertex(r + 1, s), c = vertex(r + 1, s + 1), d = vertex(r, s + 1);
            if (r == 0)
                o.faces.push_back({a, b, c});
            else if (r == rings - 1)
                o.faces.push_back({a, b, d});
            else
                o.faces.push_back({a, b, c, d});
        }
    return o;
}

std::vector<object_t> make_scene()
{
    std::vector<object_t> scene;
    object_t floor{"Floor", "Floor", {}, {}, {}};
    add_quad(floor, {0, 0, 0}, {350, 0, 0}, {0, 350, 0}, {0, 0, 1});
    scene.push_back(floor);
    scene.push_back(make_box("Box", "Clay", {-40, 90, 0}, {110, 110, 110}, 20 * pi / 180));
    scene.push_back(make_sphere("Sphere", "Ceramic", {75, -45, 65}, 65));
    scene.push_back(make_box("Pillar", "Plaster", {-95, -20, 0}, {45, 45, 170}, 0));
    // The light: a 160 x 100 panel beside the objects, facing them and the camera.
    object_t panel{"Light_Panel", "Panel", {}, {}, {}};
    const float s = std::sqrt(0.5f);
    add_quad(panel, {-150, -150, 85}, {-80 * s, 80 * s, 0}, {0, 0, 50}, {s, s, 0});
    scene.push_back(panel);
    return scene;
}

const char* material_library = R"(# Lumivex sample scene materials
newmtl Floor
Kd 0.62 0.60 0.56
Ns 8

newmtl Clay
Kd 0.75 0.32 0.18
Ns 30

newmtl Ceramic
Kd 0.18 0.34 0.72
Ns 600

newmtl Plaster
Kd 0.86 0.85 0.82
Ns 20

newmtl Panel
Kd 0.80 0.80 0.80
Ke 9.0 8.5 7.8
)";

void write_obj(const std::filesystem::path& file, const std::string& mtl_name, const std::vector<object_t>& scene)
{
    std::ofstream out(file, std::ios::binary);
    out << "# Lumivex sample scene (+Y up, units of the program's world)\n";
    // World (x, y, z) with +Z up is (x, z, -y) with +Y up.
    const auto y_up = [](vec3 p) { return vec3{p.x, p.z, -p.y}; };
    out << "mtllib " << mtl_name << "\n";
    int base = 1;
    for (const object_t& o : scene) {
        out << "o " << o.name << "\n";
        for (vec3 p : o.positions) {
            p = y_up(p);
            out << "v " << p.x << ' ' << p.y << ' ' << p.z << "\n";
        }
        for (vec3 n : o.normals) {
            n = y_up(n);
            out << "vn " << n.x << ' ' << n.y << ' ' << n.z << "\n";
        }
        out << "usemtl " << o.material << "\n";
        for (const auto& face : o.faces) {
            out << 'f';
            for (int i : face)
                out << ' ' << base + i << "//" << base + i;
            out << "\n";
        }
        base += int(o.positions.size());
    }
    if (!out.flush())
        throw std::runtime_error("cannot write " + file.string());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample_model <output folder>\n");
        return 2;
    }
    try {
        const std::filesystem::path folder(argv[1]);
        std::filesystem::create_directories(folder);
        std::ofstream mtl(folder / "sample_scene.mtl", std::ios::binary);
        mtl << material_library;
        if (!mtl.flush())
            throw std::runtime_error("cannot write the material library");
        write_obj(folder / "sample_scene.obj", "sample_scene.mtl", make_scene());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_sample_model: %s\n", e.what());
        return 1;
    }
    return 0;
}
