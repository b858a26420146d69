// What the import makes of a model file: the host mesh's faces, normals,
// coordinates, lines and materials, and the model's bounds.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <fstream>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "host/import/model_import.h"
#include "tests/app/run_q5view.h"

namespace {

// Runs with default options, which take the file as y-up: a file point (x, y, z) becomes (x, -z,
// y). The face order 4 3 2 1 gives edges (2, 0, 0) and (0, 0, -2), whose cross product (0, 4, 0)
// points along the file's +y, so the generated normal must come out as the world's +z.
TEST(Import, AFileWithoutNormalsGetsThemAndYUpTurnsIntoZUp) {
    q5test::TempDir dir;
    // A y-up square facing +z in the file, no normals, no coordinates.
    const std::string path =
        dir.Write("square.obj", "v -1 0 -1\nv 1 0 -1\nv 1 0 1\nv -1 0 1\nf 4 3 2 1\n");
    host::ImportedModel model;
    std::string error;
    ASSERT_TRUE(host::ImportModel(path, {}, &model, &error)) << error;
    host::Mesh& mesh = *model.mesh;
    EXPECT_EQ(model.triangles, 2u);
    EXPECT_EQ(mesh.FaceCount(), 2u);
    EXPECT_EQ(mesh.ChannelCount(), 0);
    // The file's +y (the square's normal) is the world's +z; its +z is -y.
    const TOBJ3D* record = mesh.Record();
    ASSERT_NE(record->normalEntries, nullptr);
    for (uint32_t v = 0; v < mesh.VertexCount(); ++v) {
        const POINT3D& p = record->vertices[v];
        EXPECT_FLOAT_EQ(p.z, 0.0f) << v;
    }
    const POINT3D n = *record->normalEntries[0].normal;
    EXPECT_NEAR(n.x, 0.0f, 1e-6);
    EXPECT_NEAR(n.y, 0.0f, 1e-6);
    EXPECT_NEAR(n.z, 1.0f, 1e-6);
    // The radius is measured from the centre at the origin to a corner such as (1, 1, 0), so it is
    // sqrt(1 + 1).
    EXPECT_NEAR(model.radius, std::sqrt(2.0f), 1e-5);
    EXPECT_NEAR(model.centre.x, 0.0f, 1e-6);
    // Without polylines of its own: one closed outline per triangle.
    ASSERT_EQ(mesh.LineCount(), 2u);
    EXPECT_EQ(record->lineLengths, nullptr) << "triangles: one length for all";
    // Three corners and the first one again to close the outline make 4 entries.
    EXPECT_EQ(record->commonLineLength, 4u);
    EXPECT_EQ(record->normalEntryColours, nullptr) << "no shading points are painted";
}

TEST(Import, MaterialsByPolygonAndTheirCoordinates) {
    q5test::TempDir dir;
    dir.Write("two.mtl", "newmtl a\nKd 1 0 0\nNs 500\nd 0.5\nnewmtl b\nKd 0 1 0\n");
    const std::string path = dir.Write("two.obj", "mtllib two.mtl\n"
                                                  "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
                                                  "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                                                  "usemtl a\nf 1/1 2/2 3/3\n"
                                                  "usemtl b\nf 1/1 3/3 4/4\n");
    host::ImportedModel model;
    std::string error;
    host::ImportOptions zUp;
    // Keeps the file's axes as they are, unlike the y-up default.
    zUp.up = 'z';
    ASSERT_TRUE(host::ImportModel(path, zUp, &model, &error)) << error;
    const TOBJ3D* record = model.mesh->Record();
    ASSERT_NE(record->polygonMaterials, nullptr);
    // Materials are looked up by the face's polygon number, not by the face number, so the test
    // doesn't rely on the two being equal.
    const MATERIAL3D* first = record->polygonMaterials[model.mesh->Face(0).polygon];
    const MATERIAL3D* second = record->polygonMaterials[model.mesh->Face(1).polygon];
    ASSERT_NE(first, second);
    EXPECT_EQ(first->diffuse.x, 1.0f);
    EXPECT_EQ(second->diffuse.y, 1.0f);
    // The exponent is held at the driver's largest; d is the opacity.
    EXPECT_EQ(first->shininess, 128.0f);
    EXPECT_EQ(first->opacity, 0.5f);
    EXPECT_EQ(model.mesh->ChannelCount(), 1);
    uint32_t** indices = nullptr;
    float* coords = nullptr;
    model.mesh->TexCoordChannel(0, &indices, &coords);
    ASSERT_TRUE(indices != nullptr && coords != nullptr);
    // Corner 2 of the first face is (1, 1).
    const uint32_t k = indices[model.mesh->Face(0).polygon][model.mesh->PolygonCorner(0, 2)];
    EXPECT_EQ(coords[2 * k], 1.0f);
    EXPECT_EQ(coords[2 * k + 1], 1.0f);
}

// The channel exists for the whole mesh as soon as one part of it has coordinates. A polygon
// without them is marked by a null entry in the index table, so code that reads the channel must
// test each polygon's pointer before using it.
TEST(Import, CoordinatesOfOnlySomeMeshesLeaveTheOthersPolygonsWithout) {
    q5test::TempDir dir;
    dir.Write("two.mtl", "newmtl a\nKd 1 0 0\nnewmtl b\nKd 0 1 0\n");
    const std::string path = dir.Write("two.obj", "mtllib two.mtl\n"
                                                  "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
                                                  "vt 0 0\nvt 1 0\nvt 1 1\n"
                                                  "usemtl a\nf 1/1 2/2 3/3\n"
                                                  "usemtl b\nf 1 3 4\n");
    host::ImportedModel model;
    std::string error;
    host::ImportOptions zUp;
    zUp.up = 'z';
    ASSERT_TRUE(host::ImportModel(path, zUp, &model, &error)) << error;
    const host::Mesh& mesh = *model.mesh;
    ASSERT_EQ(mesh.FaceCount(), 2u);
    uint32_t** indices = nullptr;
    float* coords = nullptr;
    model.mesh->TexCoordChannel(0, &indices, &coords);
    ASSERT_TRUE(indices != nullptr && coords != nullptr);
    const TOBJ3D* record = mesh.Record();
    for (uint32_t f = 0; f < 2; ++f) {
        const uint32_t polygon = mesh.Face(f).polygon;
        // Tells the polygons apart by their red material a, the one used with coordinates, so the
        // check holds whichever order the import puts them in.
        const bool textured = record->polygonMaterials[polygon]->diffuse.x == 1.0f;
        EXPECT_EQ(indices[polygon] != nullptr, textured) << f;
    }
}

// The host says which limit was passed; the viewer names its option.
TEST(Import, ABudgetBelowTheModelIsRefusedSayingWhichLimit) {
    const std::string obj = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3\nf 1 3 4\n";
    host::ImportOptions options;
    // The square has two triangles: a limit of 1 refuses it and a limit of 2 admits it, so the
    // limit itself is still allowed. The second import reuses the same model object, which shows
    // that a success sets limitPassed back to kNone.
    options.budget.triangles = 1;
    host::ImportedModel model;
    std::string error;
    EXPECT_FALSE(
        host::ImportModelFromMemory(obj.data(), obj.size(), "m.obj", options, &model, &error));
    EXPECT_EQ(error, "more than 1 faces");
    EXPECT_EQ(model.limitPassed, host::ImportLimit::kTriangles);
    options.budget.triangles = 2;
    EXPECT_TRUE(
        host::ImportModelFromMemory(obj.data(), obj.size(), "m.obj", options, &model, &error))
        << error;
    EXPECT_EQ(model.limitPassed, host::ImportLimit::kNone);
}

// True when this process has no child left, running or ended.
bool NoChildLeft() {
    // With WNOHANG, waitpid gives 0 while children are still running and a pid when one has ended,
    // which it also reaps; both count as a child left. Only a failure with ECHILD means there are
    // none, so another error is not mistaken for that.
    errno = 0;
    return waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD;
}

TEST(PendingImport, TakenAfterOtherWorkItIsTheSameModelAndLeavesNoChild) {
    q5test::TempDir dir;
    const std::string path =
        dir.Write("square.obj", "v -1 0 -1\nv 1 0 -1\nv 1 0 1\nv -1 0 1\nf 4 3 2 1\n");
    host::ImportedModel direct, taken;
    std::string error;
    ASSERT_TRUE(host::ImportModel(path, {}, &direct, &error)) << error;
    {
        // The inner block ends the PendingImport's life before the check for children. Finish
        // hands the model over once; a second call fails with a reason of its own.
        host::PendingImport pending(path, {});
        ASSERT_TRUE(pending.Finish(&taken, &error)) << error;
        EXPECT_FALSE(pending.Finish(&taken, &error));
        EXPECT_EQ(error, "the import was taken already");
    }
    EXPECT_TRUE(NoChildLeft());
    ASSERT_EQ(taken.triangles, direct.triangles);
    for (uint32_t v = 0; v < direct.mesh->VertexCount(); ++v) {
        const POINT3D& a = direct.mesh->Record()->vertices[v];
        const POINT3D& b = taken.mesh->Record()->vertices[v];
        // Compared exactly, without a tolerance: both ways of importing the same file must give
        // the same bits of arithmetic.
        EXPECT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z) << v;
    }
}

TEST(PendingImport, DroppedUntakenItsChildIsStoppedAndAFileNotReadIsTheReason) {
    q5test::TempDir dir;
    // An ASCII PLY of many vertices keeps the child busy for a while.
    std::string ply = "ply\nformat ascii 1.0\nelement vertex 300000\nproperty float x\n"
                      "property float y\nproperty float z\nelement face 1\n"
                      "property list uchar int vertex_indices\nend_header\n";
    // Ten vertices a round for 30000 rounds make the 300000 that the header declares.
    for (int i = 0; i < 30000; ++i)
        ply += "0 0 0\n1 0 0\n1 1 0\n0 1 0\n0 0 1\n1 0 1\n1 1 1\n0 1 1\n0.5 0.5 0\n0 0.5 1\n";
    const std::string path = dir.Write("slow.ply", ply);
    { host::PendingImport dropped(path, {}); }
    EXPECT_TRUE(NoChildLeft());

    // Constructing a PendingImport on a folder reports nothing yet; the reason comes out of
    // Finish. The child must be gone once Finish has failed, even though the object is still in
    // scope.
    host::PendingImport folder(dir.Path(""), {});
    host::ImportedModel model;
    std::string error;
    EXPECT_FALSE(folder.Finish(&model, &error));
    EXPECT_EQ(error, "is a directory, not a model file");
    EXPECT_TRUE(NoChildLeft());
}

// The children of this process, running or ended (reparented ones too).
std::vector<pid_t> Children() {
    std::vector<pid_t> pids;
    // The kernel keeps this list per thread, hence the thread id in the path. Reading it reaps
    // nothing, unlike NoChildLeft. If the file can't be opened the loop ends at once and the list
    // is empty.
    std::ifstream list("/proc/self/task/" + std::to_string(gettid()) + "/children");
    for (pid_t pid = 0; list >> pid;)
        pids.push_back(pid);
    return pids;
}

// Two generations of processes take part: this test forks a viewer, and the viewer's PendingImport
// starts the import child. SIGKILL lets no destructor run in the viewer, so the import has to end
// without the cleanup that a dropped PendingImport does.
TEST(PendingImport, AViewerKilledWhileItsImportRunsLeavesNoImportRunning) {
    q5test::TempDir dir;
    // A truncated binary PLY on which the importer loops until its time limit.
    const std::string loop = dir.Write(
        "loop.ply",
        std::string("ply\nformat binary_little_endian 1.0\nelement vertex 3\nproperty float x\n")
            .substr(0, 44));
    // Orphans come to this process: the import child, if it outlives its viewer.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t viewer = fork();
    ASSERT_GE(viewer, 0);
    if (viewer == 0) {
        host::ImportOptions options;
        // Far longer than the 5 seconds the test waits below, so an import that merely ran into
        // its time limit could not pass for one that ended with its viewer.
        options.budget.seconds = 60;
        host::PendingImport pending(loop, options);
        const char started = 1;
        // The byte is sent after the PendingImport is constructed, so the parent doesn't kill the
        // viewer before its import was set going.
        if (write(ready[1], &started, 1) != 1)
            _exit(1);
        // Keeps the viewer alive with the pending import in scope until the signal arrives. The
        // exits use _exit so that the forked copy doesn't run the test program's own exit
        // handlers.
        pause();
        _exit(0);
    }
    // While this process held a write end itself, the read could not see the end of the pipe and
    // would wait forever if the viewer died before writing.
    close(ready[1]);
    char started = 0;
    ASSERT_EQ(read(ready[0], &started, 1), 1);
    close(ready[0]);
    // The import is a grandchild as long as the viewer lives; it turns up among this process's
    // children once it is orphaned.
    ASSERT_EQ(Children().size(), 1u) << "the viewer alone is this process's child";
    kill(viewer, SIGKILL);
    // Everything this test started ends within a few seconds, not at the
    // import's time limit.
    bool allEnded = false;
    // Up to 500 rounds of 10 ms, about 5 seconds. Each round reaps whatever has ended and then
    // asks whether anything is still there.
    for (int tries = 0; tries < 500 && !allEnded; ++tries) {
        while (waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        allEnded = NoChildLeft();
        if (!allEnded)
            usleep(10000);
    }
    EXPECT_TRUE(allEnded) << "an import outlived its viewer";
    // Clears up after a failure: the kill comes first because the blocking wait below returns only
    // when no child is left, and a surviving import would otherwise hold it up.
    for (pid_t left : Children())
        kill(left, SIGKILL);
    while (waitpid(-1, nullptr, 0) > 0) {
    }
    prctl(PR_SET_CHILD_SUBREAPER, 0);
}

} // namespace
