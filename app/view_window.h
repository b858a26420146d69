// The interactive window: one or two views of the scene, each a drawing
// area with its own driver (the second sharing the first's textures and
// programs) and camera, a status bar and a progress bar.
//
// Keys and mouse actions are those of the key table (app/key_table.h).
// Loads and paints report progress in the progress bar and Esc cancels
// them; the window keeps handling events while either runs. Model files
// come from the command line, the first one's folder and drops on the
// window (text/uri-list).
#pragma once

#include <functional>
#include <gtk/gtk.h>
#include <memory>
#include <string>
#include <vector>

#include "app/frame_painter.h"
#include "app/key_table.h"
#include "app/model_files.h"
#include "app/model_turn.h"
#include "app/options.h"
#include "app/status_text.h"
#include "app/view_scene.h"
#include "host/context.h"
#include "host/platform/plugin_module.h"
#include "host/services.h"

namespace q5view {

class ViewerWindow {
public:
    // `first`: the first model's import, started before the window (null:
    // started when the window is open).
    ViewerWindow(const Options& options, host::PluginModule& module, host::Services& services,
                 std::unique_ptr<SceneContent> first = nullptr);
    ~ViewerWindow();
    ViewerWindow(const ViewerWindow&) = delete;
    ViewerWindow& operator=(const ViewerWindow&) = delete;

    // Opens the window, attaches the drivers and loads the first model (or
    // the demo scene). False with the exit status in `status` (the message
    // is printed).
    bool Open(int* status);
    // Loads the model file and shows it in place of the current one; false
    // when it cannot be read (the status bar says why, the current model
    // stays). Asked during a paint or a load, it opens the file after it.
    bool OpenFile(const std::string& path);
    // Loads the current model file again and shows it from where each view
    // is (F5, and --watch when the file changes).
    bool Reload();
    // A drop's text/uri-list: opens its first local file.
    bool OpenDroppedUris(const std::string& uriList);
    // Runs until the window is closed or q is pressed.
    void Run();

    int ViewCount() const { return int(views_.size()); }
    GtkWidget* Toplevel() const { return window_; }
    GtkWidget* ProgressBar() const { return progressBar_; }
    GtkWidget* Area(int view) const { return views_[std::size_t(view)]->area; }
    DRIVER3D* Driver(int view) const { return views_[std::size_t(view)]->driver; }
    ViewCamera& Camera(int view) { return *views_[std::size_t(view)]->camera; }
    const SceneContent& Content() const { return *content_; }
    const ModelFiles& Files() const { return files_; }
    const std::string& StatusText() const { return status_; }
    // The status as the bar shows it: names cut in the middle to fit.
    const std::string& ShownStatus() const { return shownStatus_; }
    int FramesPainted() const { return frames_; }
    int Reloads() const { return reloads_; }
    int ModelFramesPainted() const { return modelFrames_; } // counted for --frames
    bool Painting() const { return painting_; }
    bool RubberBandShown() const { return bandDrawn_; }
    PaintMode Mode() const { return mode_; }
    bool BothSides() const { return bothSides_; }
    bool HelpShown() const { return helpShown_; }
    bool AxesShown() const { return axesShown_; }
    bool GridShown() const { return gridShown_; }
    const ModelTurn& Turn() const { return turn_; }
    bool AntiAliased() const { return antiAliased_; }
    bool Loading() const { return loading_; }
    // The animation shown: playing or paused, and its time in seconds
    // (within its length).
    bool Playing() const { return playing_; }
    double AnimationTime() const;
    // The load's warnings: the model's problems and notes, the textures the
    // driver refused.
    const std::vector<std::string>& Warnings() const { return warnings_; }
    GtkWidget* WarningsDialog() const { return warningsDialog_; }

    // Paints every view now; the status of the last one painted (-1: cancelled,
    // and the views after it are left as they were).
    int32_t PaintAll();
    // Paints `view` and reads its frame back.
    host::Ref<host::Picture> Grab(int view);
    // Called in every progress check while a paint or a load runs (tests
    // use it to press keys in the middle of one).
    void SetProgressHook(std::function<void()> hook) { hook_ = std::move(hook); }
    // Handles the key as if it was pressed.
    void Key(guint keyval, guint state = 0);
    // `way` -1 or +1 for an action that goes both ways (WayOf).
    void Do(Action action, int way = +1);

private:
    struct View {
        ViewerWindow* owner = nullptr;
        int index = 0;
        GtkWidget* area = nullptr;
        DRIVER3D* driver = nullptr;
        std::unique_ptr<ViewCamera> camera;
        bool glyphsBuilt = false; // in this view's driver's context
    };

    View* AddView(int index);
    bool AttachDrivers(int* status);
    bool LoadFile(const std::string& path, bool keepView);
    void ShowContent(std::unique_ptr<SceneContent> next, bool keepView);
    // --watch: a monitor on the file shown.
    void WatchFile(const std::string& path);
    static void OnFileChanged(GFileMonitor*, GFile*, GFile*, GFileMonitorEvent event,
                              gpointer self);
    static gboolean OnWatchTimeout(gpointer self);
    bool LoadProgress(float share);
    void OpenPendingFile();
    void StepFile(int step);
    void StepCamera();
    void TurnModel();
    // Animation: play or pause, another of the file's animations, a step.
    void PlayOrPause();
    void ChooseAnimation(int step);
    void StepAnimation(int step);
    // The pose of the time shown, told to every driver, before a frame.
    void PoseForFrame();
    // "  |  walk  1.25 / 3.00 s  (1 of 2, playing)", empty for a still file.
    StatusLine AnimationStatus() const;
    static gboolean OnAnimationTick(gpointer self);
    void ShowWarnings();
    // "  |  warning: FIRST (and N more: W lists them)", empty without.
    StatusLine WarningStatus() const;
    // Whether the key table's switch is on, for the help's [on] and [off].
    bool SwitchOn(Action action) const;
    FrameRequest MakeRequest(View& view, host::Picture* readBack);
    int32_t PaintView(View& view, host::Picture* readBack);
    void AfterPaint();
    // --frames: the next frame turned, or the end once they are painted.
    void CountModelFrame();
    void RequestPaint();
    bool ProgressCheck();
    void SetStatus(const std::string& text);
    void SetStatus(const StatusLine& line);
    void ShowStatus();
    static void OnStatusAllocate(GtkWidget*, GtkAllocation*, gpointer self);
    void SaveFrame();
    void SetMode(PaintMode mode);
    void SwitchAntiAliasing();
    void DrawBand(View& view);
    void Quit();

    static gboolean OnIdlePaint(gpointer self);
    static gboolean OnExpose(GtkWidget*, GdkEventExpose*, gpointer view);
    static gboolean OnConfigure(GtkWidget*, GdkEventConfigure*, gpointer view);
    static gboolean OnButtonPress(GtkWidget*, GdkEventButton*, gpointer view);
    static gboolean OnButtonRelease(GtkWidget*, GdkEventButton*, gpointer view);
    static gboolean OnMotion(GtkWidget*, GdkEventMotion*, gpointer view);
    static gboolean OnScroll(GtkWidget*, GdkEventScroll*, gpointer view);
    static gboolean OnKey(GtkWidget*, GdkEventKey*, gpointer self);
    static gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer self);
    static void OnDrop(GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData*, guint, guint,
                       gpointer self);

    Options options_;
    host::PluginModule& module_;
    host::Services& services_;
    std::unique_ptr<SceneContent> content_;
    std::unique_ptr<SceneContent> started_; // the first model's import, until taken
    ModelFiles files_;
    host::Ref<host::Mesh> axes_, grid_;
    ModelTurn turn_; // the u key's, until another model is shown
    std::vector<std::string> warnings_;
    GtkWidget* warningsDialog_ = nullptr;
    host::Ref<host::Context> progress_;
    std::vector<std::unique_ptr<View>> views_;
    GtkWidget* window_ = nullptr;
    GtkWidget* statusBar_ = nullptr;
    GtkWidget* progressBar_ = nullptr;
    std::string status_;
    StatusLine statusLine_;
    std::string shownStatus_;
    int statusWidth_ = 0;
    std::function<void()> hook_;

    PaintMode mode_;
    bool textures_;
    bool background_ = true;
    bool bothSides_ = false;
    bool helpShown_ = false;
    bool axesShown_ = false;
    bool gridShown_ = false;
    bool antiAliased_ = false;
    bool loading_ = false;
    bool loadCancelled_ = false;
    std::string pendingFile_; // dropped or stepped to during a paint or load
    bool filePending_ = false;
    bool pendingKeepsView_ = false;
    GFileMonitor* monitor_ = nullptr;
    std::string watched_;
    guint watchSource_ = 0; // the reload a change queued
    int reloads_ = 0;
    bool painting_ = false;
    bool paintPending_ = false;
    guint idleSource_ = 0; // the queued paint, removed with the window
    // Playing: the time shown is playFrom_ plus the speed times the time
    // since playStart_; paused, it is playFrom_. Frames are asked for on a
    // timeout while it plays; a frame that takes longer is the pace.
    bool playing_ = false;
    double playFrom_ = 0;
    double playStart_ = 0;
    guint tickSource_ = 0;
    bool quit_ = false;
    bool savePending_ = false; // s pressed during a paint
    bool running_ = false;
    int frames_ = 0;
    bool modelShown_ = false; // a model's content, not the blank start
    bool freshModel_ = false; // shown and not painted yet
    int modelFrames_ = 0;     // frames of it painted, for --frames
    int saved_ = 0;

    // Mouse drag state.
    enum class Drag { kNone, kOrbit, kPan, kBand } drag_ = Drag::kNone;
    View* dragView_ = nullptr;
    double lastX_ = 0, lastY_ = 0;
    int bandX0_ = 0, bandY0_ = 0, bandX1_ = 0, bandY1_ = 0;
    bool bandDrawn_ = false;
};

// The window from the options: returns the exit status. `first`: the first
// model's import, started already (StartWindowLoad), or null.
int RunWindow(const Options& options, host::PluginModule& module, host::Services& services,
              std::unique_ptr<SceneContent> first = nullptr);

} // namespace q5view
