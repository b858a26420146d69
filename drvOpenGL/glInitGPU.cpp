// The default GPU state each frame starts from: projection, the camera's
// view matrix, culling, and the scene's lights in GL's fixed-function lights.
#include <cmath>

#include "drvOpenGL/Q5GL.h"
#include "drvOpenGL/glFiles.h"
#include "plugin/host_list.h"

namespace {

constexpr int kMaxLightSlots = 128;
constexpr double kPi = 3.141592653589793;

// The light list of this frame: none when the scene's lighting mode is
// negative and its lights are not forced on.
q5_LIST* FrameLightList(const TSCENE3D* scene) {
    if (scene == nullptr)
        return nullptr;
    const SceneSettings* settings = scene->settings;
    if (settings != nullptr && settings->lightingMode < 0 &&
        (settings->flags & SceneSettings::kSceneLightsForced) == 0)
        return nullptr;
    return scene->lights;
}

} // namespace

POINT3D Q5GL::ColorCorrect(POINT3D& colour) { return colour; }

void Q5GL::InitGPU() {
    q5_CAMERA* camera = viewport != nullptr ? viewport->camera : nullptr;
    const bool orthographic = camera != nullptr && camera->IsOrthographic();

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (camera != nullptr)
        SetProjectMatrix(DepthMargin(), 0.0f);
    CHKGL("TNVGL::InitGPU() 002", __LINE__, q5gl::kFileGl);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, orthographic ? 1 : 0);

    // The host's camera frame turned half a turn about y into GL's eye frame.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glScalef(-1.0f, 1.0f, -1.0f);
    if (camera != nullptr)
        LoadMatrix(camera->view);
    glGetDoublev(GL_MODELVIEW_MATRIX, mViewMatrix);
    CHKGL("TNVGL::InitGPU() 000", __LINE__, q5gl::kFileGl);

    glCullFace(GL_BACK);
    glDisable(GL_CULL_FACE);
    mLastMaterial = nullptr;
    mLastAlpha = 1.0f;
    const SceneSettings* settings = scene != nullptr ? scene->settings : nullptr;
    glHint(GL_PERSPECTIVE_CORRECTION_HINT,
           settings != nullptr && settings->nicestPerspective != 0 ? GL_NICEST : GL_FASTEST);
    const GLfloat noAmbient[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, noAmbient);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
    CHKGL("TNVGL::InitGPU() 005", __LINE__, q5gl::kFileGl);

    mLightList = FrameLightList(scene);
    const int slots = mMaxLights < kMaxLightSlots ? mMaxLights : kMaxLightSlots;
    int count = mLightList != nullptr ? int(mLightList->Count()) : 0;
    if (count > slots)
        count = slots;
    mLightCount = count;
    for (int i = 0; i < slots; ++i) {
        const GLenum light = GLenum(GL_LIGHT0 + i);
        if (i >= count) {
            glDisable(light);
            CHKGL("TNVGL::InitGPU()", __LINE__, q5gl::kFileGl);
            continue;
        }
        auto* record = static_cast<LIGHT3D*>(mLightList->Item(uint32_t(i)));
        CHKGL("TNVGL::InitGPU()", __LINE__, q5gl::kFileGl);
        if (record == nullptr) {
            glDisable(light);
            continue;
        }
        LoadLight(*record, light);
    }
    glEnable(GL_NORMALIZE);
    CHKGL("TNVGL::InitGPU() 010", __LINE__, q5gl::kFileGl);
}

// Positions and directions are given under the view matrix: the host's
// light coordinates are world coordinates.
void Q5GL::LoadLight(LIGHT3D& record, GLenum light) {
    glEnable(light);
    record.glLight = int32_t(light);
    POINT3D hostColour = record.colour;
    const POINT3D c = ColorCorrect(hostColour);
    const GLfloat colour[4] = {c.x, c.y, c.z, 1.0f};
    const GLfloat black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glLightfv(light, GL_DIFFUSE, colour);
    glLightfv(light, GL_SPECULAR, colour);
    glLightfv(light, GL_AMBIENT, black);
    glLightf(light, GL_SPOT_CUTOFF, 180.0f);
    CHKGL("TNVGL::InitGPU()", __LINE__, q5gl::kFileGl);

    const POINT3D p = record.position;
    const GLfloat position[4] = {p.x, p.y, p.z, 1.0f};
    switch (record.type) {
    case LIGHT3D::kPoint:
        glLightfv(light, GL_POSITION, position);
        break;
    case LIGHT3D::kSpot: {
        glLightfv(light, GL_POSITION, position);
        // The host's cone is the full opening in radians; GL takes half of
        // it in degrees.
        glLightf(light, GL_SPOT_CUTOFF, float(record.outerCone * 180.0 / kPi * 0.5));
        const POINT3D s = record.spotDirection;
        const GLfloat direction[4] = {s.x, s.y, s.z, 0.0f};
        glLightfv(light, GL_SPOT_DIRECTION, direction);
        break;
    }
    case LIGHT3D::kDirectional:
    case LIGHT3D::kDirectional2: {
        // GL's position of a directional light points towards the light,
        // the host's direction away from it.
        const POINT3D d = record.direction;
        const GLfloat towards[4] = {-d.x, -d.y, -d.z, 0.0f};
        glLightfv(light, GL_POSITION, towards);
        break;
    }
    default:
        glDisable(light);
        break;
    }
    CHKGL("TNVGL::InitGPU()", __LINE__, q5gl::kFileGl);
}
