// The window's help overlay, switches, file cameras, model files, drops,
// warnings and load progress, on a real X server with the real driver.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <gdk/gdkkeysyms.h>

#include "app/key_table.h"
#include "host/vec_math.h"
#include "tests/app/run_q5view.h"
#include "tests/app/window_fixture.h"

namespace {

using WindowFeatures = q5test::WindowFixture;

bool White(const host::Colour8& c) { return c.r > 200 && c.g > 200 && c.b > 200; }

// A temporary folder of model files.
struct Folder {
    std::string path;
    Folder() {
        char name[] = "/tmp/q5viewXXXXXX";
        path = mkdtemp(name) != nullptr ? name : "/tmp";
    }
    ~Folder() {
        // A folder left behind below /tmp is not worth failing the test for.
        if (path != "/tmp" && std::system(("rm -rf '" + path + "'").c_str()) != 0)
            return;
    }
    std::string Write(const std::string& name, const std::string& text) const {
        std::ofstream(path + "/" + name) << text;
        return path + "/" + name;
    }
};

const char kTriangle[] = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";

// A cube from -1 to 1 whose +z face (the front of a y-up file) is red.
std::string FrontCube(const Folder& folder) {
    folder.Write("cube.mtl", "newmtl grey\nKd 0.6 0.6 0.6\nnewmtl red\nKd 1 0 0\n");
    return folder.Write("cube.obj", "mtllib cube.mtl\n"
                                    "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\n"
                                    "v -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
                                    "usemtl red\nf 5 6 7 8\n"
                                    "usemtl grey\nf 1 4 3 2\nf 1 2 6 5\nf 2 3 7 6\n"
                                    "f 3 4 8 7\nf 4 1 5 8\n");
}

TEST_F(WindowFeatures, TheHelpOverlayListsEveryKeyOfTheTable) {
    options_.empty = true;
    options_.colour = options_.gradient = 0;
    options_.width = 400;
    options_.height = 480;
    ASSERT_NO_FATAL_FAILURE(Open());
    const std::vector<std::string> lines = q5view::HelpLines();
    // Every binding of the key table has its line, the mouse's before them.
    ASSERT_EQ(lines.size(), q5view::KeyBindings().size() + q5view::MouseBindings().size());
    ASSERT_LT(10 + int(lines.size()) * q5view::kOverlayLineHeight, options_.height);

    window_->Key(GDK_F1);
    EXPECT_TRUE(window_->HelpShown());
    auto shown = window_->Grab(0);
    ASSERT_TRUE(shown);
    // Each line of the table is drawn in its band of rows.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        const int top = 10 + int(i) * q5view::kOverlayLineHeight;
        int white = 0;
        for (int y = top; y < top + q5view::kOverlayLineHeight; ++y)
            for (int x = 0; x < options_.width; ++x)
                white += White(shown->Pixel(x, y));
        EXPECT_GT(white, 20);
    }
    window_->Key(GDK_question);
    EXPECT_FALSE(window_->HelpShown());
    auto hidden = window_->Grab(0);
    ASSERT_TRUE(hidden);
    int white = 0;
    for (int y = 0; y < options_.height; ++y)
        for (int x = 0; x < options_.width; ++x)
            white += White(hidden->Pixel(x, y));
    EXPECT_EQ(white, 0);
}

// The help lies on a dark translucent panel, so that it reads over a white
// model; the panel is the driver's face of colour 0x101010 blended at alpha
// (255 - 0x59) / 255 over what is under it.
TEST_F(WindowFeatures, TheHelpLiesOnADarkPanelAndSaysWhichSwitchesAreOn) {
    options_.empty = true;
    options_.colour = options_.gradient = 0x00FFFFFF;
    options_.width = 400;
    options_.height = 480;
    ASSERT_NO_FATAL_FAILURE(Open());
    window_->Key(GDK_F1);
    auto shown = window_->Grab(0);
    ASSERT_TRUE(shown);
    const double alpha = (255 - 0x59) / 255.0;
    const int panel = int(std::lround(255 * (1 - alpha) + 0x10 * alpha));
    // The panel's left margin, left of the text; white beside it.
    const int first = 10, last = 10 + int(q5view::HelpLines().size()) * q5view::kOverlayLineHeight;
    for (int y = first; y < last; y += 7) {
        EXPECT_NEAR(shown->Pixel(8, y).r, panel, 2) << "row " << y;
        EXPECT_NEAR(shown->Pixel(8, y).b, panel, 2) << "row " << y;
        EXPECT_EQ(shown->Pixel(2, y).r, 255) << "row " << y;
    }
    ASSERT_LT(last + 20, options_.height);
    EXPECT_EQ(shown->Pixel(8, last + 20).r, 255);

    // The switches' lines end in their state, the others in nothing.
    const std::vector<std::string> lines =
        q5view::HelpLines([](q5view::Action a) { return a == q5view::Action::kGrid; });
    const std::vector<std::string> plain = q5view::HelpLines();
    std::size_t i = q5view::MouseBindings().size();
    for (const q5view::KeyBinding& key : q5view::KeyBindings()) {
        SCOPED_TRACE(key.label);
        if (!key.isSwitch)
            EXPECT_EQ(lines[i], plain[i]);
        else
            EXPECT_EQ(lines[i],
                      plain[i] + (key.action == q5view::Action::kGrid ? "  [on]" : "  [off]"));
        ++i;
    }
}

TEST_F(WindowFeatures, KeysSwitchTheSidesTheAxesAndTheGrid) {
    Folder folder;
    options_.modelPaths = {FrontCube(folder)};
    options_.colour = options_.gradient = 0;
    ASSERT_NO_FATAL_FAILURE(Open());
    // Closed and wound outwards: the back faces are culled by default.
    EXPECT_FALSE(window_->BothSides());
    window_->PaintAll();
    EXPECT_EQ(window_->StatusText().find("two-sided"), std::string::npos);
    window_->Key(GDK_c);
    EXPECT_TRUE(window_->BothSides());
    window_->PaintAll();
    EXPECT_NE(window_->StatusText().find("two-sided"), std::string::npos);

    auto count = [&](auto test) {
        auto frame = window_->Grab(0);
        int n = 0;
        for (int y = 0; frame && y < frame->Height(); ++y)
            for (int x = 0; x < frame->Width(); ++x)
                n += test(frame->Pixel(x, y));
        return n;
    };
    // The grid is grey (0.55); the axes from the origin, the cube's centre,
    // stick out of it: z blue (0.3, 0.4, 1) out of its top.
    auto grey = [](host::Colour8 c) {
        return std::abs(c.r - 140) < 8 && std::abs(c.g - 140) < 8 && std::abs(c.b - 140) < 8;
    };
    auto blue = [](host::Colour8 c) {
        return std::abs(c.r - 76) < 8 && std::abs(c.g - 102) < 8 && c.b > 240;
    };
    const int greyBefore = count(grey), blueBefore = count(blue);
    window_->Key(GDK_g);
    EXPECT_TRUE(window_->GridShown());
    EXPECT_GT(count(grey), greyBefore + 100);
    window_->Key(GDK_a);
    EXPECT_TRUE(window_->AxesShown());
    EXPECT_GT(count(blue), blueBefore + 10);
    window_->Key(GDK_g);
    window_->Key(GDK_a);
    EXPECT_EQ(count(grey), greyBefore);
    EXPECT_EQ(count(blue), blueBefore);
}

TEST_F(WindowFeatures, TheAntiAliasingKeySwitchesTheSamples) {
    Folder folder;
    options_.modelPaths = {FrontCube(folder)};
    options_.colour = options_.gradient = 0;
    ASSERT_NO_FATAL_FAILURE(Open());
    // The red front face on black: without samples every pixel of the
    // frame is black or a lit red, with them the edges blend the two.
    auto blends = [&] {
        auto frame = window_->Grab(0);
        int n = 0;
        for (int y = 0; frame && y < frame->Height(); ++y)
            for (int x = 0; x < frame->Width(); ++x) {
                const host::Colour8 c = frame->Pixel(x, y);
                n += c.r > 8 && c.r < 100 && c.g < 8 && c.b < 8;
            }
        return n;
    };
    EXPECT_FALSE(window_->AntiAliased());
    EXPECT_EQ(blends(), 0);
    EXPECT_EQ(window_->StatusText().find("anti-aliased"), std::string::npos);
    window_->Key(GDK_A);
    EXPECT_TRUE(window_->AntiAliased());
    EXPECT_GT(blends(), 20);
    EXPECT_NE(window_->StatusText().find("anti-aliased"), std::string::npos)
        << window_->StatusText();
    window_->Key(GDK_A);
    EXPECT_EQ(blends(), 0);
}

TEST_F(WindowFeatures, WithoutSamplesTheAntiAliasingKeySaysSo) {
    options_.antiAliasing = q5view::AntiAliasing::kOff;
    ASSERT_NO_FATAL_FAILURE(Open());
    window_->Key(GDK_A);
    EXPECT_FALSE(window_->AntiAliased());
    EXPECT_NE(window_->StatusText().find("anti-aliasing is not offered"), std::string::npos)
        << window_->StatusText();
}

// A glTF square with two cameras: one 5 in front of it (+z, looking down
// -z, a glTF camera's view), one 4 to its right turned a quarter about y
// to look down -x.
std::string TwoCameraSquare(const Folder& folder) {
    return folder.Write(
        "cameras.gltf",
        q5test::SquareGltf({R"({"camera":0,"name":"front","translation":[0,0,5]})",
                            R"({"camera":1,"name":"side","translation":[4,0,0],)"
                            R"("rotation":[0,0.70710678,0,0.70710678]})"},
                           R"({"type":"perspective","perspective":{"yfov":0.6,"znear":0.1}},)"
                           R"({"type":"perspective","perspective":{"yfov":0.8,"znear":0.1}})"));
}

void ExpectNear(POINT3D a, POINT3D b) {
    EXPECT_NEAR(a.x, b.x, 1e-3);
    EXPECT_NEAR(a.y, b.y, 1e-3);
    EXPECT_NEAR(a.z, b.z, 1e-3);
}

TEST_F(WindowFeatures, TheViewStartsFramedAndVStepsThroughTheFilesCameras) {
    Folder folder;
    options_.modelPaths = {TwoCameraSquare(folder)};
    ASSERT_NO_FATAL_FAILURE(Open());
    q5view::ViewCamera& camera = window_->Camera(0);
    // The model's front, from above, whatever cameras the file has.
    EXPECT_EQ(camera.FileCamera(), -1);
    ExpectNear(host::Normalized(camera.GetCamera()->Position()), host::Normalized({0, -1, 0.3f}));
    // The file is y-up: (x, y, z) becomes (x, -z, y) in the host's world.
    window_->Key(GDK_v);
    EXPECT_EQ(camera.FileCamera(), 0);
    ExpectNear(camera.GetCamera()->Position(), {0, -5, 0});
    ExpectNear(camera.Forward(), {0, 1, 0});
    EXPECT_NE(window_->StatusText().find("camera 1 of 2: front"), std::string::npos)
        << window_->StatusText();
    window_->Key(GDK_v);
    EXPECT_EQ(camera.FileCamera(), 1);
    ExpectNear(camera.GetCamera()->Position(), {4, 0, 0});
    ExpectNear(camera.Forward(), {-1, 0, 0});
    EXPECT_NE(window_->StatusText().find("camera 2 of 2: side"), std::string::npos)
        << window_->StatusText();
    // After the last camera the default view: the model's front, from above.
    window_->Key(GDK_v);
    EXPECT_EQ(camera.FileCamera(), -1);
    const POINT3D toEye = host::Normalized(host::Sub(camera.GetCamera()->Position(), {0, 0, 0}));
    ExpectNear(toEye, host::Normalized({0, -1, 0.3f}));
    window_->Key(GDK_v);
    EXPECT_EQ(camera.FileCamera(), 0);
}

TEST_F(WindowFeatures, PageDownWalksTheGivenFilesThenTheFolderInNameOrder) {
    Folder folder;
    const std::string c = folder.Write("c.obj", kTriangle), a = folder.Write("a.obj", kTriangle);
    folder.Write("b.obj", kTriangle);
    folder.Write("bad.obj", "this is no model\n");
    folder.Write("notes.txt", "not a model file\n");
    options_.modelPaths = {c, a};
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(window_->Content().Name(), "c.obj");
    const struct {
        guint key;
        const char* shown; // the model shown after the key
        bool refused;      // bad.obj was tried and cannot be read
    } steps[] = {
        {GDK_Page_Down, "a.obj", false}, // the command line's second file
        {GDK_Page_Down, "b.obj", false}, // then the folder's others, by name
        {GDK_Page_Down, "b.obj", true},  // bad.obj: b.obj stays
        {GDK_Page_Down, "c.obj", false}, // round to the start; notes.txt is no model
        {GDK_Page_Up, "c.obj", true},    {GDK_Page_Up, "b.obj", false},
        {GDK_Page_Up, "a.obj", false},
    };
    for (const auto& step : steps) {
        window_->Key(step.key);
        Settle();
        EXPECT_EQ(window_->Content().Name(), step.shown) << window_->StatusText();
        if (step.refused) {
            EXPECT_NE(window_->StatusText().find("bad.obj: corrupt"), std::string::npos)
                << window_->StatusText();
        }
    }
}

// The --out frame draws the window's guides: with --grid and --axes it is
// the window's frame with g and a pressed.
TEST_F(WindowFeatures, GridAndAxesOptionsDrawTheWindowsGuidesInOutFrames) {
    Folder folder;
    const std::string cube = FrontCube(folder);
    options_.modelPaths = {cube};
    options_.colour = options_.gradient = 0;
    ASSERT_NO_FATAL_FAILURE(Open());
    window_->Key(GDK_g);
    window_->Key(GDK_a);
    auto shown = window_->Grab(0);
    ASSERT_TRUE(shown);
    const std::string out = folder.path + "/guides.png";
    std::string output;
    ASSERT_EQ(q5test::RunQ5View(cube +
                                    " --grid --axes --no-anti-aliasing --size 160x120 "
                                    "--colour 000000 --gradient 000000 --out " +
                                    out,
                                &output),
              0)
        << output;
    std::string error;
    auto written = host::Picture::Load(out, &error, 24);
    ASSERT_TRUE(written) << error;
    EXPECT_EQ(Differences(*shown, *written), 0);
    // And the guides are there: the frame without them differs.
    window_->Key(GDK_g);
    window_->Key(GDK_a);
    auto plain = window_->Grab(0);
    ASSERT_TRUE(plain);
    EXPECT_GT(Differences(*plain, *written), 100);

    // The options start the window with them.
    window_.reset();
    options_.grid = options_.axes = true;
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_TRUE(window_->GridShown());
    EXPECT_TRUE(window_->AxesShown());
}

TEST_F(WindowFeatures, AFolderOpensItsFirstModelAndPageDownStepsOn) {
    Folder folder;
    folder.Write("b.obj", kTriangle);
    folder.Write("a.obj", kTriangle);
    folder.Write("notes.txt", "not a model file\n");
    options_.modelPaths = {folder.path};
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(window_->Content().Name(), "a.obj");
    window_->Key(GDK_Page_Down);
    Settle();
    EXPECT_EQ(window_->Content().Name(), "b.obj");
    window_->Key(GDK_Page_Down);
    Settle();
    EXPECT_EQ(window_->Content().Name(), "a.obj");

    // A folder without models: nothing to show, bad input.
    Folder empty;
    empty.Write("notes.txt", "not a model file\n");
    window_.reset();
    options_.modelPaths = {empty.path};
    window_ =
        std::make_unique<q5view::ViewerWindow>(options_, plugin_.module(), plugin_.services());
    int status = 0;
    EXPECT_FALSE(window_->Open(&status));
    EXPECT_EQ(status, q5view::kExitBadInput);
}

// The model file changed on disk: F5 loads it again, and so does --watch by
// itself, each keeping the view the user turned to.
TEST_F(WindowFeatures, F5AndWatchLoadTheFileAgainKeepingTheView) {
    Folder folder;
    const std::string path = folder.Write("m.obj", kTriangle);
    options_.modelPaths = {path};
    options_.watch = true;
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_EQ(window_->Content().GetMesh()->FaceCount(), 1u);
    window_->Camera(0).Orbit(40, 15);
    const POINT3D eye = window_->Camera(0).GetCamera()->Position();

    // Two triangles now, in the same bounds.
    std::ofstream(path) << kTriangle << "v 1 1 0\nf 2 4 3\n";
    const int before = window_->Reloads();
    window_->Key(GDK_F5);
    EXPECT_EQ(window_->Reloads(), before + 1);
    EXPECT_EQ(window_->Content().GetMesh()->FaceCount(), 2u);
    ExpectNear(window_->Camera(0).GetCamera()->Position(), eye);

    // --watch: written by another program, saved by a rename over the file.
    const std::string fresh =
        folder.Write("m.obj.new", std::string(kTriangle) + "v 1 1 0\nv 2 2 0\nf 2 4 3\nf 4 5 3\n");
    ASSERT_EQ(std::rename(fresh.c_str(), path.c_str()), 0);
    for (int i = 0; i < 100 && window_->Content().GetMesh()->FaceCount() != 3; ++i) {
        g_usleep(20000);
        Settle();
    }
    EXPECT_EQ(window_->Content().GetMesh()->FaceCount(), 3u);
    EXPECT_GT(window_->Reloads(), before + 1);
    ExpectNear(window_->Camera(0).GetCamera()->Position(), eye);
}

TEST_F(WindowFeatures, ADroppedFileIsOpened) {
    Folder folder;
    const std::string spaced = folder.Write("my model.obj", kTriangle);
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(window_->Content().Name(), "demo scene");
    // text/uri-list: comments and lines end in CR LF; the first local file
    // counts, its %20 a space.
    EXPECT_TRUE(window_->OpenDroppedUris("# dropped\r\nfile://" + folder.path +
                                         "/my%20model.obj\r\nfile:///nowhere.obj\r\n"));
    Settle();
    EXPECT_EQ(window_->Content().Name(), "my model.obj");
    EXPECT_EQ(window_->Files().Current(), spaced);
    EXPECT_FALSE(window_->OpenDroppedUris("http://example.com/a.obj\r\n"));
    EXPECT_EQ(window_->StatusText(), "the drop held no local file");
    EXPECT_EQ(window_->Content().Name(), "my model.obj");
}

TEST_F(WindowFeatures, LoadWarningsShowInTheStatusBarAndTheirList) {
    Folder folder;
    folder.Write("n.mtl", "newmtl a\nKd 1 1 1\nmap_Kd first.png\nnewmtl b\nmap_Kd second.png\n");
    options_.modelPaths = {folder.Write("n.obj",
                                        "mtllib n.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\n"
                                        "v 1 1 0\nusemtl a\nf 1 2 3\nusemtl b\nf 2 4 3\n")};
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_EQ(window_->Warnings().size(), 2u);
    EXPECT_NE(window_->StatusText().find("warning: texture first.png: no such file"),
              std::string::npos)
        << window_->StatusText();
    EXPECT_NE(window_->StatusText().find("(and 1 more: W lists them)"), std::string::npos)
        << window_->StatusText();
    window_->Key(GDK_W);
    GtkWidget* dialog = window_->WarningsDialog();
    ASSERT_NE(dialog, nullptr);
    gchar* text = nullptr;
    g_object_get(dialog, "secondary-text", &text, nullptr);
    ASSERT_NE(text, nullptr);
    const std::string list = text;
    g_free(text);
    EXPECT_NE(list.find("texture first.png: no such file"), std::string::npos) << list;
    EXPECT_NE(list.find("texture second.png: no such file"), std::string::npos) << list;
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CLOSE);
    EXPECT_EQ(window_->WarningsDialog(), nullptr);
}

// Whether `shown` has `name` cut in the middle between `before` and
// `after`: a start of it, "…", an end of it.
::testing::AssertionResult CutBetween(const std::string& shown, const std::string& before,
                                      const std::string& name, const std::string& after) {
    const std::size_t from = shown.find(before), cut = shown.find("\u2026");
    const std::size_t to = shown.find(after);
    if (from == std::string::npos || cut == std::string::npos || to == std::string::npos ||
        !(from + before.size() < cut && cut + 3 < to))
        return ::testing::AssertionFailure() << shown;
    const std::string head = shown.substr(from + before.size(), cut - from - before.size());
    const std::string tail = shown.substr(cut + 3, to - cut - 3);
    if (name.rfind(head, 0) != 0 || name.size() < tail.size() ||
        name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
        return ::testing::AssertionFailure() << shown;
    return ::testing::AssertionSuccess();
}

// A status too long for the bar keeps its reasons: the names in it are cut
// in the middle, each keeping its start and its end.
TEST_F(WindowFeatures, TheStatusBarCutsNamesInTheMiddleAndKeepsTheReason) {
    Folder folder;
    const std::string texture = std::string(120, 't') + "_wall.png";
    folder.Write("n.mtl", "newmtl a\nKd 1 1 1\nmap_Kd " + texture + "\nnewmtl b\nmap_Kd b.png\n");
    const std::string model =
        folder.Write("n.obj", "mtllib n.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\n"
                              "v 1 1 0\nusemtl a\nf 1 2 3\nusemtl b\nf 2 4 3\n");
    options_.modelPaths = {model};
    options_.width = 800;
    ASSERT_NO_FATAL_FAILURE(Open());
    Settle();
    window_->PaintAll();
    const std::string full = window_->StatusText(), shown = window_->ShownStatus();
    EXPECT_NE(full.find("warning: texture " + texture + ": no such file"), std::string::npos)
        << full;
    EXPECT_LT(shown.size(), full.size()) << shown;
    EXPECT_EQ(shown.rfind("n.obj  |  ", 0), 0u) << shown;
    EXPECT_TRUE(CutBetween(shown, "warning: texture ", texture,
                           ": no such file (and 1 more: W lists them)"));

    // A file that cannot be read: its path is cut, the reason stays.
    const std::string bad = folder.Write(std::string(150, 'b') + ".obj", "this is no model\n");
    EXPECT_FALSE(window_->OpenFile(bad));
    EXPECT_EQ(window_->StatusText().rfind(bad + ": corrupt", 0), 0u) << window_->StatusText();
    EXPECT_TRUE(CutBetween(window_->ShownStatus(), "", bad, ": corrupt"));
}

TEST_F(WindowFeatures, ALoadReportsProgressAndEscCancelsIt) {
    ASSERT_NO_FATAL_FAILURE(Open());
    GtkWidget* bar = window_->ProgressBar();
    const std::string bunny = "/usr/share/glmark2/models/bunny.obj";
    std::vector<double> shares;
    window_->SetProgressHook([&] {
        if (window_->Loading())
            shares.push_back(gtk_progress_bar_get_fraction(GTK_PROGRESS_BAR(bar)));
    });
    ASSERT_TRUE(window_->OpenFile(bunny));
    EXPECT_EQ(window_->Content().Name(), "bunny.obj");
    ASSERT_GE(shares.size(), 2u);
    EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
    EXPECT_LE(shares.back(), 1.0);
    EXPECT_DOUBLE_EQ(gtk_progress_bar_get_fraction(GTK_PROGRESS_BAR(bar)), 0.0);

    // Esc while the next load runs: the model shown stays.
    window_->SetProgressHook([&] {
        if (window_->Loading())
            window_->Key(GDK_Escape);
    });
    EXPECT_FALSE(window_->OpenFile(bunny));
    EXPECT_EQ(window_->StatusText(), bunny + ": load cancelled");
    EXPECT_EQ(window_->Content().Name(), "bunny.obj");
    EXPECT_FALSE(window_->Loading());
}

TEST_F(WindowFeatures, AFileDroppedDuringALoadOpensAfterIt) {
    Folder folder;
    const std::string dropped = folder.Write("dropped.obj", kTriangle);
    ASSERT_NO_FATAL_FAILURE(Open());
    bool sent = false;
    window_->SetProgressHook([&] {
        if (window_->Loading() && !sent) {
            sent = true;
            window_->OpenDroppedUris("file://" + dropped + "\r\n");
        }
    });
    EXPECT_TRUE(window_->OpenFile("/usr/share/glmark2/models/bunny.obj"));
    EXPECT_TRUE(sent);
    EXPECT_EQ(window_->Content().Name(), "dropped.obj");
}

} // namespace
