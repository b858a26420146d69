// A file's cameras as their formats define them: the view starts framed,
// --camera-index looks through one, and the square 5 in front of it (half
// size 1) projects to the size the camera's own numbers and the window's
// shape give: half as many pixels as (window half extent) x 0.2 / tan(half
// the angle across that extent).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/view_scene.h"
#include "host/gl_matrix.h"
#include "tests/app/run_q5view.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// glTF, y up: the square at z = 0 and a camera 5 along +z, looking down -z.
std::string GltfWithCamera(const std::string& perspective) {
    return R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0,1]}],)"
           R"("nodes":[{"mesh":0},{"camera":0,"name":"eye","translation":[0,0,5]}],)"
           R"("cameras":[{"type":"perspective","perspective":)" +
           perspective +
           R"(}],"meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":1}]}],)"
           R"("buffers":[{"byteLength":60,"uri":"data:application/octet-stream;base64,)"
           R"(AACAvwAAgL8AAAAAAACAPwAAgL8AAAAAAACAPwAAgD8AAAAAAACAvwAAgD8AAAAAAAABAAIAAAACAAMA"}],)"
           R"("bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":48},)"
           R"({"buffer":0,"byteOffset":48,"byteLength":12}],"accessors":[)"
           R"({"bufferView":0,"componentType":5126,"count":4,"type":"VEC3",)"
           R"("min":[-1,-1,0],"max":[1,1,0]},{"bufferView":1,"componentType":5123,"count":6,)"
           R"("type":"SCALAR"}]})";
}

// COLLADA, y up: the same square, the camera's node 5 along +z.
std::string ColladaWithCamera(const std::string& perspective) {
    return R"(<?xml version="1.0"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
<asset><up_axis>Y_UP</up_axis></asset>
<library_cameras><camera id="optics"><optics><technique_common><perspective>)" +
           perspective + R"(<znear>0.1</znear><zfar>100</zfar></perspective></technique_common>
</optics></camera></library_cameras>
<library_geometries><geometry id="square"><mesh>
<source id="p"><float_array id="pa" count="12">-1 -1 0 1 -1 0 1 1 0 -1 1 0</float_array>
<technique_common><accessor source="#pa" count="4" stride="3"><param name="X" type="float"/>
<param name="Y" type="float"/><param name="Z" type="float"/></accessor></technique_common>
</source>
<vertices id="v"><input semantic="POSITION" source="#p"/></vertices>
<polylist count="1"><input semantic="VERTEX" source="#v" offset="0"/><vcount>4</vcount>
<p>0 1 2 3</p></polylist></mesh></geometry></library_geometries>
<library_visual_scenes><visual_scene id="s"><node id="q"><instance_geometry url="#square"/>
</node><node id="eye"><translate>0 0 5</translate><instance_camera url="#optics"/></node>
</visual_scene></library_visual_scenes>
<scene><instance_visual_scene url="#s"/></scene>
</COLLADA>
)";
}

std::string Chunk3ds(uint16_t id, const std::string& body) {
    std::string chunk(6, '\0');
    const uint32_t length = uint32_t(body.size() + 6);
    std::memcpy(&chunk[0], &id, 2);
    std::memcpy(&chunk[2], &length, 4);
    return chunk + body;
}

std::string Floats(std::initializer_list<float> values) {
    std::string bytes;
    for (const float v : values)
        bytes.append(reinterpret_cast<const char*>(&v), sizeof v);
    return bytes;
}

// 3DS, z up: the square in the xz plane, a camera 5 along -y aiming at its
// middle through a lens of `lens` millimetres.
std::string ThreeDsWithCamera(float lens) {
    const uint16_t counts[] = {4, 2};
    const uint16_t faces[] = {0, 1, 2, 0, 0, 2, 3, 0};
    const std::string vertices = std::string(reinterpret_cast<const char*>(&counts[0]), 2) +
                                 Floats({-1, 0, -1, 1, 0, -1, 1, 0, 1, -1, 0, 1});
    const std::string faceList = std::string(reinterpret_cast<const char*>(&counts[1]), 2) +
                                 std::string(reinterpret_cast<const char*>(faces), sizeof faces);
    const std::string mesh = Chunk3ds(0x4110, vertices) + Chunk3ds(0x4120, faceList);
    const std::string square = Chunk3ds(0x4000, std::string("sq", 3) + Chunk3ds(0x4100, mesh));
    const std::string camera = Chunk3ds(
        0x4000, std::string("eye", 4) + Chunk3ds(0x4700, Floats({0, -5, 0, 0, 0, 0, 0, lens})));
    const uint32_t version = 3;
    return Chunk3ds(0x4D4D,
                    Chunk3ds(0x0002, std::string(reinterpret_cast<const char*>(&version), 4)) +
                        Chunk3ds(0x3D3D, square + camera));
}

// Writes an FBX 7.4 file's nodes in either form: ASCII, or binary (32-bit
// end offsets, values typed L, I, D, S and uncompressed d and i arrays).
class FbxWriter {
public:
    explicit FbxWriter(bool binary) : binary_(binary) {
        out_ = binary ? std::string("Kaydara FBX Binary  \0\x1a\0", 23) + Le(uint32_t(7400))
                      : "; FBX 7.4.0 project file\n";
    }
    FbxWriter& Begin(const std::string& name) {
        if (!open_.empty())
            OpenChildren();
        open_.push_back({out_.size(), 0, false});
        if (binary_)
            out_ += Le(uint32_t(0)) + Le(uint32_t(0)) + Le(uint32_t(0)) + char(name.size()) + name;
        else
            out_ += name + ": ";
        open_.back().valuesStart = out_.size();
        return *this;
    }
    FbxWriter& Id(int64_t v) { return Value('L', Le(v), std::to_string(v)); }
    FbxWriter& Int(int32_t v) { return Value('I', Le(v), std::to_string(v)); }
    FbxWriter& Number(double v) { return Value('D', Le(v), Decimal(v)); }
    FbxWriter& Text(const std::string& s) {
        return Value('S', Le(uint32_t(s.size())) + s, '"' + s + '"');
    }
    // An object's name: "Model::eye", or "eye\0\1Model" in binary.
    FbxWriter& Name(const std::string& kind, const std::string& name) {
        return Text(binary_ ? name + std::string("\0\1", 2) + kind : kind + "::" + name);
    }
    FbxWriter& Numbers(const std::vector<double>& v) { return Array('d', v); }
    FbxWriter& Indices(const std::vector<int32_t>& v) { return Array('i', v); }
    // A Properties70 entry of numbers ("enum" ones stored as integers).
    FbxWriter& P(const std::string& name, const std::string& type, std::vector<double> v) {
        Begin("P").Text(name).Text(type).Text("").Text("A");
        for (const double x : v)
            type == "enum" ? Int(int32_t(x)) : Number(x);
        return End();
    }
    FbxWriter& End() {
        Open& o = open_.back();
        if (binary_) {
            if (o.children)
                out_ += std::string(13, '\0');
            else
                PatchValues(o);
            Patch(o.start, uint32_t(out_.size()));
        } else {
            out_ += o.children ? "}\n" : "\n";
        }
        open_.pop_back();
        return *this;
    }
    std::string Finished() { return binary_ ? out_ + std::string(13, '\0') : out_; }

private:
    struct Open {
        std::size_t start, valuesStart;
        bool children;
        uint32_t values = 0;
    };
    template <typename T> static std::string Le(T v) {
        return std::string(reinterpret_cast<const char*>(&v), sizeof v);
    }
    static std::string Decimal(double v) {
        char text[32];
        std::snprintf(text, sizeof text, "%.17g", v);
        return text;
    }
    void Patch(std::size_t at, uint32_t v) { out_.replace(at, 4, Le(v)); }
    void PatchValues(const Open& o) {
        Patch(o.start + 4, o.values);
        Patch(o.start + 8, uint32_t(out_.size() - o.valuesStart));
    }
    void OpenChildren() {
        Open& parent = open_.back();
        if (parent.children)
            return;
        parent.children = true;
        if (binary_)
            PatchValues(parent);
        else
            out_ += " {\n";
    }
    FbxWriter& Value(char type, const std::string& bytes, const std::string& text) {
        Open& o = open_.back();
        if (binary_)
            out_ += type + bytes;
        else
            out_ += (o.values > 0 ? ", " : "") + text;
        ++o.values;
        return *this;
    }
    template <typename T> FbxWriter& Array(char type, const std::vector<T>& v) {
        if (binary_) {
            std::string data;
            for (const T x : v)
                data += Le(x);
            return Value(
                type, Le(uint32_t(v.size())) + Le(uint32_t(0)) + Le(uint32_t(data.size())) + data,
                "");
        }
        std::string list;
        for (const T x : v)
            list += (list.empty() ? "" : ",") + Decimal(double(x));
        out_ += "*" + std::to_string(v.size()) + " {\n a: " + list + "\n} ";
        ++open_.back().values;
        return *this;
    }

    bool binary_;
    std::string out_;
    std::vector<Open> open_;
};

struct FbxNumber {
    const char* name;
    double value;
};

// FBX, y up: the square at z = 0, and a camera 5 along +z turned to look
// down -z (an FBX camera looks along its node's +x) whose attribute has
// `optics`, in a file whose camera template has `defaults` when there are
// any.
std::string FbxWithCamera(bool binary, const std::vector<FbxNumber>& optics,
                          const std::vector<FbxNumber>& defaults = {}) {
    auto properties = [](FbxWriter& w, const std::vector<FbxNumber>& numbers) {
        w.Begin("Properties70");
        for (const FbxNumber& n : numbers) {
            const std::string name = n.name;
            const bool isEnum = name.size() > 4 && (name.substr(name.size() - 4) == "Mode" ||
                                                    name.substr(name.size() - 3) == "Fit");
            w.P(name, isEnum ? "enum" : "double", {n.value});
        }
        w.End();
    };
    FbxWriter w(binary);
    w.Begin("FBXHeaderExtension").Begin("FBXHeaderVersion").Int(1003).End();
    w.Begin("FBXVersion").Int(7400).End().End();
    if (!defaults.empty()) {
        w.Begin("Definitions").Begin("ObjectType").Text("NodeAttribute");
        w.Begin("PropertyTemplate").Text("FbxCamera");
        properties(w, defaults);
        w.End().End().End();
    }
    w.Begin("Objects");
    w.Begin("Geometry").Id(1000).Name("Geometry", "square").Text("Mesh");
    w.Begin("Vertices").Numbers({-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0}).End();
    w.Begin("PolygonVertexIndex").Indices({0, 1, 2, -4}).End();
    w.Begin("GeometryVersion").Int(124).End().End();
    w.Begin("Model").Id(2000).Name("Model", "square").Text("Mesh");
    w.Begin("Version").Int(232).End().End();
    w.Begin("NodeAttribute").Id(3000).Name("NodeAttribute", "eye").Text("Camera");
    properties(w, optics);
    w.Begin("TypeFlags").Text("Camera").End().End();
    w.Begin("Model").Id(4000).Name("Model", "eye").Text("Camera");
    w.Begin("Version").Int(232).End().Begin("Properties70");
    w.P("Lcl Translation", "Lcl Translation", {0, 0, 5});
    w.P("Lcl Rotation", "Lcl Rotation", {0, 90, 0});
    w.End().End().End();
    w.Begin("Connections");
    for (const auto& [child, parent] : {std::pair{2000, 0}, {1000, 2000}, {4000, 0}, {3000, 4000}})
        w.Begin("C").Text("OO").Id(child).Id(parent).End();
    w.End();
    return w.Finished();
}

// Window pixel (x, y from the top) of world point p.
POINT3D Project(host::Camera& camera, POINT3D p, int width, int height) {
    const host::GlMatrix m = host::GlMultiply(camera.FrameProjection(), camera.FrameModelView());
    const auto c = host::GlTransform(m, {p.x, p.y, p.z, 1.0});
    return {float((c[0] / c[3] + 1) * 0.5 * width), float((1 - c[1] / c[3]) * 0.5 * height), 0};
}

double TanHalfDegrees(double degrees) { return std::tan(degrees * kPi / 360); }

TEST(FileCameras, EachFormatsFieldOfViewAtAnyWindowShape) {
    // tx, ty: tangents of the half angles across the width and the height
    // that the file gives (0: left to the window); the window's half extent
    // across is then max(tx, ty x width / height).
    const double tanYfov = std::tan(0.35);
    const struct {
        const char* what;
        const char* name;
        std::string text;
        int width, height;
        double tx, ty;
    } cases[] = {
        // glTF's yfov, whole and vertical, without a ratio: the window's
        // height spans it, wide or tall.
        {"glTF yfov", "yfov.gltf", GltfWithCamera(R"({"yfov":0.7,"znear":0.1})"), 160, 120, 0,
         tanYfov},
        {"glTF yfov, tall window", "yfov.gltf", GltfWithCamera(R"({"yfov":0.7,"znear":0.1})"), 120,
         160, 0, tanYfov},
        // With a ratio of 2 the whole field shows: its width in a 4:3 window.
        {"glTF yfov and ratio", "ratio.gltf",
         GltfWithCamera(R"({"yfov":0.7,"aspectRatio":2,"znear":0.1})"), 160, 120, 2 * tanYfov,
         tanYfov},
        // COLLADA's xfov and yfov, whole angles in degrees: in a 4:3 window
        // the width rules, in a 2:1 one the height.
        {"COLLADA xfov and yfov", "xy.dae", ColladaWithCamera("<xfov>60</xfov><yfov>45</yfov>"),
         160, 120, TanHalfDegrees(60), TanHalfDegrees(45)},
        {"COLLADA xfov and yfov, wide window", "xy.dae",
         ColladaWithCamera("<xfov>60</xfov><yfov>45</yfov>"), 200, 100, TanHalfDegrees(60),
         TanHalfDegrees(45)},
        {"COLLADA yfov alone", "y.dae", ColladaWithCamera("<yfov>45</yfov>"), 160, 120, 0,
         TanHalfDegrees(45)},
        {"COLLADA xfov and ratio", "xa.dae",
         ColladaWithCamera("<xfov>60</xfov><aspect_ratio>1.5</aspect_ratio>"), 200, 100,
         TanHalfDegrees(60), TanHalfDegrees(60) / 1.5},
        // 3DS: a 48 mm lens, 2400 / 48 = 50 degrees across.
        {"3DS lens", "lens.3ds", ThreeDsWithCamera(48), 160, 120, TanHalfDegrees(50), 0},
        // FBX: ApertureMode says what FieldOfView spans, the height by
        // default, with AspectWidth / AspectHeight the other way; mode 0
        // gives both angles; mode 3 takes the film (inches) over the focal
        // length (millimetres), GateFit 1 keeping the film's height.
        {"FBX FieldOfView across the width", "w.fbx",
         FbxWithCamera(
             false,
             {{"ApertureMode", 1}, {"FieldOfView", 40}, {"AspectWidth", 4}, {"AspectHeight", 3}}),
         160, 120, TanHalfDegrees(40), TanHalfDegrees(40) * 3 / 4},
        {"FBX FieldOfView across the height by default, binary", "h.fbx",
         FbxWithCamera(true, {{"FieldOfView", 40}, {"AspectWidth", 2}, {"AspectHeight", 1}}), 160,
         120, 2 * TanHalfDegrees(40), TanHalfDegrees(40)},
        {"FBX FieldOfViewX and FieldOfViewY", "xy.fbx",
         FbxWithCamera(false, {{"ApertureMode", 0}, {"FieldOfViewX", 50}, {"FieldOfViewY", 40}}),
         200, 100, TanHalfDegrees(50), TanHalfDegrees(40)},
        {"FBX focal length and film, binary", "focal.fbx",
         FbxWithCamera(true, {{"ApertureMode", 3},
                              {"FocalLength", 35},
                              {"FilmHeight", 0.612},
                              {"GateFit", 1},
                              {"AspectWidth", 2},
                              {"AspectHeight", 1}}),
         160, 120, 2 * 0.612 * 25.4 / 2 / 35, 0.612 * 25.4 / 2 / 35},
        {"FBX mode from the file's camera template", "template.fbx",
         FbxWithCamera(false, {{"FieldOfView", 40}},
                       {{"ApertureMode", 1}, {"AspectWidth", 2}, {"AspectHeight", 1}}),
         160, 120, TanHalfDegrees(40), TanHalfDegrees(40) / 2},
    };
    q5test::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        q5view::Options options;
        options.cameraIndex = 0;
        q5view::SceneContent content;
        std::string error;
        ASSERT_TRUE(content.Load(options, dir.Write(c.name, c.text), &error)) << error;
        ASSERT_EQ(content.Model().cameras.size(), 1u);
        q5view::ViewCamera camera(content, options, c.width, c.height);
        EXPECT_EQ(camera.FileCamera(), 0);
        const double across = std::max(c.tx, c.ty * c.width / c.height);
        const double half = c.width / 2.0 * 0.2 / across; // pixels per half side
        // The square's corners in the host's z-up world: the file's +z is -y.
        const POINT3D centre = Project(*camera.GetCamera(), {0, 0, 0}, c.width, c.height);
        const POINT3D corner = Project(*camera.GetCamera(), {1, 0, 1}, c.width, c.height);
        EXPECT_NEAR(centre.x, c.width / 2.0, 0.01);
        EXPECT_NEAR(centre.y, c.height / 2.0, 0.01);
        EXPECT_NEAR(corner.x - centre.x, half, 0.01);
        EXPECT_NEAR(centre.y - corner.y, half, 0.01);
    }
}

TEST(FileCameras, TheViewStartsFramedAndCameraIndexLooksThroughTheFilesCamera) {
    q5test::TempDir dir;
    const std::string file = dir.Write("yfov.gltf", GltfWithCamera(R"({"yfov":0.7})"));
    const std::string rest = " --size 160x120 --colour 000000 --gradient 000000";
    // The lit square's width along the middle row.
    auto width = [](const host::Picture& frame) {
        int lit = 0;
        for (int x = 0; x < frame.Width(); ++x)
            lit += frame.Pixel(x, 60).r > 20;
        return lit;
    };
    auto through = q5test::RenderFrame(file + rest + " --camera-index 0");
    auto framed = q5test::RenderFrame(file + rest);
    auto beyond = q5test::RenderFrame(file + rest + " --camera-index 1");
    ASSERT_TRUE(through && framed && beyond);
    EXPECT_NEAR(width(*through), 2 * 60 * 0.2 / std::tan(0.35), 1.5);
    // Framed: the bounding sphere (radius sqrt 2) fills the view's height
    // with a margin of 5 % (the viewer's half angle across is 0.5), seen
    // from slightly above: the square's middle row, square to the view's
    // axis, lies at the eye's distance.
    const double fit = std::atan(std::tan(0.5) * 120 / 160);
    const double distance = std::sqrt(2.0) * 1.05 / std::sin(fit);
    EXPECT_NEAR(width(*framed), 2 * 80 / distance / std::tan(0.5), 1.5);
    // A camera the file does not have: the framed view.
    EXPECT_EQ(width(*beyond), width(*framed));
}

} // namespace
