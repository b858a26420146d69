// Textures on a UV set the mesh lacks: warned of, naming the texture and
// the set, and drawn with set 0.
#include <gtest/gtest.h>

#include "tests/app/run_q5view.h"

namespace {

// A COLLADA square, z up, whose diffuse texture map.png reads the UV set
// bound as input set 1; the square's coordinates are in `sets`.
std::string Square(const std::string& sets) {
    return R"(<?xml version="1.0"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
<asset><up_axis>Z_UP</up_axis></asset>
<library_images><image id="img"><init_from>map.png</init_from></image></library_images>
<library_effects><effect id="fx"><profile_COMMON>
<newparam sid="surf"><surface type="2D"><init_from>img</init_from></surface></newparam>
<newparam sid="samp"><sampler2D><source>surf</source></sampler2D></newparam>
<technique sid="t"><lambert><diffuse><texture texture="samp" texcoord="UVSET1"/></diffuse></lambert></technique>
</profile_COMMON></effect></library_effects>
<library_materials><material id="mat"><instance_effect url="#fx"/></material></library_materials>
<library_geometries><geometry id="square"><mesh>
<source id="p"><float_array id="pa" count="12">-1 -1 0 1 -1 0 1 1 0 -1 1 0</float_array>
<technique_common><accessor source="#pa" count="4" stride="3"><param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/></accessor></technique_common></source>
<source id="t"><float_array id="ta" count="8">0 0 1 0 1 1 0 1</float_array>
<technique_common><accessor source="#ta" count="4" stride="2"><param name="S" type="float"/><param name="T" type="float"/></accessor></technique_common></source>
<vertices id="v"><input semantic="POSITION" source="#p"/></vertices>
<polylist count="1" material="m"><input semantic="VERTEX" source="#v" offset="0"/>)" +
           sets + R"(<vcount>4</vcount><p>0 1 2 3</p></polylist>
</mesh></geometry></library_geometries>
<library_visual_scenes><visual_scene id="s"><node id="q"><instance_geometry url="#square"><bind_material><technique_common>
<instance_material symbol="m" target="#mat"><bind_vertex_input semantic="UVSET1" input_semantic="TEXCOORD" input_set="1"/></instance_material>
</technique_common></bind_material></instance_geometry></node></visual_scene></library_visual_scenes>
<scene><instance_visual_scene url="#s"/></scene>
</COLLADA>
)";
}

TEST(UvSets, ATextureOnASetTheMeshLacksIsWarnedOfAndDrawnWithSetZero) {
    q5test::TempDir dir;
    dir.WritePicture("map.png", 8, 8, {255, 0, 0, 255});
    const std::string set0 = R"(<input semantic="TEXCOORD" source="#t" offset="0" set="0"/>)";
    const std::string set1 = R"(<input semantic="TEXCOORD" source="#t" offset="0" set="1"/>)";
    const std::string view = " --view 0,0,1 --size 64x64 --colour 000000 --gradient 000000 "
                             "--no-head-light --light dir:0,0,-1:ffffff";
    std::string warned, quiet;
    auto lacking = q5test::RenderFrame(dir.Write("lacking.dae", Square(set0)) + view, &warned);
    // The same coordinates in both sets: the texture on set 1 as written.
    auto both = q5test::RenderFrame(dir.Write("both.dae", Square(set0 + set1)) + view, &quiet);
    ASSERT_TRUE(lacking && both);
    EXPECT_NE(warned.find("lacking.dae: texture map.png: UV set 1 is not in the mesh; drawn "
                          "with set 0"),
              std::string::npos)
        << warned;
    EXPECT_EQ(quiet.find("UV set"), std::string::npos) << quiet;
    // The red texel shows, as through the set the file names.
    const host::Colour8 c = lacking->Pixel(32, 32);
    EXPECT_GT(c.r, c.g + 100) << q5test::Show(c);
    EXPECT_TRUE(q5test::Near(c, both->Pixel(32, 32), 1))
        << q5test::Show(c) << " " << q5test::Show(both->Pixel(32, 32));
}

} // namespace
