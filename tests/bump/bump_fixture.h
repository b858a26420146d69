// White-box fixture of the bump-program tests: a material with a cache whose
// map snapshot the test fills, scene lights in the driver's light list, and
// the generators called as the material cache calls them.
#pragma once

#include "tests/shading/shading_fixture.h"

#include <string>
#include <vector>

#include "drvOpenGL/glMaterialData.h"
#include "drvOpenGL/glProgram.h"
#include "host/light.h"

namespace bumptest {

class BumpProgramTest : public shadetest::ShadingTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Gives map `kind` a small picture.
    void UseMap(int kind, float amount = 1.0f, uint32_t flags = 0);
    void AddLight(const LIGHT3D& light);
    // A cache whose snapshot is the material's maps as they are now.
    MATERIAL_DATA& Snapshot();
    MTLPASS& BumpPass(int light);
    MTLPASS& ReflectionPass(int n);

    host::Ref<host::Material> material;
    MATERIAL_DATA* cache = nullptr;
};

// The text split at CR LF; a missing final CR LF leaves a last piece.
std::vector<std::string> Lines(const std::string& text);
// The two texts line by line, the first difference marked.
std::string Diff(const std::string& expected, const std::string& actual);
// Joins lines, each followed by CR LF.
std::string Text(const std::vector<std::string>& lines);

std::string VertexText(const MTLPASS& pass);
std::string FragmentText(const MTLPASS& pass);

} // namespace bumptest
