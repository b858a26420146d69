/*
 * Builds a complete textured model in memory: pictures computed pixel by pixel, two materials that
 * use them, and one mesh with a tube swept along a closed curve above a flat square. MakeDemoModel
 * drives the work. The two functions that make geometry append to one builder and to shared uv,
 * normal and polygon lists, so entry k of the uvs and normals belongs to the k-th vertex added.
 * Polygons reach the builder only after both shapes have added their vertices, and their order
 * tells which material they get.
 */
#include "app/demo_scene.h"

#include <algorithm>
#include <cmath>

#include "host/mesh_builder.h"
#include "host/vec_math.h"

namespace q5view {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kAlong = 256, kAround = 16; // knot segments
constexpr float kTube = 0.42f;
constexpr float kGroundHalf = 5.0f;

// Clamping comes before scaling, so a value outside 0..1 saturates and does not wrap round. The
// added 0.5 rounds to nearest: 0.5 becomes 128.
uint8_t Byte(double v) { return uint8_t(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5); }

host::Colour8 Mix(host::Colour8 a, host::Colour8 b, double t) {
    // y - x is taken as int, so a falling channel works too. From 230 to 245 at t = 0.5 this gives
    // 237.5 + 0.5 = 238. Nothing clamps here, so t must stay within 0..1.
    auto m = [t](uint8_t x, uint8_t y) { return uint8_t(x + (y - x) * t + 0.5); };
    return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), 255};
}

// colourAt gets the centre of each pixel as fractions strictly between 0 and 1; for a width of
// 128, u runs from 0.5/128 to 127.5/128.
template <typename F> host::Ref<host::Picture> Generated(int width, int height, F colourAt) {
    std::vector<host::Colour8> pixels(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] =
                colourAt((x + 0.5) / width, (y + 0.5) / height);
    return host::Picture::FromPixels(width, height, 24, pixels);
}

host::Ref<host::Picture> Named(host::Ref<host::Picture> picture, const wchar_t* name) {
    picture->SetName(name);
    return picture;
}

// Stripes across the tube, warm on cream.
host::Ref<host::Picture> KnotDiffuse() {
    return Named(Generated(128, 32,
                           [](double u, double) {
                               // Whole periods over u let the left and right edges meet when the
                               // picture repeats. The cube narrows the pale part: s = 0.5 weighs
                               // only 0.125.
                               const double s = 0.5 + 0.5 * std::sin(u * 2 * kPi * 4);
                               return Mix({230, 90, 30, 255}, {245, 225, 170, 255}, std::pow(s, 3));
                           }),
                 L"knot-diffuse");
}

// Rounded ridges along the tube.
host::Ref<host::Picture> KnotHeight() {
    return Named(Generated(128, 32,
                           [](double u, double) {
                               // Eight periods against the four in KnotDiffuse put two ridges on
                               // each stripe period.
                               const uint8_t h = Byte(0.5 + 0.5 * std::sin(u * 2 * kPi * 8));
                               return host::Colour8{h, h, h, 255};
                           }),
                 L"knot-height");
}

// Shiny bands where the diffuse stripes are pale.
host::Ref<host::Picture> KnotSpecular() {
    return Named(Generated(128, 32,
                           [](double u, double) {
                               // The same s and the same cube as in KnotDiffuse; change them
                               // together or the shine drifts off the pale stripes. The floor of
                               // 0.15 leaves the other stripes a faint highlight.
                               const double s = 0.5 + 0.5 * std::sin(u * 2 * kPi * 4);
                               const uint8_t g = Byte(0.15 + 0.85 * std::pow(s, 3));
                               return host::Colour8{g, g, g, 255};
                           }),
                 L"knot-specular");
}

// A spherical sky: blue overhead, a pale horizon, brown ground, a sun.
host::Ref<host::Picture> Sky() {
    return Named(Generated(256, 128,
                           [](double u, double v) {
                               // The top edge, v = 0, is straight up and v = 0.5 is the horizon.
                               // lon falls from pi at the left edge to -pi at the right, so the
                               // middle column looks along lon 0.
                               const double lat = kPi * (0.5 - v), lon = kPi * (1 - 2 * u);
                               host::Colour8 c;
                               // The exponents below 1 leave the horizon colour quickly: halfway
                               // up, 0.5 to the power 0.6 is already 0.66 of the way to the blue.
                               if (lat > 0)
                                   c = Mix({235, 240, 250, 255}, {40, 90, 200, 255},
                                           std::pow(lat / (kPi / 2), 0.6));
                               else
                                   c = Mix({150, 120, 90, 255}, {60, 45, 30, 255},
                                           std::pow(-lat / (kPi / 2), 0.5));
                               // Dot product of two unit vectors: the cosine of the angle between
                               // this direction and the sun at lon 0.8, lat 0.6. The limit of
                               // 0.985 makes a disc of about 10 degrees radius.
                               const double sun =
                                   std::cos(lat) * std::cos(lon - 0.8) * std::cos(0.6) +
                                   std::sin(lat) * std::sin(0.6);
                               if (sun > 0.985)
                                   c = {255, 250, 220, 255};
                               return c;
                           }),
                 L"sky");
}

host::Ref<host::Picture> GroundDiffuse() {
    return Named(
        Generated(
            128, 128,
            [](double u, double v) {
                // Adding the column and row numbers alternates the checks: u = 0.3, v = 0.1 gives
                // 1 + 0, an odd one.
                const bool odd = (int(u * 4) + int(v * 4)) % 2 != 0;
                return odd ? host::Colour8{70, 110, 150, 255} : host::Colour8{200, 205, 210, 255};
            }),
        L"ground-diffuse");
}

// Grooves between the checks.
host::Ref<host::Picture> GroundHeight() {
    return Named(Generated(128, 128,
                           [](double u, double v) {
                               auto edge = [](double t) {
                                   // f is the place inside one check and the result the distance
                                   // to its nearer edge, 0 to 0.5. Scaled by 12, it saturates in
                                   // Byte from 1/12 of a check inwards, which leaves flat tops
                                   // with sloping sides.
                                   const double f = t * 4 - std::floor(t * 4);
                                   return std::min(f, 1 - f);
                               };
                               const uint8_t h = Byte(std::min(edge(u), edge(v)) * 12);
                               return host::Colour8{h, h, h, 255};
                           }),
                 L"ground-height");
}

// The curve closes after t = 2 pi, r stays within 1..3 and z within -1..1. AddGround depends on
// that lowest z.
POINT3D KnotPoint(double t) {
    // The (2, 3) torus knot.
    const double r = 2 + std::cos(3 * t);
    return {float(r * std::cos(2 * t)), float(r * std::sin(2 * t)), float(std::sin(3 * t))};
}

void AddKnot(host::MeshBuilder& b, std::vector<host::Uv>& uvs, std::vector<POINT3D>& normals,
             std::vector<std::vector<uint32_t>>& polygons) {
    // The uv count serves as the vertex count, so every AddVertex must come with exactly one uv.
    const uint32_t base = uint32_t(uvs.size());
    const double dt = 2 * kPi / kAlong;
    // Both loops run one step past the segment count. The extra ring and column repeat the first
    // positions but need uvs of their own, 16 against 0 and 1 against 0; this makes 257 * 17 =
    // 4369 vertices.
    for (int i = 0; i <= kAlong; ++i) {
        const double t = i * dt;
        const POINT3D c = KnotPoint(t);
        const POINT3D prev = KnotPoint(t - dt), next = KnotPoint(t + dt);
        const POINT3D tangent = host::Normalized(host::Sub(next, prev));
        // A second difference, which points to the inside of the curve's bend. Its cross product
        // with the tangent needs a curve that really bends: on a straight stretch it would be zero
        // and leave no direction to normalize.
        const POINT3D bend = host::Sub(host::Add(next, prev), host::Scale(c, 2));
        const POINT3D binormal = host::Normalized(host::Cross(tangent, bend));
        // Already of unit length, since binormal and tangent are perpendicular unit vectors.
        const POINT3D normal = host::Cross(binormal, tangent);
        for (int j = 0; j <= kAround; ++j) {
            const double a = 2 * kPi * j / kAround;
            const POINT3D n = host::Add(host::Scale(normal, float(std::cos(a))),
                                        host::Scale(binormal, float(std::sin(a))));
            b.AddVertex(host::Add(c, host::Scale(n, kTube)));
            normals.push_back(n);
            uvs.push_back({float(i) / kAlong * 16.0f, float(j) / kAround});
        }
    }
    const uint32_t row = kAround + 1;
    for (int i = 0; i < kAlong; ++i)
        for (int j = 0; j < kAround; ++j) {
            const uint32_t v = base + uint32_t(i) * row + uint32_t(j);
            // This order runs counter-clockwise seen from outside the tube, in line with the
            // outward normals. The first quad is 0, 1, 18, 17.
            polygons.push_back({v, v + 1, v + row + 1, v + row});
        }
}

void AddGround(host::MeshBuilder& b, std::vector<host::Uv>& uvs, std::vector<POINT3D>& normals,
               std::vector<std::vector<uint32_t>>& polygons) {
    const uint32_t base = uint32_t(uvs.size());
    // The knot's centre line reaches down to -1 and its tube to -1.42; a gap of 0.35 puts the
    // ground at -1.77.
    const float z = -1.0f - kTube - 0.35f, s = kGroundHalf;
    const POINT3D corners[4] = {{-s, -s, z}, {s, -s, z}, {s, s, z}, {-s, s, z}};
    const host::Uv corner_uvs[4] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    for (int i = 0; i < 4; ++i) {
        b.AddVertex(corners[i]);
        normals.push_back({0, 0, 1});
        uvs.push_back(corner_uvs[i]);
    }
    polygons.push_back({base, base + 1, base + 2, base + 3});
}

} // namespace

void MakeDemoModel(host::ImportedModel* model) {
    *model = host::ImportedModel{};
    host::Ref<host::Material> knot = host::Material::Create({0.9f, 0.5f, 0.3f});
    knot->SetSpecular({1, 1, 1}).SetShininess(48).SetSpecularLevel(1);
    knot->SetMap(kMapDiffuse, KnotDiffuse().get());
    knot->SetMap(kMapBump, KnotHeight().get());
    knot->SetMap(kMapSpecular, KnotSpecular().get());
    host::Ref<host::Picture> sky = Sky();
    knot->SetMap(kMapReflection, sky.get(), 0.35f);

    host::Ref<host::Material> ground = host::Material::Create({0.8f, 0.8f, 0.8f});
    ground->SetSpecular({0.4f, 0.4f, 0.4f}).SetShininess(16);
    ground->SetMap(kMapDiffuse, GroundDiffuse().get());
    ground->SetMap(kMapBump, GroundHeight().get());
    ground->SetMap(kMapReflection, sky.get(), 0.15f);

    host::MeshBuilder b;
    std::vector<host::Uv> uvs;
    std::vector<POINT3D> normals;
    std::vector<std::vector<uint32_t>> polygons;
    AddKnot(b, uvs, normals, polygons);
    // Marks where the ground starts in the list: the knot fills the first 256 * 16 = 4096 places.
    const std::size_t knotPolygons = polygons.size();
    AddGround(b, uvs, normals, polygons);
    b.SetDefaultMaterial(knot.get());
    for (std::size_t p = 0; p < polygons.size(); ++p) {
        const uint32_t polygon = b.AddPolygon(polygons[p]);
        if (p >= knotPolygons)
            b.SetPolygonMaterial(polygon, ground.get());
        // The first vertex is repeated at the end to close the outline, as in 0, 1, 18, 17, 0.
        std::vector<uint32_t> outline = polygons[p];
        outline.push_back(polygons[p][0]);
        b.SetLineMaterial(b.AddLine(outline), p >= knotPolygons ? ground.get() : knot.get());
    }
    b.SetVertexNormals(normals);
    b.SetVertexUvs(0, uvs);
    model->mesh = b.Build();
    model->materials = {knot, ground};
    model->triangles = model->mesh->FaceCount();
    // Fixed by hand, so adjust it with the geometry. The sphere holds the whole knot, which stays
    // within about 3.5 of this centre, while the ground's corners lie some 7.2 away, outside it.
    model->centre = {0, 0, -0.4f};
    model->radius = 4.2f;
}

} // namespace q5view
