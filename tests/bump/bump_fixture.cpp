// gtest before the X11 headers, whose macros clash with its names.
#include <gtest/gtest.h>

#include "tests/bump/bump_fixture.h"

#include <algorithm>
#include <sstream>

namespace bumptest {

// The assertion returns from this function when the base set-up fails, so no material is added to
// a scene that may not exist. The scene gets a raw pointer, while the fixture's reference stays in
// the material member for the whole test.
void BumpProgramTest::SetUp() {
    ASSERT_NO_FATAL_FAILURE(shadetest::ShadingTest::SetUp());
    material = host::Material::Create();
    scene.scene->AddMaterial(material.get());
}

void BumpProgramTest::TearDown() {
    // The cache's programs go in the driver's context, before it does.
    if (cache != nullptr) {
        // The material outlives this function, as the fixture member still refers to it. Its
        // pointer is cleared first so that it does not keep the address of a deleted cache.
        material->Record()->driverCache = nullptr;
        delete cache;
        cache = nullptr;
    }
    shadetest::ShadingTest::TearDown();
}

void BumpProgramTest::UseMap(int kind, float amount, uint32_t flags) {
    material->SetMap(kind, textest::PatternPicture(4, 4, 24).get(), amount, flags);
}

void BumpProgramTest::AddLight(const LIGHT3D& light) { scene.scene->AddLight(light); }

// The cache is made on the first call and kept; later calls only copy the maps again. A test can
// therefore change a map between two passes, and references from earlier calls stay valid but show
// the new snapshot.
MATERIAL_DATA& BumpProgramTest::Snapshot() {
    MATERIAL3D* m = material->Record();
    if (cache == nullptr) {
        cache = new MATERIAL_DATA(&gl(), m);
        m->driverCache = cache;
    }
    for (int k = 0; k < kMapCount; ++k) {
        const MAP3D& map = m->maps[k];
        MAPSTATE& s = cache->maps[k];
        s.flags = map.flags;
        s.amount = map.amount;
        s.angle = map.angle;
        s.uscale = map.uscale;
        s.vscale = map.vscale;
        s.uoffset = map.uoffset;
        s.voffset = map.voffset;
        s.channel = map.channel;
        s.hasPicture = map.picture != nullptr;
        s.picture = map.picture;
    }
    return *cache;
}

// The snapshot is renewed before the generator runs, so map changes made since the last call
// count. The light number is also the index of the returned pass.
MTLPASS& BumpProgramTest::BumpPass(int light) {
    MATERIAL_DATA& md = Snapshot();
    gl().GenerateProgramForBumpPass(&md, light);
    return md.passes[light];
}

// Reflection passes lie in the same array as the light passes, so using one number for both
// returns the same slot.
MTLPASS& BumpProgramTest::ReflectionPass(int n) {
    MATERIAL_DATA& md = Snapshot();
    gl().GenerateProgramForBumpPassReflection(&md, n);
    return md.passes[n];
}

// "a\r\nb" gives "a" and "b", and so does "a\r\nb\r\n". An empty text gives no lines, but "\r\n"
// gives one empty line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

std::string Diff(const std::string& expected, const std::string& actual) {
    const std::vector<std::string> e = Lines(expected), a = Lines(actual);
    std::ostringstream out;
    bool marked = false;
    for (std::size_t i = 0; i < std::max(e.size(), a.size()); ++i) {
        const std::string* x = i < e.size() ? &e[i] : nullptr;
        const std::string* y = i < a.size() ? &a[i] : nullptr;
        const bool same = x != nullptr && y != nullptr && *x == *y;
        // The flag is still false at the first difference, which gets ">>"; later differing lines
        // get "!".
        out << (same ? "   " : marked ? " ! " : ">> ") << i + 1 << ": ";
        if (same) {
            out << *x << "\n";
            continue;
        }
        marked = true;
        out << "expected [" << (x ? *x : "<none>") << "]\n";
        out << "      got [" << (y ? *y : "<none>") << "]\n";
    }
    // Catches what the line comparison cannot see: "a\r\n" and "a" split into equal lines, but
    // their lengths are 3 and 1.
    if (expected.size() != actual.size())
        out << "lengths: expected " << expected.size() << ", got " << actual.size() << "\n";
    return out.str();
}

std::string Text(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

// A pass without a program, or a program without text, reads as empty, so a comparison fails
// instead of following a null pointer.
std::string VertexText(const MTLPASS& pass) {
    return pass.vertexProgram != nullptr && pass.vertexProgram->text != nullptr
               ? pass.vertexProgram->text
               : "";
}

std::string FragmentText(const MTLPASS& pass) {
    return pass.fragmentProgram != nullptr && pass.fragmentProgram->text != nullptr
               ? pass.fragmentProgram->text
               : "";
}

} // namespace bumptest
