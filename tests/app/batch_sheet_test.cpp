// The batch's contact sheet as a browser shows it: headless Chromium reads
// index.html, runs its script and prints the page it made (--dump-dom) and a
// screenshot. Names with markup, quotes and bytes that are no UTF-8 show as
// text and run nothing; the summary, the failures first, every warning, the
// singular, the empty picture, the sort, and the pictures themselves found
// by their bytes.
#include <gtest/gtest.h>

#include <glib.h>
#include <regex>
#include <unistd.h>

#include "app/batch/batch.h"
#include "host/picture.h"
#include "host/platform/paths.h"
#include "tests/app/run_q5view.h"

namespace {

constexpr char kChromium[] = "/usr/bin/chromium";

using q5test::Quoted;

class Sheet : public ::testing::Test {
protected:
    void SetUp() override {
        if (access(kChromium, X_OK) != 0)
            GTEST_SKIP() << "chromium is not installed (scripts/bootstrap.sh installs it)";
        index_.settings = {{"p1", {{"size", "32x32", false}, {"mode", "solid", false}}},
                           {"l1", {{"max triangles", "20000000", true}}}};
        Add(kScript, 12, 1, {}, {255, 0, 0, 255});
        Add(kImage, 5000, 2, {"texture <b>a</b>.png: no such file", "texture b.png: too large"},
            {0, 255, 0, 255});
        Add(kQuotes, 1, 1, {}, {255, 255, 0, 255});
        Add("caf\xe9.obj", 300, 3, {}, {0, 0, 255, 255});
        Add("lines.obj", 0, 1, {}, {16, 32, 64, 255});
        index_.entries.back().blank = true;
        Fail("broken <i>.stl", "corrupt & cut <script>x()</script>", 2);
        Fail("gone.gltf", "file tri.bin: no such file", 2);
        std::string error;
        ASSERT_TRUE(q5view::WriteBatchIndex(dir_.Path("."), index_, &error)) << error;
    }
    void Add(const std::string& source, long triangles, long materials,
             std::vector<std::string> warnings, host::Colour8 colour) {
        q5view::BatchEntry e;
        e.source = source;
        e.picture = source + ".png";
        e.triangles = triangles;
        e.materials = materials;
        e.warnings = std::move(warnings);
        e.seconds = double(triangles) / 1000.0; // time sorts as triangles do
        e.settings = "p1";
        e.limits = "l1";
        // "</script>" makes a folder of its own.
        g_mkdir_with_parents(host::FolderOf(dir_.Path(e.picture)).c_str(), 0755);
        dir_.WritePicture(e.picture, 32, 32, colour);
        index_.entries.push_back(e);
    }
    void Fail(const std::string& source, const std::string& error, int status) {
        q5view::BatchEntry e;
        e.source = source;
        e.error = error;
        e.status = status;
        e.settings = "p1";
        e.limits = "l1";
        index_.entries.push_back(e);
    }
    // Chromium on the page with `what` (--dump-dom, --screenshot=FILE).
    std::string Chromium(const std::string& what, const std::string& fragment = "") {
        std::string command = std::string(kChromium) +
                              " --headless --disable-gpu --no-first-run "
                              "--disable-background-networking --disable-component-update "
                              "--disable-sync --hide-scrollbars --window-size=1200,1000 "
                              "--user-data-dir=" +
                              Quoted(dir_.Path("profile" + std::to_string(++runs_)));
        if (getuid() == 0)
            command += " --no-sandbox"; // its sandbox refuses to run as root
        command += " " + what + " " + Quoted("file://" + dir_.Path("index.html") + fragment) +
                   " 2>/dev/null";
        std::string output;
        EXPECT_EQ(q5test::RunCommand("timeout 60 " + command, &output), 0) << command;
        return output;
    }
    q5test::TempDir dir_;
    q5view::BatchIndex index_;
    int runs_ = 0;
    static constexpr char kScript[] = "<script>document.title='pwned'</script>.obj";
    static constexpr char kImage[] = "<img src=x onerror=\"document.title='pwned'\">.stl";
    static constexpr char kQuotes[] = "a & b \"double\" 'single'.ply";
};

// The figures' names in the order the page shows them.
std::vector<std::string> FigureOrder(const std::string& dom) {
    std::vector<std::string> names;
    const std::regex figure("<figure[^>]* data-name=\"([^\"]*)\"");
    for (auto m = std::sregex_iterator(dom.begin(), dom.end(), figure); m != std::sregex_iterator();
         ++m)
        names.push_back((*m)[1]);
    return names;
}

TEST_F(Sheet, NamesShowAsTextAndTheSummaryFailuresWarningsAndSortAreThere) {
    const std::string dom = Chromium("--dump-dom", "#sort=triangles");
    ASSERT_NE(dom, "");
    // Nothing of the names ran or became an element.
    EXPECT_NE(dom.find("<title>q5view batch</title>"), std::string::npos) << dom;
    EXPECT_EQ(dom.find("pwned</title>"), std::string::npos) << dom;
    EXPECT_EQ(dom.find("<img src=\"x\""), std::string::npos) << dom;
    EXPECT_EQ(dom.find("<i>"), std::string::npos) << dom;
    const std::string shown[] = {
        "&lt;script&gt;document.title='pwned'&lt;/script&gt;.obj",
        "&lt;img src=x onerror=\"document.title='pwned'\"&gt;.stl",
        "a &amp; b \"double\" 'single'.ply",
        "caf\xef\xbf\xbd.obj", // the byte that is no UTF-8, as GLib shows it
        "corrupt &amp; cut &lt;script&gt;x()&lt;/script&gt;",
    };
    for (const std::string& text : shown)
        EXPECT_NE(dom.find(">" + text + "<"), std::string::npos) << text << "\n" << dom;

    // The summary, with a link to the failures listed before the pictures.
    EXPECT_NE(dom.find("7 files: 5 rendered (1 with warnings, 1 empty), <a href=\"#failures\">2 "
                       "failed</a>"),
              std::string::npos)
        << dom;
    EXPECT_NE(dom.find("<dt>size</dt><dd>32x32</dd>"), std::string::npos) << dom;
    EXPECT_NE(dom.find("<p class=\"date\">Made 20"), std::string::npos) << dom;
    const std::size_t failures = dom.find("<section id=\"failures\">");
    ASSERT_NE(failures, std::string::npos);
    EXPECT_LT(failures, dom.find("<section id=\"pictures\">"));
    EXPECT_NE(dom.find("file tri.bin: no such file</span> (status 2)"), failures);
    // Every warning, as text; one material, two materials.
    EXPECT_NE(dom.find("<li>texture &lt;b&gt;a&lt;/b&gt;.png: no such file</li><li>texture b.png: "
                       "too large</li>"),
              std::string::npos)
        << dom;
    EXPECT_NE(dom.find("12 triangles, 1 material, 0.01 s"), std::string::npos) << dom;
    EXPECT_NE(dom.find("1 triangle, 1 material,"), std::string::npos) << dom;
    EXPECT_NE(dom.find("5000 triangles, 2 materials,"), std::string::npos) << dom;
    EXPECT_NE(dom.find("<figure class=\"blank\" data-name=\"lines.obj\""), std::string::npos);
    EXPECT_NE(dom.find("empty: the background alone"), std::string::npos);
    EXPECT_NE(dom.find("loading=\"lazy\""), std::string::npos);
    // The script sorted them, most triangles first, and marks the sort.
    const std::vector<std::string> byTriangles = FigureOrder(dom);
    ASSERT_EQ(byTriangles.size(), 5u) << dom;
    EXPECT_EQ(byTriangles[0], "&lt;img src=x onerror=&quot;document.title='pwned'&quot;&gt;.stl");
    EXPECT_EQ(byTriangles[1], "caf\xef\xbf\xbd.obj");
    EXPECT_EQ(byTriangles[4], "lines.obj");
    EXPECT_NE(dom.find("<a href=\"#sort=triangles\" class=\"on\">"), std::string::npos) << dom;
    EXPECT_EQ(FigureOrder(Chromium("--dump-dom", "#sort=time")), byTriangles);
    const std::vector<std::string> byName = FigureOrder(Chromium("--dump-dom"));
    ASSERT_EQ(byName.size(), 5u);
    EXPECT_TRUE(std::is_sorted(byName.begin(), byName.end())) << byName[0];
}

// The pictures load, the one whose name is no UTF-8 by its bytes.
TEST_F(Sheet, TheScreenshotShowsEveryPicture) {
    const std::string shot = dir_.Path("shot.png");
    Chromium("--screenshot=" + Quoted(shot));
    std::string error;
    host::Ref<host::Picture> picture = host::Picture::Load(shot, &error, 24);
    ASSERT_TRUE(picture) << error;
    const host::Colour8 colours[] = {
        {255, 0, 0, 255}, {0, 255, 0, 255}, {255, 255, 0, 255}, {0, 0, 255, 255}};
    ASSERT_EQ(picture->Width(), 1200);
    for (const host::Colour8& c : colours) {
        int count = 0;
        for (int32_t y = 0; y < picture->Height(); ++y)
            for (int32_t x = 0; x < picture->Width(); ++x) {
                const host::Colour8 p = picture->Pixel(x, y);
                count += p.r == c.r && p.g == c.g && p.b == c.b ? 1 : 0;
            }
        // A 32 x 32 picture shown at its size; the outline of an empty one
        // is not among these colours.
        EXPECT_GE(count, 32 * 32) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    }
}

} // namespace
