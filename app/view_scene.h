// What q5view shows: the scene content (a model file or the demo scene, its
// materials and pictures, lights, the reflection environment) and, per view,
// a camera that orbits, pans and zooms about the model.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/options.h"
#include "host/camera.h"
#include "host/import/model_import.h"
#include "host/import/model_pose.h"
#include "host/picture.h"
#include "host/scene.h"
#include "host/viewport.h"
#include "plugin/q5_driver.h"

namespace q5view {

class SceneContent {
public:
    // Reads the model at `path` (empty: the demo scene, or nothing with
    // --empty), the environment and the background picture. False with a
    // one-line message naming the file on bad input, or when `progress`
    // answered false. Texture problems do not fail the load: they are in
    // Problems(), and the model shows without those maps.
    // The mesh serves the solid paint and `paints` (a frame painted once
    // needs only its own mode's arrays).
    bool Load(const Options& options, const std::string& path, std::string* error,
              host::ImportProgress progress = nullptr, host::MeshPaints paints = {});
    // Load in two steps: the model file's import starts in its child, and
    // the caller may load the plug-in, open its window and attach the driver
    // before it finishes the load, which `progress` then hears of.
    void StartLoad(const Options& options, const std::string& path, host::MeshPaints paints = {});
    bool FinishLoad(const Options& options, std::string* error,
                    host::ImportProgress progress = nullptr);

    host::Scene* GetScene() const { return scene_.get(); }
    host::Mesh* GetMesh() const { return model_.mesh.get(); }
    // The objects painted: the mesh, and for a file whose animations move
    // only some of its meshes, the moving ones after it.
    std::vector<host::Mesh*> Objects() const { return host::ModelObjects(model_); }
    uint32_t FaceCount() const;

    // The file's animations (none for a still file): how many, their names
    // and lengths, and the one shown (--animation-index; past the last: the
    // rest pose, with a warning).
    uint32_t Animations() const {
        return model_.animation != nullptr ? model_.animation->Animations() : 0;
    }
    std::string AnimationName(uint32_t animation) const;
    double AnimationLength(uint32_t animation) const;
    uint32_t Animation() const { return animation_; }
    void SetAnimation(uint32_t animation) { animation_ = animation; }
    // The objects posed as the animation shown has them `seconds` in
    // (looped); the objects that changed, which every driver painting them
    // must be told of (NotifyChanged).
    std::vector<host::Mesh*> Pose(double seconds);
    // The mesh handed over, for a caller done painting it; the content has
    // none after.
    host::Ref<host::Mesh> TakeMesh() {
        runs_.clear();
        model_.animation.reset();
        model_.movingMesh.Reset();
        return std::move(model_.mesh);
    }
    const host::ImportedModel& Model() const { return model_; }
    host::Picture* Background() const { return background_.get(); }
    const std::string& Name() const { return name_; }
    const std::string& Path() const { return path_; }
    // Both sides of the faces unless told otherwise when the import found
    // the model open or its winding unreliable (ImportedModel::twoSided).
    // The demo scene is closed and wound outwards.
    bool BothSidesByDefault() const { return model_.twoSided; }
    const std::vector<std::string>& Problems() const { return model_.problems; }
    const std::vector<std::string>& Notes() const { return model_.notes; }

    // The driver keeps a texture for every map picture: loaded once per
    // picture and kind after the driver is attached, unloaded before it goes.
    // Load answers the pictures the driver refused, one line each.
    std::vector<std::string> LoadTextures(DRIVER3D* driver);
    void UnloadTextures(DRIVER3D* driver);

    // Runs of faces of one material, in face order; the transparent ones
    // (opacity below 1, an opacity map, or a diffuse picture whose alpha is
    // transparency) are painted after the opaque ones, with blending.
    struct FaceRun {
        host::Mesh* mesh;
        uint32_t first, count;
        bool transparent;
    };
    const std::vector<FaceRun>& Runs() const { return runs_; }

    // The head and fill lights follow the camera of the view being painted;
    // no-op without them (--no-head-light).
    void AimDefaultLights(POINT3D forward, POINT3D right, POINT3D up);

private:
    bool LoadEnvironment(const std::string& path, std::string* error);
    void AddLights(const Options& options);
    void AddCameraLights(const Options& options);
    void FindRuns();
    void ShowStartPose(const Options& options);

    struct LoadedMap {
        host::Picture* picture;
        int kind;
    };
    std::vector<LoadedMap> loaded_;
    std::vector<FaceRun> runs_;
    host::Ref<host::Scene> scene_;
    std::unique_ptr<host::PendingImport> pending_;
    host::ImportedModel model_;
    uint32_t animation_ = 0;
    host::Ref<host::Picture> background_;
    host::Ref<host::Picture> environment_;
    std::string name_;
    std::string path_;
    LIGHT3D* headLight_ = nullptr;
    LIGHT3D* fillLight_ = nullptr;
};

// Tells the driver that the posed objects' vertices moved, nothing else
// (SetParam(1105)): it rewrites their positions and normals in its buffers.
// A driver that does not take that is told they changed (the static-mesh
// contract's SetParam(1101)): it hashes them again on their next paint.
void NotifyChanged(DRIVER3D* driver, const std::vector<host::Mesh*>& changed);

// Whether the faces show both sides for these options and content.
bool ShowsBothSides(Sides sides, const SceneContent& content);

// The start view: the model's bounding sphere filling the view, seen from
// the options' direction (by default the model's front), or the file's
// camera --camera-index names. A file camera keeps its field of view as
// its format defines it, across the width, the height or both (then the
// whole of its field shows, the window's longer side adding to it), at any
// window shape.
class ViewCamera {
public:
    ViewCamera(SceneContent& content, const Options& options, int width, int height);

    // Shows `content` (its scene, through this camera's record that the
    // driver keeps) from the start view.
    void Show(SceneContent& content);
    // The same from where the camera is (a model loaded again).
    void Keep(SceneContent& content);
    // The next of the file's cameras, after the last one the start view;
    // the camera's index, -1 for the start view.
    int NextFileCamera();
    int FileCamera() const { return fileCamera_; }

    q5_VIEWPORT* Viewport() { return viewport_->Record(); }
    host::Camera* GetCamera() { return camera_.get(); }
    int Width() const { return width_; }
    int Height() const { return height_; }

    void SetSize(int width, int height);
    // Back to the start view.
    void Frame();
    POINT3D Forward() const;
    POINT3D Up() const;
    // Mouse moves in pixels.
    void Orbit(double dx, double dy);
    void Pan(double dx, double dy);
    // factor > 1 comes closer.
    void Zoom(double factor);
    // The window rectangle (pixels, y down) fills the view.
    void ZoomToRect(int x0, int y0, int x1, int y1);
    // Sets the head lights for this camera.
    void AimLights(SceneContent& content) const;
    // The camera record from the state.
    void Update();

private:
    double WorldPerPixel() const;
    void FrameModel();
    void LookThrough(const host::ImportedCamera& camera);
    // The file camera's half horizontal angle and orthographic half width
    // for the window's shape.
    void FitFileField();

    const host::ImportedModel* model_;
    host::Ref<host::Camera> camera_;
    std::unique_ptr<host::Viewport> viewport_;
    bool orthographic_;
    double startAzimuth_, startElevation_;
    int startCamera_;     // --camera-index, -1 none
    int fileCamera_ = -1; // the file camera shown, -1 none
    double halfFieldOfView_;
    double azimuth_ = 0, elevation_ = 0; // radians, of the direction towards the eye
    double distance_ = 1;                // eye to target
    double halfWidth_ = 1;               // orthographic half width at zoom 1
    double zoom_ = 1;
    POINT3D target_{0, 0, 0};
    int width_, height_;
};

} // namespace q5view
