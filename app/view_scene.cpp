/*
 * Loads what the viewer shows into a scene and steers the camera that looks at it. SceneContent
 * imports a model in two halves, StartLoad and FinishLoad; the second also hangs up the
 * environment, adds the lights and cuts the faces into runs by material. The driver gets the
 * textures in a separate step. ViewCamera holds an orbit (angles, target, distance, zoom), and its
 * moves end in Update, which derives the eye and the depth range from it. It keeps a pointer to
 * the content's model, so that content must live until Show or Keep names another.
 */
#include "app/view_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unistd.h>

#include "app/demo_scene.h"
#include "host/light.h"
#include "host/services.h"
#include "host/import/texture_lookup.h"
#include "host/platform/file_kind.h"
#include "host/platform/paths.h"
#include "host/vec_math.h"

namespace q5view {
namespace {

constexpr double kHalfFieldOfView = 0.5; // horizontal, radians
constexpr double kPi = 3.14159265358979323846;
constexpr double kMaxElevation = 1.5;      // just short of straight up or down
constexpr float kEnvironmentAmount = 0.4f; // --env on a material without a reflection map
constexpr float kSpotOuter = 40.0f * float(kPi) / 180.0f;
constexpr float kSpotInner = 30.0f * float(kPi) / 180.0f;
const POINT3D kWorldUp{0, 0, 1};
const POINT3D kHeadLightColour{0.85f, 0.85f, 0.85f};
const POINT3D kFillLightColour{0.3f, 0.3f, 0.34f};

// A face picture DIR/name.* of any type gdk-pixbuf reads.
std::string FindFace(const std::string& directory, const char* name) {
    static const char* const kTypes[] = {"png", "jpg", "jpeg", "bmp", "tga", "tif", "ppm"};
    // The order is a preference: with both a png and a jpg of one name, the png is taken. The test
    // is for existence alone, so an unreadable file is reported later, when it is loaded.
    for (const char* type : kTypes) {
        const std::string path = directory + "/" + name + "." + type;
        if (access(path.c_str(), F_OK) == 0)
            return path;
    }
    return {};
}

} // namespace

bool SceneContent::Load(const Options& options, const std::string& path, std::string* error,
                        host::ImportProgress progress, host::MeshPaints paints) {
    StartLoad(options, path, paints);
    return FinishLoad(options, error, std::move(progress));
}

void SceneContent::StartLoad(const Options& options, const std::string& path,
                             host::MeshPaints paints) {
    scene_ = host::Scene::Create();
    scene_->SetAmbientLight({0.12f, 0.12f, 0.12f});
    path_ = path;
    // A null pending_ is how FinishLoad knows that there is no file to wait for, and that it
    // should take the demo or the empty scene.
    pending_.reset();
    if (path.empty())
        return;
    host::ImportOptions import;
    import.up = options.up;
    import.budget = options.budget;
    import.bumpReading = options.bumpReading;
    import.normalGreenDown = options.normalGreenDown;
    import.texturePath = options.texturePath;
    // The folders of the environment variable go in behind those of the options.
    if (const char* list = std::getenv("Q5VIEW_TEXTURE_PATH"))
        for (const std::string& folder : host::SplitSearchPath(list))
            import.texturePath.push_back(folder);
    import.confine = options.confine;
    import.paints = paints;
    pending_ = std::make_unique<host::PendingImport>(path, std::move(import));
}

// Waits for the import begun by StartLoad, or makes the demo or empty scene, then dresses it. On
// false, *error says why and the later steps have not run, so the content is not ready to be
// shown.
bool SceneContent::FinishLoad(const Options& options, std::string* error,
                              host::ImportProgress progress) {
    if (pending_ != nullptr) {
        std::string reason;
        // The child stays with the content until it has ended: its memory
        // is freed meanwhile.
        if (!pending_->Finish(&model_, &reason, std::move(progress))) {
            *error = path_ + ": " + reason + HowToRaise(model_.limitPassed);
            return false;
        }
        name_ = host::NameOf(path_);
        // Posing comes before AddLights because the spot lights are aimed at the model's centre,
        // which framing the pose may move.
        ShowStartPose(options);
    } else if (!options.empty) {
        MakeDemoModel(&model_);
        name_ = "demo scene";
    } else {
        name_ = "empty";
    }
    for (const host::Ref<host::Material>& material : model_.materials) {
        if (!options.bumps)
            material->SetMap(kMapBump, nullptr);
        scene_->AddMaterial(material.get());
    }

    if (!options.environmentPath.empty() && !LoadEnvironment(options.environmentPath, error))
        return false;
    if (!options.backgroundPath.empty()) {
        std::string reason;
        background_ = host::Picture::Load(options.backgroundPath, &reason);
        if (!background_) {
            *error = options.backgroundPath + ": " + reason;
            return false;
        }
    }
    AddLights(options);
    FindRuns();
    return true;
}

namespace {
// One of three signs is enough: an opacity below 1, an opacity map, or a diffuse picture whose
// alpha is marked as transparency.
bool IsTransparent(const host::Material& material) {
    const host::Picture* diffuse = material.MapPicture(kMapDiffuse);
    return material.Record()->opacity < 1.0f || material.MapPicture(kMapOpacity) != nullptr ||
           (diffuse != nullptr && (diffuse->Flags() & TPicture::kAlphaIsTransparency));
}
} // namespace

// Cuts each mesh into stretches of neighbouring faces with one material. Faces with materials A A
// B A give three runs, starting at 0, 2 and 3 with counts 2, 1 and 1. The second A is not merged
// with the first, since a run is a start and a count.
void SceneContent::FindRuns() {
    runs_.clear();
    for (host::Mesh* mesh : Objects()) {
        const TOBJ3D* record = mesh->Record();
        const MATERIAL3D* current = nullptr;
        const std::size_t first = runs_.size();
        for (uint32_t f = 0; f < mesh->FaceCount(); ++f) {
            const MATERIAL3D* material = record->polygonMaterials != nullptr
                                             ? record->polygonMaterials[mesh->Face(f).polygon]
                                             : record->defaultMaterial;
            // A polygon with no material of its own falls back to the mesh's default, which may be
            // null too.
            if (material == nullptr)
                material = record->defaultMaterial;
            // The size test opens a run at a mesh's first face even when its material is null and
            // so equals `current`. Without it, back() would be the previous mesh's run, or nothing
            // at all.
            if (runs_.size() == first || material != current) {
                const bool transparent =
                    material != nullptr && IsTransparent(*host::Material::From(material));
                // The count starts at 0 because the line after this block counts the face, whether
                // or not a run was just opened.
                runs_.push_back({mesh, f, 0, transparent});
                current = material;
            }
            ++runs_.back().count;
        }
    }
}

uint32_t SceneContent::FaceCount() const {
    uint32_t faces = 0;
    for (const host::Mesh* mesh : Objects())
        faces += mesh->FaceCount();
    return faces;
}

std::string SceneContent::AnimationName(uint32_t animation) const {
    const char* name = model_.animation != nullptr ? model_.animation->Name(animation) : "";
    // Unnamed animations are numbered from 1 here, so index 0 reads "animation 1", while the
    // problem text in ShowStartPose counts from 0.
    return name[0] != 0 ? name : "animation " + std::to_string(animation + 1);
}

double SceneContent::AnimationLength(uint32_t animation) const {
    return model_.animation != nullptr ? model_.animation->LengthSeconds(animation) : 0.0;
}

std::vector<host::Mesh*> SceneContent::Pose(double seconds) {
    return host::PoseModel(&model_, animation_, seconds);
}

// The animation chosen at the time asked for, framed as it is then.
void SceneContent::ShowStartPose(const Options& options) {
    if (Animations() == 0)
        return;
    animation_ = uint32_t(options.animationIndex);
    // A bad index is noted among the model's problems and does not fail the load; the same goes
    // for a framing that fails below.
    if (animation_ >= Animations())
        model_.problems.push_back("no animation " + std::to_string(animation_) + " (the file has " +
                                  std::to_string(Animations()) + ", from 0): shown at rest");
    Pose(options.animationTime);
    std::string error;
    if (!host::FrameModel(&model_, &error))
        model_.problems.push_back(error);
}

void NotifyChanged(DRIVER3D* driver, const std::vector<host::Mesh*>& changed) {
    // The record's address, whole: the value type of an address.
    for (host::Mesh* mesh : changed) {
        const uintptr_t object = reinterpret_cast<uintptr_t>(mesh->Record());
        // The lighter notice is tried first. An answer of 0 means that the driver did not take it,
        // and the mesh is then announced as changed.
        if (driver->SetParam(Q5_PARAM_MESH_MOVED, object, Q5_VALUE_FLOAT_ADDRESS) == 0)
            driver->SetParam(Q5_PARAM_MESH_CHANGED, object, Q5_VALUE_FLOAT_ADDRESS);
    }
}

// Takes a directory as six cube faces and anything else as one picture, then sets the result as
// the reflection map of all the model's materials. A failure returns before any material is
// touched.
bool SceneContent::LoadEnvironment(const std::string& path, std::string* error) {
    std::string reason;
    if (host::KindOfFile(path) == host::FileKind::kDirectory) {
        host::Ref<host::Picture> faces[6];
        for (int i = 0; i < 6; ++i) {
            const std::string file = FindFace(path, host::kCubeFaceNames[i]);
            if (file.empty()) {
                *error = path + ": no face picture named " + host::kCubeFaceNames[i];
                return false;
            }
            faces[i] = host::Picture::Load(file, &reason, 24);
            if (!faces[i]) {
                *error = file + ": " + reason;
                return false;
            }
            // Face 0 is compared with itself, which tests that it is square and makes its width
            // the measure for the other five.
            if (faces[i]->Width() != faces[i]->Height() || faces[i]->Width() != faces[0]->Width()) {
                *error = file + ": cube faces must be square and of one size";
                return false;
            }
            faces[i]->SetName(host::FromUtf8(host::kCubeFaceNames[i]));
        }
        // Links 0 to 1 and so on up to 5, so that environment_ reaches all six faces through the
        // first.
        for (int i = 4; i >= 0; --i)
            faces[i]->SetNext(faces[i + 1]);
        environment_ = faces[0];
    } else {
        environment_ = host::Picture::Load(path, &reason, 24);
        if (!environment_) {
            *error = path + ": " + reason;
            return false;
        }
    }
    for (std::size_t i = 0; i < model_.materials.size(); ++i) {
        host::Material& material = *model_.materials[i];
        float amount = kEnvironmentAmount;
        // The amount is read before SetMap replaces the map it belongs to. A material with a
        // reflection map keeps that map's strength; next comes the model's own value, where the
        // list is long enough and the entry is not negative; last the default of 0.4.
        if (material.MapPicture(kMapReflection) != nullptr)
            amount = material.Map(kMapReflection).amount;
        else if (i < model_.reflection.size() && model_.reflection[i] >= 0.0f)
            amount = model_.reflection[i];
        material.SetMap(kMapReflection, environment_.get(), amount);
    }
    return true;
}

// The model's lights go in first, then those of the options, then the pair that follows the
// camera.
void SceneContent::AddLights(const Options& options) {
    for (const LIGHT3D& light : model_.lights)
        scene_->AddLight(light);
    for (const LightOption& o : options.lights) {
        switch (o.kind) {
        case LightOption::kPoint:
            scene_->AddLight(host::PointLight(o.vector, o.colour));
            break;
        case LightOption::kSpot:
            // A spot light looks from its position to the model's centre: at (0, 0, 10) with the
            // centre at (0, 0, 2) its direction is (0, 0, -8), straight down.
            scene_->AddLight(host::SpotLight(o.vector, host::Sub(model_.centre, o.vector),
                                             kSpotOuter, kSpotInner, o.colour));
            break;
        case LightOption::kDirectional:
            scene_->AddLight(host::DirectionalLight(o.vector, o.colour));
            break;
        }
    }
    AddCameraLights(options);
}

// The head light keeps the front lit whatever the file's lights leave dark
// (the file's and --light's are added to it); the fill light softens the
// shadows of the default rig and is left out where the file lights itself.
void SceneContent::AddCameraLights(const Options& options) {
    // Without the head light there is no fill light either.
    if (!options.headLight)
        return;
    // The direction is a stand-by until AimDefaultLights sets it from the view; the pointer is
    // kept for that.
    headLight_ = scene_->AddLight(host::DirectionalLight({0, 0, -1}, kHeadLightColour));
    if (model_.lights.empty())
        fillLight_ = scene_->AddLight(host::DirectionalLight({0, 0, -1}, kFillLightColour));
}

// Loads each pair of picture and map kind once, however many materials share it; a picture used as
// two kinds is loaded for both. Returns a message for each refusal. Refused pairs stay out of
// loaded_, so UnloadTextures does not hand them back.
std::vector<std::string> SceneContent::LoadTextures(DRIVER3D* driver) {
    std::vector<std::string> refused;
    for (const host::Ref<host::Material>& material : model_.materials)
        for (int kind = 0; kind < kMapCount; ++kind) {
            host::Picture* picture = material->MapPicture(kind);
            if (picture == nullptr)
                continue;
            bool known = false;
            for (const LoadedMap& m : loaded_)
                known = known || (m.picture == picture && m.kind == kind);
            if (known)
                continue;
            if (driver->LoadTexture(picture->Record(), true, kind, false))
                loaded_.push_back({picture, kind});
            else
                refused.push_back("texture " + host::ToUtf8(picture->Name()) +
                                  ": the driver could not load it");
        }
    return refused;
}

void SceneContent::UnloadTextures(DRIVER3D* driver) {
    for (const LoadedMap& m : loaded_)
        driver->LoadTexture(m.picture->Record(), false, m.kind, false);
    // Emptying the list lets a later LoadTextures load everything again, for instance into another
    // driver.
    loaded_.clear();
}

// Rewrites the lights in place and carries over their colours. Looking along +y with z up, the
// head light's direction is made from (-0.2, 1, -0.3) and the fill light's from (1.2, 1, 0).
void SceneContent::AimDefaultLights(POINT3D forward, POINT3D right, POINT3D up) {
    if (headLight_ == nullptr)
        return;
    // A head light over the viewer's shoulder, a fill light from the left.
    *headLight_ = host::DirectionalLight(
        host::Add(forward, host::Add(host::Scale(up, -0.3f), host::Scale(right, -0.2f))),
        headLight_->colour);
    if (fillLight_ != nullptr)
        *fillLight_ = host::DirectionalLight(host::Add(forward, host::Scale(right, 1.2f)),
                                             fillLight_->colour);
}

bool ShowsBothSides(Sides sides, const SceneContent& content) {
    return sides == Sides::kBoth || (sides == Sides::kByModel && content.BothSidesByDefault());
}

ViewCamera::ViewCamera(SceneContent& content, const Options& options, int width, int height)
    : model_(&content.Model()), orthographic_(options.orthographic),
      startCamera_(options.cameraIndex), halfFieldOfView_(kHalfFieldOfView), width_(width),
      height_(height) {
    // The direction runs from the target to the eye, the opposite of Forward(): (0, -1, 0) gives
    // azimuth -pi/2 and elevation 0, a view along +y.
    const POINT3D d = host::Normalized(options.viewDirection);
    // Straight down the z axis, the view keeps +y at the top of the frame.
    startAzimuth_ = d.x == 0.0f && d.y == 0.0f ? -kPi / 2 : std::atan2(d.y, d.x);
    // The inner clamp keeps a rounding excess such as 1.0000001 from making asin return NaN; the
    // outer one keeps the start within the range that Orbit allows.
    startElevation_ =
        std::clamp(double(std::asin(std::clamp(d.z, -1.0f, 1.0f))), -kMaxElevation, kMaxElevation);
    // The kind of projection is settled here for the camera's life. The positions and ranges are
    // placeholders that Frame() replaces through Update().
    camera_ =
        orthographic_
            ? host::Camera::Orthographic({0, -10, 0}, {0, 0, 0}, kWorldUp, 1, 1, 1, 100)
            : host::Camera::Perspective({0, -10, 0}, {0, 0, 0}, kWorldUp, kHalfFieldOfView, 1, 100);
    viewport_ = std::make_unique<host::Viewport>(content.GetScene(), camera_.get());
    viewport_->SetBackgroundLayout(options.layout);
    Frame();
}

void ViewCamera::SetSize(int width, int height) {
    // Both sizes serve as divisors, so a window of no extent counts as one pixel.
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
    // A file camera's field depends on the window's shape and is worked out anew. The free view
    // keeps its distance and width, so a resize does not undo the user's zoom.
    if (fileCamera_ >= 0)
        FitFileField();
    Update();
}

// Turns to another content and starts its view afresh, whereas Keep leaves the angles, target and
// zoom as they are.
void ViewCamera::Show(SceneContent& content) {
    model_ = &content.Model();
    viewport_->SetScene(content.GetScene());
    Frame();
}

void ViewCamera::Keep(SceneContent& content) {
    model_ = &content.Model();
    viewport_->SetScene(content.GetScene());
    Update(); // the depth range of the model as it is now
}

// fileCamera_ is -1 in the free view. A start index that the model does not have falls back to
// framing the whole model.
void ViewCamera::Frame() {
    fileCamera_ = -1;
    if (startCamera_ >= 0 && startCamera_ < int(model_->cameras.size())) {
        fileCamera_ = startCamera_;
        LookThrough(model_->cameras[std::size_t(startCamera_)]);
    } else {
        FrameModel();
    }
}

// Steps through the file's cameras and then the free view: with two cameras the answers run 0, 1,
// -1, 0. A model with none is framed anew at each call.
int ViewCamera::NextFileCamera() {
    ++fileCamera_;
    if (fileCamera_ >= int(model_->cameras.size())) {
        fileCamera_ = -1;
        FrameModel();
    } else {
        LookThrough(model_->cameras[std::size_t(fileCamera_)]);
    }
    return fileCamera_;
}

void ViewCamera::LookThrough(const host::ImportedCamera& camera) {
    const POINT3D forward = host::Normalized(host::Sub(camera.target, camera.eye));
    // The angles describe the way from target to eye, hence the minus signs.
    azimuth_ = std::atan2(-forward.y, -forward.x);
    elevation_ = std::clamp(double(std::asin(std::clamp(-forward.z, -1.0f, 1.0f))), -kMaxElevation,
                            kMaxElevation);
    // The target: where the view passes the model's centre, so that orbiting
    // turns about the model; the eye stays where the file put it.
    const double radius = model_->radius > 0 ? model_->radius : 1.0;
    const double along = host::Dot(host::Sub(model_->centre, camera.eye), forward);
    // A centre beside or behind the eye gives a distance of zero or less; a tenth of the radius
    // keeps the target in front.
    distance_ = std::max(along, radius * 0.1);
    // Forward() is used and not `forward`, because the elevation may have been clamped. Update
    // steps back along Forward(), so it lands on the file's eye again.
    target_ = host::Add(camera.eye, host::Scale(Forward(), float(distance_)));
    zoom_ = 1;
    // Needs distance_ from above and fileCamera_ from the caller, and must run before Update reads
    // the field.
    FitFileField();
    Update();
}

void ViewCamera::FitFileField() {
    const host::ImportedCamera& camera = model_->cameras[std::size_t(fileCamera_)];
    const double aspect = double(width_) / double(height_);
    // The field the file gives fits the window whole.
    const double across = std::max(camera.tanHalfWidth, camera.tanHalfHeight * aspect);
    halfFieldOfView_ = across > 0 ? std::atan(across) : kHalfFieldOfView;
    if (camera.orthographic)
        halfWidth_ = std::max(double(camera.orthoHalfWidth), camera.orthoHalfHeight * aspect);
    else
        halfWidth_ = distance_ * std::tan(halfFieldOfView_);
}

void ViewCamera::FrameModel() {
    azimuth_ = startAzimuth_;
    elevation_ = startElevation_;
    target_ = model_->centre;
    zoom_ = 1;
    halfFieldOfView_ = kHalfFieldOfView;
    const double radius = model_->radius > 0 ? model_->radius : 1.0;
    // Height over width here, the inverse of the aspect in FitFileField.
    const double aspect = double(height_) / double(width_);
    const double vertical = std::atan(std::tan(kHalfFieldOfView) * aspect);
    const double fit = std::min(kHalfFieldOfView, vertical);
    // A sphere touches the edges of a cone of half angle `fit` at radius / sin(fit). The narrower
    // of the two angles decides, with 5% to spare: radius 1 in a square window gives 1.05 /
    // sin(0.5), about 2.19.
    distance_ = radius * 1.05 / std::sin(fit);
    // The parallel view's counterpart: at 200 by 100 the half width is 2.1 radii, which leaves
    // 1.05 for the half height.
    halfWidth_ = radius * 1.05 * std::max(1.0, 1.0 / aspect);
    Update();
}

POINT3D ViewCamera::Forward() const {
    // From the eye towards the target.
    return {float(-std::cos(elevation_) * std::cos(azimuth_)),
            float(-std::cos(elevation_) * std::sin(azimuth_)), float(-std::sin(elevation_))};
}

POINT3D ViewCamera::Up() const {
    // The way the direction turns as the elevation grows: defined straight
    // up and down too, where the world's z is no help.
    return {float(-std::sin(elevation_) * std::cos(azimuth_)),
            float(-std::sin(elevation_) * std::sin(azimuth_)), float(std::cos(elevation_))};
}

// The size of a pixel at the target's depth, which is what lets Pan keep that point under the
// pointer. A half width of 5 at zoom 2 over 500 pixels gives 0.01.
double ViewCamera::WorldPerPixel() const {
    if (orthographic_)
        return 2.0 * halfWidth_ / zoom_ / width_;
    return 2.0 * distance_ / zoom_ * std::tan(halfFieldOfView_) / width_;
}

void ViewCamera::Orbit(double dx, double dy) {
    azimuth_ -= dx * 0.01;
    // The azimuth may grow without bound, as it is used through sine and cosine, but the elevation
    // stops short of the poles.
    elevation_ = std::clamp(elevation_ + dy * 0.01, -kMaxElevation, kMaxElevation);
    Update();
}

void ViewCamera::Pan(double dx, double dy) {
    const POINT3D forward = Forward(), up = Up();
    const POINT3D right = host::Cross(forward, up);
    const float s = float(WorldPerPixel());
    // The target moves against the drag, so the model moves with it: a positive dx shifts the
    // target left, a positive dy shifts it up.
    target_ = host::Add(
        target_, host::Add(host::Scale(right, -float(dx) * s), host::Scale(up, float(dy) * s)));
    Update();
}

void ViewCamera::Zoom(double factor) {
    // The limits keep zoom_ above zero, since distances and widths are divided by it.
    zoom_ = std::clamp(zoom_ * factor, 1e-3, 1e4);
    Update();
}

void ViewCamera::ZoomToRect(int x0, int y0, int x1, int y1) {
    const int w = std::abs(x1 - x0), h = std::abs(y1 - y0);
    // A rectangle this small is ignored, which also keeps w and h from being zero in the divisions
    // below.
    if (w < 3 || h < 3)
        return;
    // Pan comes first, because it must measure pixels at the zoom in which the rectangle was
    // drawn. The smaller ratio then fits it whole: 100 by 100 in an 800 by 600 window zooms by 6.
    Pan(-((x0 + x1) * 0.5 - width_ * 0.5), -((y0 + y1) * 0.5 - height_ * 0.5));
    Zoom(std::min(double(width_) / w, double(height_) / h));
}

// Update does not do this, so the lights follow a move of the camera once this is called after it.
void ViewCamera::AimLights(SceneContent& content) const {
    const POINT3D forward = Forward(), up = Up();
    content.AimDefaultLights(forward, host::Cross(forward, up), up);
}

void ViewCamera::Update() {
    const double radius = model_->radius > 0 ? model_->radius : 1.0;
    // Perspective zooms by bringing the eye nearer; a parallel view looks the same from any
    // distance, so there the width is divided instead, below.
    const double distance = orthographic_ ? distance_ : distance_ / zoom_;
    const POINT3D eye = host::Sub(target_, host::Scale(Forward(), float(distance)));
    camera_->LookAt(eye, target_, Up());
    camera_->SetWindowSize(width_, height_);
    q5_CAMERA* record = camera_->Record();
    record->halfFieldOfView = halfFieldOfView_;
    // Depth range around the model wherever the eye is; a near plane that
    // stays in front of the eye when it is inside the bounding sphere.
    const double offset = host::Length(host::Sub(target_, model_->centre));
    // The offset allows for a target panned away from the centre. Radius 2 at distance 10 without
    // offset gives 7 to 13; at distance 1 the near plane would be -2 and becomes 0.004, a
    // thousandth of the far one.
    record->farDistance = distance + radius * 1.5 + offset;
    record->nearDistance = std::max(distance - radius * 1.5 - offset, record->farDistance * 1e-3);
    if (orthographic_) {
        const float hw = float(halfWidth_ / zoom_);
        const float hh = hw * float(height_) / float(width_);
        record->orthoHalfWidth = hw;
        record->orthoHalfHeight = hh;
        camera_->SetOrthoRect(-hw, hw, -hh, hh);
    }
}

} // namespace q5view
