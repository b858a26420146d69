#include "app/viewer.h"

#include <GL/gl.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "app/frame_painter.h"
#include "app/render_report.h"
#include "app/scene_guides.h"
#include "app/output_path.h"
#include "app/view_scene.h"
#include "host/picture.h"
#include "host/platform/work_beside.h"
#include "plugin/q5_constants.h"
#include "plugin/q5_driver.h"
#include "plugin/records/mesh.h"

namespace q5view {
namespace {

// The exported selection helper, as its C++ name is mangled.
const char kChooseDriverSymbol[] = "_Z12ChooseDriverPP8DRIVER3DPKc";

std::string Narrow(const wchar_t* text) { return host::ToUtf8(text != nullptr ? text : L""); }

// A window that holds a drawing area of the view's size, mapped but placed
// off the screen: the frame is read back from the driver, never shown.
struct HiddenWindow {
    GtkWidget* window = nullptr;
    GtkWidget* area = nullptr;

    // A popup is not placed by the window manager, so the negative position holds. For 640x480 the
    // corner goes to (-704, -544), which leaves the right and bottom edges 64 pixels outside the
    // screen's origin.
    HiddenWindow(int width, int height) {
        window = gtk_window_new(GTK_WINDOW_POPUP);
        gtk_window_move(GTK_WINDOW(window), -width - 64, -height - 64);
        area = gtk_drawing_area_new();
        gtk_widget_set_size_request(area, width, height);
        gtk_container_add(GTK_CONTAINER(window), area);
        gtk_widget_show_all(window);
        // AttachDriver needs a realised widget, one with a native window; this does nothing if
        // showing the window has already realised it.
        gtk_widget_realize(area);
        PumpEvents();
    }
    // No events are processed after the window goes: GDK would take the
    // driver's embedded window, whose toplevel is gone, for one.
    ~HiddenWindow() { gtk_widget_destroy(window); }
    // A copy would destroy the same GtkWidget a second time.
    HiddenWindow(const HiddenWindow&) = delete;
    HiddenWindow& operator=(const HiddenWindow&) = delete;
};

// The caption of the demo scene, such as "q5view: viewport_OPENGL on" and the renderer's name.
// RenderFrame asks for it once the driver is attached.
std::wstring DefaultText(DRIVER3D* driver) {
    wchar_t renderer[512];
    driver->GetInfo(renderer, 1);
    return std::wstring(L"q5view: ") + host::FromUtf8(driver->GetInterfaceName()) + L" on " +
           renderer;
}

// glGetString returns null on an error or without a current context, and a null must not reach
// printf's %s.
const char* GLText(GLenum name) {
    const GLubyte* text = glGetString(name);
    return text != nullptr ? reinterpret_cast<const char*>(text) : "(none)";
}

// A name the GL doesn't know leaves the variable untouched, so such a limit prints as 0.
void PrintLimit(const char* label, GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    std::printf("  %-28s %d\n", label, value);
}

const char* Offered(int32_t answer) { return answer == Q5_NOT_OFFERED ? "not offered" : "offered"; }

} // namespace

// Handles the events already queued and returns without waiting for new ones. The flush comes
// first so that requests still buffered reach the display before the queue is looked at.
void PumpEvents() {
    gdk_flush();
    while (gtk_events_pending())
        gtk_main_iteration_do(FALSE);
}

void ReportLoad(const SceneContent& content, const std::string& modelPath, const Options& options) {
    if (options.verbosity == Verbosity::kVerbose)
        for (const std::string& note : content.Notes())
            std::printf("note           %s\n", note.c_str());
    // Warnings are no errors for --quiet, unless --strict makes them so.
    if (options.verbosity == Verbosity::kQuiet && !options.strict)
        return;
    const char* model = modelPath.c_str();
    const std::vector<std::string>& problems = content.Problems();
    for (std::size_t i = 0; i < problems.size() && i < kProblemLines; ++i)
        std::fprintf(stderr, "q5view: %s: %s\n", model, problems[i].c_str());
    if (problems.size() > kProblemLines)
        std::fprintf(stderr, "q5view: %s: and %zu more warnings\n", model,
                     problems.size() - kProblemLines);
}

int WarningStatus(const Options& options, bool warned) {
    return warned && options.strict ? kExitBadInput : kExitDone;
}

void PrintIdentity(host::PluginModule& module, host::Services& services, DRIVER3D* driver) {
    wchar_t text[512] = {0};
    std::printf("interface      %ld\n",
                long(module.Call(Q5_ENTRY_INTERFACE_VERSION, nullptr, nullptr)));
    module.Call(Q5_ENTRY_VERSION_TEXT, text, nullptr);
    std::printf("version        %s\n", Narrow(text).c_str());
    module.Call(Q5_ENTRY_DESCRIPTION_TEXT, text, nullptr);
    std::printf("description    %s\n", Narrow(text).c_str());
    for (const auto& r : services.Registrations())
        std::printf("registered     %s (kind %d, \"%s\")\n", r.name.c_str(), r.kind,
                    host::ToUtf8(r.displayName).c_str());
    std::printf("driver         %s, interface version %d\n", driver->GetInterfaceName(),
                driver->GetInterfaceVersion());
    std::printf("capabilities  ");
    for (int code = 0; code <= 25; ++code)
        std::printf(" %d:%d", code, driver->GetCaps(code));
    std::printf("\n");
}

// The driver's own texts are read before the begin phase, the direct GL queries run inside it, and
// the paint operations are probed after the end phase. Needs an attached driver.
void PrintCapabilityReport(DRIVER3D* driver) {
    wchar_t text[512];
    driver->GetInfo(text, 2);
    std::printf("GL vendor      %s\n", Narrow(text).c_str());
    driver->GetInfo(text, 1);
    std::printf("GL renderer    %s\n", Narrow(text).c_str());
    driver->GetInfo(text, 10);
    std::printf("GL             %s\n", Narrow(text).c_str());

    // The driver's context is current between the begin and end phases.
    driver->RenderPhase(RPHASE_BEGIN);
    std::printf("OpenGL version string: %s\n", GLText(GL_VERSION));
    std::printf("OpenGL limits:\n");
    PrintLimit("GL_MAX_TEXTURE_SIZE", GL_MAX_TEXTURE_SIZE);
    PrintLimit("GL_MAX_TEXTURE_UNITS", 0x84E2);
    PrintLimit("GL_MAX_TEXTURE_IMAGE_UNITS", 0x8872);
    PrintLimit("GL_MAX_CUBE_MAP_TEXTURE_SIZE", 0x851C);
    PrintLimit("GL_MAX_LIGHTS", GL_MAX_LIGHTS);
    PrintLimit("GL_MAX_CLIP_PLANES", GL_MAX_CLIP_PLANES);
    GLint bits[4] = {0, 0, 0, 0}, depth = 0;
    glGetIntegerv(GL_RED_BITS, &bits[0]);
    glGetIntegerv(GL_GREEN_BITS, &bits[1]);
    glGetIntegerv(GL_BLUE_BITS, &bits[2]);
    glGetIntegerv(GL_ALPHA_BITS, &bits[3]);
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    std::printf("  %-28s r%d g%d b%d a%d, depth %d\n", "frame buffer", bits[0], bits[1], bits[2],
                bits[3], depth);
    std::printf("OpenGL extensions:\n");
    std::string extensions = GLText(GL_EXTENSIONS);
    std::size_t start = 0;
    // Splits the list at spaces and skips empty pieces: "a  b" gives "a", then an empty piece at
    // index 2, then "b". A trailing space ends the loop without an empty line.
    while (start < extensions.size()) {
        std::size_t end = extensions.find(' ', start);
        if (end == std::string::npos)
            end = extensions.size();
        if (end > start)
            std::printf("    %s\n", extensions.substr(start, end - start).c_str());
        start = end + 1;
    }
    driver->RenderPhase(RPHASE_END);

    // An operation the driver has answers "not done" for no object, one it
    // has not "not offered".
    std::printf("paint modes:\n");
    std::printf("  solid  (PaintSolid)     %s\n", Offered(driver->PaintSolid(nullptr, nullptr)));
    std::printf("  wire   (PaintWired)     %s\n", Offered(driver->PaintWired(nullptr, 0, 0)));
    std::printf("  points (PaintVertexes)  %s\n", Offered(driver->PaintVertexes(nullptr, 0)));
    std::printf("  lines  (PaintLines)     %s\n", Offered(driver->PaintLines(nullptr)));
}

DRIVER3D* ChooseOpenGLDriver(host::PluginModule& module, host::Services& services) {
    using Choose = bool (*)(DRIVER3D**, const char*);
    auto choose = reinterpret_cast<Choose>(module.Symbol(kChooseDriverSymbol));
    DRIVER3D* driver = nullptr;
    if (choose == nullptr)
        driver = services.CreateDriver(Q5_DRIVER_NAME);
    else if (!choose(&driver, Q5_DRIVER_NAME))
        driver = nullptr;
    if (driver == nullptr || std::strcmp(driver->GetInterfaceName(), Q5_DRIVER_NAME) != 0) {
        std::fprintf(stderr, "q5view: the OpenGL driver could not be chosen\n");
        if (driver != nullptr)
            driver->Release();
        return nullptr;
    }
    return driver;
}

bool StillsAntiAliased(const Options& options) {
    return options.antiAliasing != AntiAliasing::kOff;
}

bool AttachDriver(DRIVER3D* driver, GtkWidget* widget, q5_VIEWPORT* viewport, DRIVER3D* share,
                  bool meshCache, int samples) {
    // The visual is chosen as the context is made: before Attach. A driver
    // without the parameter answers 0 and draws without samples.
    if (samples > 1)
        driver->SetParam(Q5_PARAM_MULTISAMPLE_VISUAL, uint32_t(samples), Q5_VALUE_UNSIGNED);
    if (driver->Attach(widget, viewport, share, 0) == 1) {
        // The model never changes once loaded: the driver need not hash its
        // meshes on every paint.
        driver->SetParam(Q5_PARAM_MESH_CACHE, meshCache ? Q5_MESH_CACHE_STATIC : Q5_MESH_CACHE_OFF,
                         Q5_VALUE_UNSIGNED);
        return true;
    }
    std::fprintf(stderr, "q5view: no OpenGL context could be made for the window "
                         "(set ZELODEBUG=1 to see why)\n");
    return false;
}

int PrintInfo(host::PluginModule& module, host::Services& services) {
    DRIVER3D* driver = ChooseOpenGLDriver(module, services);
    if (driver == nullptr)
        return kExitNoDriver;
    Options options;
    options.empty = true;
    SceneContent content;
    std::string error;
    content.Load(options, "", &error);
    ViewCamera camera(content, options, 16, 16);
    int status = kExitDone;
    {
        // The capabilities are the context's: asked before it exists, the
        // driver would find no multi-texturing and call itself unable to run.
        HiddenWindow view(16, 16);
        if (AttachDriver(driver, view.area, camera.Viewport(), nullptr, false)) {
            PrintIdentity(module, services, driver);
            PrintCapabilityReport(driver);
        } else {
            status = kExitNoDriver;
        }
        // The driver goes before the window its destruction still uses.
        driver->Release();
    }
    return status;
}

namespace {

// One line on stderr that the load keeps up to date, when stderr is a
// terminal; wiped when the load is done.
class TerminalProgress {
public:
    TerminalProgress(const std::string& name, Verbosity verbosity)
        : name_(name), shown_(verbosity != Verbosity::kQuiet && isatty(STDERR_FILENO) != 0) {}
    ~TerminalProgress() {
        if (drawn_)
            std::fprintf(stderr, "\r\033[K");
    }
    TerminalProgress(const TerminalProgress&) = delete;
    TerminalProgress& operator=(const TerminalProgress&) = delete;

    host::ImportProgress Callback() {
        if (!shown_)
            return nullptr;
        return [this](float share) {
            const int percent = int(share * 100.0f);
            if (percent != percent_) {
                percent_ = percent;
                drawn_ = true;
                std::fprintf(stderr, "\rloading %s %3d%%", name_.c_str(), percent);
                std::fflush(stderr);
            }
            return true;
        };
    }

private:
    std::string name_;
    bool shown_;
    bool drawn_ = false;
    int percent_ = -1;
};

// --report: what the render made of the model, its warnings those of the
// load and the textures the driver refused.
bool WriteReport(const std::string& path, const SceneContent& content, long triangles,
                 const std::vector<std::string>& refused, std::string* error) {
    RenderReport report;
    report.triangles = triangles;
    report.materials = long(content.Model().materials.size());
    report.warnings = content.Problems();
    report.warnings.insert(report.warnings.end(), refused.begin(), refused.end());
    return WriteRenderReport(path, report, error);
}

// The arrays a frame painted once needs beside the solid paint's: the edges
// and wire colours for a wired paint, the lines for a lines paint.
host::MeshPaints PaintsOf(const Options& options) {
    host::MeshPaints paints;
    paints.wire = options.mode == PaintMode::kWire || options.mode == PaintMode::kHidden;
    paints.lines = options.mode == PaintMode::kLines;
    return paints;
}

// When the frames of --out show the animation: --animation-time, then for
// --animation-frames N more times evenly over one length of it. One time
// for a still file.
std::vector<double> FrameTimes(const Options& options, const SceneContent& content) {
    std::vector<double> times{options.animationTime};
    const double length = content.AnimationLength(content.Animation());
    if (options.animationFrames <= 1 || !(length > 0))
        return times;
    for (int k = 1; k < options.animationFrames; ++k)
        times.push_back(options.animationTime + length * k / options.animationFrames);
    return times;
}

// One model's frames painted and written, each to its name from
// `outputPath` (FramePath); the exit status.
int WriteFrames(const Options& options, SceneContent& content, ViewCamera& camera, DRIVER3D* driver,
                const std::string& outputPath, const std::vector<std::string>& refusedTextures) {
    auto frame = host::Picture::Create(options.width, options.height, 24);
    FrameRequest request;
    request.mode = options.mode;
    request.textures = options.textures;
    request.bothSides = ShowsBothSides(options.sides, content);
    request.antiAliased = StillsAntiAliased(options);
    request.colour = options.colour;
    request.gradient = options.gradient;
    request.readBack = frame.get();
    request.text = !options.text.empty() ? host::FromUtf8(options.text)
                   : options.empty       ? DefaultText(driver)
                                         : std::wstring();
    // The guides as the window draws them.
    const host::Ref<host::Mesh> axes = options.axes ? MakeAxes(content.Model()) : nullptr;
    const host::Ref<host::Mesh> grid = options.grid ? MakeGrid(content.Model()) : nullptr;
    for (host::Mesh* guide : {axes.get(), grid.get()})
        if (guide != nullptr)
            request.guides.push_back(guide);
    const long triangles = long(content.FaceCount());
    const std::vector<double> times = FrameTimes(options, content);
    host::WorkBeside release;
    int status = kExitDone;
    for (std::size_t k = 0; k < times.size() && status == kExitDone; ++k) {
        NotifyChanged(driver, content.Pose(times[k]));
        const FrameResult result = PaintFrame(driver, content, camera, request);
        // The mesh is painted no more after the last frame: its memory goes
        // back on a second core while the frame is written (0.03 s at 4M
        // triangles).
        if (k + 1 == times.size())
            release.Start([painted = content.TakeMesh()]() mutable { painted.Reset(); });
        const std::string path = FramePath(outputPath, int(k), int(times.size()));
        std::string error;
        if (result.status == Q5_NOT_OFFERED || result.status == Q5_NOT_DONE) {
            std::fprintf(stderr, "q5view: %s\n", FailureText(result, options.mode).c_str());
            status = kExitNoDriver;
        } else if (!frame->Save(path, &error)) {
            std::fprintf(stderr, "q5view: %s: %s\n", path.c_str(), error.c_str());
            status = kExitBadInput; // the name the user gave
        } else if (options.verbosity != Verbosity::kQuiet) {
            std::printf("frame          %s (%dx%d, %s, %.1f ms)\n", path.c_str(), options.width,
                        options.height, ModeName(options.mode), result.milliseconds);
        }
    }
    release.Join();
    std::string error;
    if (status == kExitDone && !options.reportPath.empty() &&
        !WriteReport(options.reportPath, content, triangles, refusedTextures, &error)) {
        std::fprintf(stderr, "q5view: %s: %s\n", options.reportPath.c_str(), error.c_str());
        status = kExitBadInput;
    }
    return status;
}

// One model's frame written to `outputPath`; the exit status. `started`:
// the model's load begun already (StartFrameLoad), else it begins here.
int RenderModelFrame(const Options& options, const std::string& modelPath,
                     const std::string& outputPath, host::PluginModule& module,
                     host::Services& services, std::unique_ptr<SceneContent> started) {
    if (started == nullptr) {
        // The file is read in the import child while the window and the GL
        // context are made (0.1 s at start-up).
        started = std::make_unique<SceneContent>();
        started->StartLoad(options, modelPath, PaintsOf(options));
    }
    SceneContent& content = *started;
    std::string error;
    const auto finishLoad = [&]() {
        TerminalProgress progress(modelPath, options.verbosity);
        if (!content.FinishLoad(options, &error, progress.Callback())) {
            std::fprintf(stderr, "q5view: %s\n", error.c_str());
            return false;
        }
        ReportLoad(content, modelPath, options);
        return true;
    };
    const bool verbose = options.verbosity == Verbosity::kVerbose;

    DRIVER3D* driver = ChooseOpenGLDriver(module, services);
    if (driver == nullptr)
        return finishLoad() ? kExitNoDriver : kExitBadInput;
    ViewCamera camera(content, options, options.width, options.height);

    int status = kExitDone;
    {
        HiddenWindow view(options.width, options.height);
        // One paint per driver: buffers built for a single draw only cost
        // (at 4M triangles 0.35 s and 110 MB more than sending the faces).
        if (!AttachDriver(driver, view.area, camera.Viewport(), nullptr, false,
                          StillsAntiAliased(options) ? kAntiAliasingSamples : 0)) {
            driver->Release();
            return finishLoad() ? kExitNoDriver : kExitBadInput;
        }
        if (!finishLoad()) {
            driver->Release();
            return kExitBadInput;
        }
        camera.Show(content);
        status = WarningStatus(options, !content.Problems().empty());
        if (verbose)
            PrintIdentity(module, services, driver);
        const std::vector<std::string> refusedTextures = content.LoadTextures(driver);
        for (const std::string& refused : refusedTextures) {
            if (options.verbosity != Verbosity::kQuiet || options.strict)
                std::fprintf(stderr, "q5view: %s: %s\n", modelPath.c_str(), refused.c_str());
            status = WarningStatus(options, true);
        }
        host::Mesh* mesh = content.GetMesh();
        if (verbose && mesh != nullptr)
            std::printf("model          %s, %u triangles, %u lines, %zu materials\n",
                        content.Name().c_str(), mesh->FaceCount(), mesh->LineCount(),
                        content.Model().materials.size());

        status = std::max(
            status, WriteFrames(options, content, camera, driver, outputPath, refusedTextures));
        // Textures and material caches go with the scene, before the driver.
        content.UnloadTextures(driver);
        driver->Notify(DNOTIFY_SCENE_DONE, 0);
        driver->Release();
    }
    return status;
}

} // namespace

std::unique_ptr<SceneContent> StartFrameLoad(const Options& options) {
    if (options.modelPaths.empty())
        return nullptr;
    auto content = std::make_unique<SceneContent>();
    content->StartLoad(options, options.modelPaths.front(), PaintsOf(options));
    return content;
}

std::unique_ptr<SceneContent> StartWindowLoad(const Options& options) {
    // A folder's first model is found when the window lists it.
    if (options.modelPaths.empty() || options.empty ||
        g_file_test(options.modelPaths.front().c_str(), G_FILE_TEST_IS_DIR))
        return nullptr;
    auto content = std::make_unique<SceneContent>();
    content->StartLoad(options, options.modelPaths.front());
    return content;
}

int RenderFrames(const Options& options, host::PluginModule& module, host::Services& services,
                 std::unique_ptr<SceneContent> first) {
    std::vector<std::string> models = options.modelPaths;
    if (models.empty())
        models.push_back(""); // the demo scene
    if (options.animationFrames > 1 && !HasFrameNumber(options.outputPath)) {
        std::fprintf(stderr, "q5view: --animation-frames writes several frames: --out needs "
                             "%%f in its pattern (--out 'frames/%%n-%%f.png')\n");
        return kExitBadInput;
    }
    // "--out shots/" names a folder: made when missing.
    if (!options.outputPath.empty() && options.outputPath.back() == '/')
        g_mkdir_with_parents(options.outputPath.c_str(), 0777);
    std::string error;
    const std::vector<std::string> outs =
        OutputPathsFor(options.outputPath, options.modelPaths, &error);
    if (outs.empty()) {
        std::fprintf(stderr, "q5view: %s\n", error.c_str());
        return kExitBadInput;
    }
    int status = kExitDone;
    for (std::size_t i = 0; i < models.size(); ++i) {
        const int one =
            RenderModelFrame(options, models[i], outs[i], module, services, std::move(first));
        status = std::max(status, one);
        // A driver that failed once fails for the next model too.
        if (one == kExitNoDriver)
            break;
    }
    return status;
}

} // namespace q5view
