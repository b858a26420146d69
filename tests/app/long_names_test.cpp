// A missing texture's name is said whole wherever q5view says it: on
// stderr, in --report's JSON and in a batch's index.json. Its end is the
// file's own name, the one to look for; a name cut after 40 characters hid
// it.
#include <gtest/gtest.h>

#include "app/batch/batch.h"
#include "app/render_report.h"
#include "tests/app/run_q5view.h"

namespace {

TEST(LongNames, AMissingTexturesNameIsNeverCut) {
    q5test::TempDir dir;
    const std::string name =
        "textures/a_rather_long_folder_name_for_maps/brick_wall_diffuse_4k_v2_final.png";
    dir.Write("models/m.mtl", "newmtl m\nKd 1 1 1\nmap_Kd " + name + "\n");
    const std::string model = dir.Write("models/wall.obj", q5test::QuadObj("m.mtl"));
    const std::string warning = "texture " + name + ": no such file";

    std::string output;
    ASSERT_EQ(q5test::RunQ5View(model + " --size 32x32 --out " + dir.Path("wall.png") +
                                    " --report " + dir.Path("wall.json"),
                                &output),
              0)
        << output;
    EXPECT_NE(output.find(warning), std::string::npos) << output;
    q5view::RenderReport report;
    std::string error;
    ASSERT_TRUE(q5view::ReadRenderReport(dir.Path("wall.json"), &report, &error)) << error;
    EXPECT_EQ(report.warnings, std::vector<std::string>{warning});

    ASSERT_EQ(q5test::RunQ5View("--batch --jobs 1 --size 32x32 --out-dir " + dir.Path("out") + " " +
                                    dir.Path("models"),
                                &output),
              0)
        << output;
    q5view::BatchIndex index;
    ASSERT_TRUE(q5view::ReadBatchIndex(dir.Path("out"), &index, &error)) << error;
    ASSERT_EQ(index.entries.size(), 1u);
    EXPECT_EQ(index.entries[0].warnings, std::vector<std::string>{warning});
}

} // namespace
