// Q5GL: the OpenGL driver object.
//
// The packed header of the bases is the host interface; the fields below it
// are the driver's own. Operations are grouped by concern; each group is
// implemented in its own source file:
//   glDriver.cpp      construction, destruction, identity
//   glCheck.cpp       CHKGL
//   glContext.cpp     attachment and the GLX context (window helpers in glWindow.cpp)
//   glActivate.cpp    activation, the context guard, presentation
//   glCaps.cpp        extensions, entry points, capabilities
//   glOverlay.cpp     the XOR overlay
//   glParams.cpp      parameters, notifications, render phases
//   glView.cpp        viewport, projection, transforms
//   glBackground.cpp  Clear and the background
//   glInitGPU.cpp     the default GPU state of each frame
//   glReadback.cpp    frame read-back and text
//   glMaterial.cpp    fixed-function material
//   glColor.cpp       the current colour, texture enabling
//   glTxt*.cpp        textures, cube maps, derived maps (mipmaps in glMipmaps.cpp)
//   glPass*.cpp       solid painting: pass planning, set-up, drawing (glPaintSolid.cpp)
//   glCorners.cpp     what a pass sends per corner, for drawing and the mesh cache
//   glPrograms.cpp    the GPU program cache and its text buffer
//   glOptimize.cpp    the coordinate sets of a bump pass
//   glMaterialData.cpp the material cache and its pass planning
//   glProgramsUnbump.cpp, glProgramsBump.cpp  the program generators
//   glProgParams.cpp  the programs' environment parameter values
//   glWired.cpp       wireframes;  glLines.cpp  polylines;  glPoints.cpp  points
//   glImmediate.cpp   single faces and lines;  glSprite.cpp  sprites
//   glMeshCache.cpp, glMeshHash.cpp, glPaintCached.cpp  the opt-in mesh cache
#pragma once

#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gtk/gtk.h>

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "drvOpenGL/glEntryPoints.h"
#include "plugin/q5_driver.h"
#include "plugin/records/records.h"

struct q5_LIST;
struct TEXTURE_DATA;
struct MATERIAL_DATA;
struct MTLPASS;
struct SHADEINFO;
struct GLPASS;
enum FPPARAM : int32_t;
enum VPPARAM : int32_t;
struct q5_PROGRAM;
namespace q5gl {
class MeshCache;
struct CornerLayout;
} // namespace q5gl

// Saved blending and depth state (PushBlendContext / PopBlendContext).
struct BLENDCONTEXT {
    GLboolean blend;
    GLint depthMask;
    GLint depthFunc;
    GLint blendSrc;
    GLint blendDst;
};

// A three-byte colour.
struct RColor {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};

class Q5GL final : public DRIVER3D {
public:
    // mStateFlags bits.
    enum StateFlag : uint32_t {
        kTexture2DEnabled = 1u << 31,
        kWindowMoved = 1u << 30,
        kSpecularHighlights = 1u << 29,
        kMipmapsAllowed = 1u << 28,
        kAnisotropyAllowed = 1u << 27,
        kTwoSidedLighting = 1u << 26,
    };
    // mExtFlags bits.
    enum ExtFlag : uint32_t {
        kExtBorderClamp = 1u << 31,
        kExtGenerateMipmap = 1u << 30,
        kExtVertexProgram = 1u << 29,
        kExtFragmentProgram = 1u << 28,
        kExtMultitexture = 1u << 27,
        kExtTextureEnvCombine = 1u << 26,
    };
    static constexpr int32_t kInterfaceVersion = Q5_INTERFACE_VERSION;
    // The driver's own parameters and their values (plugin/q5_constants.h),
    // and the configuration key that switches the mesh cache on at
    // attachment ("1").
    static constexpr int32_t kParamMeshCache = Q5_PARAM_MESH_CACHE;
    static constexpr uint32_t kMeshCacheOff = Q5_MESH_CACHE_OFF;
    static constexpr uint32_t kMeshCacheValidated = Q5_MESH_CACHE_VALIDATED;
    static constexpr uint32_t kMeshCacheStatic = Q5_MESH_CACHE_STATIC;
    static constexpr int32_t kParamMeshChanged = Q5_PARAM_MESH_CHANGED;
    static constexpr int32_t kParamMeshCacheCap = Q5_PARAM_MESH_CACHE_CAP;
    static constexpr int32_t kParamMultisampleVisual = Q5_PARAM_MULTISAMPLE_VISUAL;
    static constexpr int32_t kParamMultisample = Q5_PARAM_MULTISAMPLE;
    static constexpr int32_t kParamMeshMoved = Q5_PARAM_MESH_MOVED;
    static constexpr uint32_t kDefaultMeshCacheCapMB = 512;
    static constexpr const char* kMeshCacheKey = "Render\\OpenGLMeshCache";

    Q5GL();
    ~Q5GL();

    // --- identity and lifetime (glDriver.cpp) ---
    void DeleteThis() override;
    const char* GetInterfaceName() override;
    int32_t GetInterfaceVersion() override;

    // --- diagnostics (glCheck.cpp) ---
    bool CHKGL(const char* label, int line, const char* file);
    // Hands a message to errorProc, when the host left one.
    void ReportError(const char* text);

    // --- attachment (glContext.cpp) ---
    int32_t Attach(GtkWidget* widget, q5_VIEWPORT* viewport, q5_DRIVER* share,
                   uint32_t flags) override;
    int32_t DoAttach(GtkWidget* widget, q5_VIEWPORT* viewport, q5_DRIVER* share, uint32_t flags);
    bool InitContext();
    void DeAttach(bool destroy);

    // --- activation and presentation (glActivate.cpp) ---
    int32_t Activate(bool on);
    bool SetCurrentContext(GLXContext context);
    GLXContext GetCurrentContext();
    virtual bool ReAttach(GtkWidget* widget);
    void q5ViewPort();
    int32_t Present(GdkDrawable* drawable, tagRECT* rect) override;

    // --- extensions and capabilities (glCaps.cpp) ---
    void ProcessCommonExtensions(const char* extensions);
    void ProcessPlatformExtensions(const char* extensions);
    bool glXInitEntryPoints();
    void glXDellocEntryPoints();
    void* glXGetProcAddress(const char* name);
    int32_t GetCaps(int32_t code) override;
    int32_t _GetCaps(int32_t code);
    void UpdateAcceleratedStatus();
    int32_t GetInfo(wchar_t* buffer, int32_t code) override;
    int32_t QualifyForPlatform() override;

    // --- XOR overlay (glOverlay.cpp) ---
    int32_t SetDynamicsUp(GtkWidget* widget) override;
    bool DynamicsValid(GtkWidget* widget) override;
    int32_t DrawLine(GtkWidget* widget, POINT3D* from, POINT3D* to) override;

    // --- parameters, notifications, phases (glParams.cpp) ---
    int32_t RenderPhase(RPHASE phase) override;
    int32_t SetParam(int32_t code, uintptr_t value, q5_VALUETYPE type) override;
    int32_t GetParam(int32_t code, uintptr_t value, q5_VALUETYPE type) override;
    uintptr_t GetDriverData(int32_t code, uint32_t value) override;
    int32_t Notify(DNOTIFY code, uint32_t value) override;
    int32_t _Notify(DNOTIFY code, uint32_t value);
    int32_t Config(GtkWidget* widget, q5_CONTEXT* context) override;
    void OnSceneDone();
    int32_t OnMaterialDelete(MATERIAL3D* material);
    // Destroys the caches of the scene whose GL objects live in this
    // driver's context, before that context goes.
    void DropOwnCaches();
    void SetSectionPlane();

    // --- viewport, projection, transforms (glView.cpp) ---
    int32_t SetSize(int32_t width, int32_t height) override;
    void SetProjectMatrix(float margin, float shift);
    // The depth margin of the frame's projection: |near - far| / 200, held
    // below the near distance.
    float DepthMargin();
    int32_t SetMatrix(const MATRIX3D* matrix) override;
    void gpuSetObjectMatrix(const MATRIX3D* matrix);
    int32_t OffsetZ(int32_t delta) override;
    int32_t SetPos(int32_t x, int32_t y) override;

    // --- background (glBackground.cpp) and frame state (glInitGPU.cpp) ---
    int32_t Clear(unsigned long colour) override;
    void ClearBkColor(unsigned long colour);
    void PaintGradient(unsigned long top, unsigned long bottom);
    void PaintBkPicture(int32_t layout);
    void LoadPixelFrame();
    void InitGPU();
    void LoadLight(LIGHT3D& record, GLenum light);
    POINT3D ColorCorrect(POINT3D& colour);

    // --- read-back and text (glReadback.cpp) ---
    int32_t SetImage(q5_PICTURE* picture) override;
    int32_t GetImage(q5_PICTURE* picture);
    int32_t RenderText(tagRECT& rect, const wchar_t* text, uint32_t colour) override;
    static int32_t RowBytes(int32_t width, uint32_t bits);

    // --- fixed-function material and colour (glMaterial.cpp) ---
    void SelectMaterial(MATERIAL3D* material, float alpha, const RENDER_SPEC* spec,
                        bool useDiffuseColour);
    void MyMaterial(GLenum name, const POINT3D& colour, float alpha);
    TPicture* IsPicture(MATERIAL3D* material, int32_t kind);
    int32_t MAP(int32_t kind);
    bool _MAP(int32_t kind);
    void DisableTextures();
    void SetMapWrapping(MATERIAL3D* material, int32_t kind);
    void LoadMapMatrix(MATERIAL3D* material, int32_t kind);
    void SetColor(unsigned long colour);
    void SetColor(RColor colour);
    void SetColorA(RColor colour, float alpha);
    void SetColorA(const POINT3D& colour, float alpha);
    void PushBlendContext(BLENDCONTEXT& context);
    void PopBlendContext(BLENDCONTEXT& context);

    // --- textures (glTxt*.cpp) ---
    bool LoadTexture(TPicture* picture, bool load, int32_t kind, bool direct) override;
    bool UpdateSubTexture(TPicture* picture, int32_t kind, int32_t x, int32_t y, int32_t w,
                          int32_t h, bool direct) override;
    uint32_t GetTextureData(q5_PICTURE* picture, int32_t kind) override;
    void BindTexture(MATERIAL3D* material, int32_t kind);
    bool _LoadTexture(TPicture* picture, int32_t kind, bool load, bool direct);
    bool UploadSlot(TPicture* picture, TEXTURE_DATA& record, int32_t slot, bool direct);
    bool TexMapScale(TPicture* picture, TEXTURE_DATA& record, int32_t slot);
    GLint SetTextureFilters(GLenum target);
    int32_t glTexImage2DMY(GLenum target, GLint level, GLint internalFormat, GLsizei width,
                           GLsizei height, GLint border, GLenum format, GLenum type,
                           const void* pixels);
    void* InvertPixels(GLenum* format, const void* pixels, int32_t components, int32_t width,
                       int32_t height, GLenum type);
    void InvertPixelsWithPadding(GLenum* format, void* pixels, int32_t components, int32_t width,
                                 int32_t height, GLenum type);
    GLuint CreateEmptyCubeMap();
    GLuint LoadCubeMap(TPicture* faces);
    GLuint GenCubeMapFromSpherical(TPicture* picture);
    void FinalizeCubeMap();
    bool LoadOpacityMap(TEXTURE_DATA& record, TPicture* picture, int32_t width, int32_t height);
    bool LoadNormalMap(TEXTURE_DATA& record, TPicture* picture, int32_t width, int32_t height);
    void* CreateNormalMap(q5_PICTURE* heightField, float amount);
    // A bump map flagged MAP3D::kReadyNormalMap: its picture's colours into
    // the bound texture, in the layout CreateNormalMap gives.
    void UploadReadyNormalMap(TPicture* picture, const TEXTURE_DATA& record, const MAP3D& map,
                              float amount);

    // --- solid painting (glPassPlan.cpp, glPassSetup.cpp, glPassDraw.cpp, glPaintSolid.cpp) ---
    int32_t PaintSolid(TOBJ3D* object, const RENDER_SPEC* spec) override;
    // The material face record `face` paints with: its polygon's entry of the
    // material table, else the object's default material.
    static MATERIAL3D* FaceMaterial(const TOBJ3D* obj, int face);
    void GetPassRange(int first, int& end, SHADEINFO& si);
    int32_t GetNumPasses(SHADEINFO& si, GLPASS* passes);
    int32_t InitPass(SHADEINFO& si, GLPASS* p);
    int32_t DonePass(SHADEINFO& si, GLPASS* p);
    void SetUpLighting(SHADEINFO& si, const GLPASS& p, float alpha);
    void SetUpBlending(const SHADEINFO& si, const GLPASS& p);
    void BindPassTextures(MATERIAL3D* m, const MTLPASS& mp);
    void UploadVertexParams(const MTLPASS& mp);
    void UploadFragmentParams(MATERIAL3D* m, const MTLPASS& mp);
    int32_t Pass(int first, int end, SHADEINFO& si, GLPASS* p);
    void Pass_01(SHADEINFO& si, int first, int end);
    void Pass_02(SHADEINFO& si, int first, int end, int channel);
    void Pass_03(SHADEINFO& si, int first, int end);
    // The reflection pass's texture matrix, cube map and coordinate
    // generation, its colour, and their end.
    void BeginReflection(SHADEINFO& si);
    void ReflectionColour(const SHADEINFO& si, GLfloat rgba[4]);
    void EndReflection();
    void Pass_UNI(SHADEINFO& si, int first, int end, unsigned tangents, MTLPASS* mp);
    // Faces first .. end - 1 in immediate mode, each corner sending what the
    // layout says; `passColour`, when given, is the colour of every corner.
    void SendCorners(SHADEINFO& si, int first, int end, const q5gl::CornerLayout& layout,
                     const GLfloat* passColour = nullptr);
    // What a pass's corners send (glCorners.cpp): decided once for the
    // immediate pass and the mesh cache alike, by the pass's routine.
    q5gl::CornerLayout PassLayout(SHADEINFO& si, const GLPASS& p);
    q5gl::CornerLayout PlainLayout(const SHADEINFO& si);
    q5gl::CornerLayout TexturedLayout(const SHADEINFO& si, int channel);
    q5gl::CornerLayout UniversalLayout(SHADEINFO& si, bool tangents, MTLPASS* mp);
    static const uint16_t* GetTriV(const TOBJ3D* obj, int face);
    void ComputeReflectionMatrix(MATRIX3D& out);
    static void FlipMatrix(MATRIX3D& matrix);
    // The host's progress context lets the paint go on.
    bool MayGoOn();
    // Unit 0 selected, without a cube map or coordinate generation.
    void StartFromPlainUnit();

    // --- static-mesh cache (glPaintCached.cpp, glMeshCache.cpp) ---
    // Draws the pass from the cache when it is on and can hold the pass's
    // layout (no colours into the material); false when the immediate pass
    // must draw it.
    bool DrawCachedPass(int first, int end, SHADEINFO& si, GLPASS* p);
    bool MeshCacheCallsPresent() const;
    void SetMeshCache(uint32_t mode);
    uint32_t MeshCacheMode() const;
    void SetMeshCacheCap(uint32_t megabytes);
    bool DrawFromMeshCache(int first, int end, SHADEINFO& si, const q5gl::CornerLayout& layout);
    void NoteMeshChanged(const TOBJ3D* obj);
    void NoteMeshMoved(const TOBJ3D* obj);
    void NewMeshCacheFrame();
    void ReadMeshCacheSetting();
    void ReleaseMeshCache();
    void DropMaterialMeshes(const MATERIAL3D* material);
    // GL buffer names the cache holds.
    std::size_t MeshCacheBuffers() const;
    // Bytes of the cache's buffers.
    std::size_t MeshCacheBytes() const;

    // --- program cache (glPrograms.cpp) ---
    static constexpr std::size_t kProgramTextSize = 4096;
    // The driver whose cache this one uses: the end of the mShareDriver chain.
    Q5GL* ProgramRoot();
    // Finds or makes the program of (target, text); null when it cannot be
    // made or does not compile. The caller holds one reference.
    q5_PROGRAM* GetProgram(GLenum target, const char* text);
    void FreeProgram(q5_PROGRAM* program);
    // A new GL program from text, left bound; 0 when it does not compile.
    GLuint LoadProgram(GLenum target, const char* text);
    // The same from a file in the host's program folder.
    GLuint LoadProgram(GLenum target, const wchar_t* fileName);
    // Appends one formatted line and ";\r\n" to mProgramText.
    void write(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Restarts mProgramText with header; appends text as it stands.
    void BeginProgramText(const char* header);
    void AppendProgramText(const char* text);
    // The program of mProgramText, or null (and a message) when the text
    // did not fit its buffer.
    q5_PROGRAM* GetProgramFromText(GLenum target);

    // --- material cache (glMaterialData.cpp) ---
    // Brings the material's cache up to date; its number of program passes,
    // 0 when the fixed-function passes draw the material.
    int32_t UpdateMTLInfo(MATERIAL_DATA* md);
    bool MaterialChanged(MATERIAL_DATA* md);
    static bool NeedsNoProgram(const MATERIAL_DATA* md);
    void PlanBumpPasses(MATERIAL_DATA* md);
    void PlanUnbumpedPasses(MATERIAL_DATA* md);

    // --- program generators (glProgramsUnbump.cpp, glProgramsBump.cpp) ---
    void GenerateProgramForUnBumpPass(MATERIAL_DATA* md);
    void GenerateProgramForBumpPass(MATERIAL_DATA* md, int light);
    // The variant of bump pass `light`'s vertex program that reads the
    // corner colours (vertex.color) instead of the GL material's diffuse
    // colour; made on first use and kept in the pass, null when it cannot
    // be made.
    q5_PROGRAM* CornerColourProgram(MATERIAL_DATA* md, int light);
    void GenerateProgramForBumpPassReflection(MATERIAL_DATA* md, int n);

    // --- program environment parameters (glProgParams.cpp) ---
    void FPParamValue(FPPARAM code, MATERIAL3D* material, const MTLPASS& pass, GLfloat value[4]);
    void VPParamValue(VPPARAM code, const MTLPASS& pass, GLfloat value[4]);
    // Uploads the matrix's columns as vertex parameters first .. first + 3.
    int32_t LoadProgEnvMatrix(const MATRIX3D& matrix, int first);
    const LIGHT3D* PassLight(const MTLPASS& pass);
    POINT3D AmbientEmissiveTerm(MATERIAL3D* material);

    // --- bump and bump-reflection programs (glProgramsBump.cpp) ---
    // Writes dst.xyz = src normalised (src.w is used as scratch).
    void AddNormalize(const char* dst, const char* src);
    // The bump-reflection vertex program's lines that turn `vector` into
    // world space (parameters 90 to 92), normalise it in Temp and write it as
    // `column` of texture coordinates 1 to 3.
    void WriteWorldBasisColumn(const char* vector, char column);

    // --- not offered by this driver (glDriver.cpp) ---
    int32_t PaintClipWired(TOBJ3D* object, unsigned long colour, uint32_t flags) override;
    int32_t PaintClipSolid(TOBJ3D* object, const RENDER_SPEC* spec) override;

    // --- primitive drawing (glWired.cpp, glLines.cpp, glPoints.cpp, glImmediate.cpp,
    //     glSprite.cpp) ---
    int32_t PaintWired(TOBJ3D* object, unsigned long colour, uint32_t flags) override;
    int32_t _PaintWired(TOBJ3D* object, unsigned long colour, uint32_t flags);
    int32_t _PaintWired2(TOBJ3D* object, unsigned long colour, uint32_t flags, float dx, float dy);
    float GetShift();
    bool HostContinues();
    int32_t PaintLines(TOBJ3D* object) override;
    int32_t PaintVertexes(TOBJ3D* object, unsigned long colour) override;
    int32_t PaintPointed(TOBJ3D* object, unsigned long colour) override;
    int32_t PaintPointed2(TOBJ3D* object) override;
    int32_t PaintShadedPointed(TOBJ3D* object) override;
    int32_t PaintColorPoints(TOBJ3D* object, POINT3D* points, int32_t count,
                             unsigned long* colours) override;
    int32_t RenderFace(POINT3D* points, POINT3D* colours, int16_t count, unsigned long colour,
                       uint8_t mode) override;
    int32_t RenderLine(POINT3D* points, int16_t count, unsigned long colour) override;
    int32_t PaintSprite(TSPRITE* sprite) override;
    // The scene's highlight colour (number 33) as floats; white without a scene.
    POINT3D HighlightColour();

    // --- own state ---
    GLXContext mContext = nullptr;
    Display* mDisplay = nullptr;
    XVisualInfo* mVisualInfo = nullptr;
    int mScreen = 0;
    int mDoubleBuffer = 0;
    GLXContext mDirectContext = nullptr;
    GLXContext mIndirectContext = nullptr;
    Window mWindow = 0;
    GdkWindow* mGdkWindow = nullptr;
    Colormap mColormap = 0;
    double mGLVersion = 0.0;
    double mGLUVersion = 0.0;
    int mAccelerated = 0;
    uint32_t mExtFlags = 0;
    int mMaxTextureUnits = 0;
    int mMaxTextureImageUnits = 0;
    int mMaxTextureCoords = 0;
    int mMaxProgramMatrices = 0;
    int mMaxLights = 0;
    // Native fragment-program limits: ALU, texture instructions, texture
    // indirections, temporaries, instructions, parameters, attributes.
    int mFPLimits[7] = {};
    uint32_t mStateFlags = 0;
    int mDepthOffset = 0;
    int mObjectDepth = 0;
    int mWindowX = 0;
    int mWindowY = 0;
    q5_PICTURE* mReadBack = nullptr;
    MATERIAL3D* mLastMaterial = nullptr;
    POINT3D mDiffuseColor = {0, 0, 0};
    float mLastAlpha = 0.0f;
    uint32_t mMapMask = 0;
    int mAnisotropy = 0;
    float mBumpFactor = 0.0f;
    uint32_t mFlags2 = 0;
    const RENDER_SPEC* mRenderSpec = nullptr;
    q5_LIST* mLightList = nullptr;
    q5_LIST* mProgramList = nullptr;
    int mLightCount = 0;
    char* mProgramText = nullptr;
    GLdouble mViewMatrix[16] = {};
    q5_DRIVER* mShareDriver = nullptr;
    // Set when a line did not fit mProgramText; no program is made from it.
    bool mProgramTextOverflow = false;
    // Texts that did not compile, by target: reported once, not retried
    // while the context they failed in lives (a root's sharing views are of
    // its share group).
    std::vector<std::pair<GLenum, std::string>> mFailedPrograms;

    // Extension entry points, null when the GL library lacks them. Inside
    // the driver's members these names call through the fetched pointers.
#define Q5GL_DECLARE_ENTRY_POINT(type, name) type name = nullptr;
    Q5GL_ENTRY_POINTS(Q5GL_DECLARE_ENTRY_POINT)
#undef Q5GL_DECLARE_ENTRY_POINT

    // The host widget that carries the keys naming mWindow, while it lives
    // (a weak pointer: GObject clears it when the widget is disposed).
    GtkWidget* mKeyedWidget = nullptr;

    // Samples per pixel a host asked the visual to have (0: the usual
    // visual), and those of the visual chosen.
    int mWantedSamples = 0;
    int mVisualSamples = 0;

    // The static-mesh cache; null while it is off.
    std::unique_ptr<q5gl::MeshCache> mMeshCache;
    std::size_t mMeshCacheCapBytes = std::size_t(kDefaultMeshCacheCapMB) << 20;

    // Handle of the dynamically opened GL library, shared by all drivers.
    static void* mOpenGLModule;
};

// Makes a driver's context current for the length of a scope and restores the
// caller's context afterwards (only when it differed), on the caller's own
// drawable. With no context current before, the driver's stays current.
class ContextGuard {
public:
    explicit ContextGuard(Q5GL& driver);
    ~ContextGuard();
    ContextGuard(const ContextGuard&) = delete;
    ContextGuard& operator=(const ContextGuard&) = delete;

private:
    Q5GL& driver_;
    GLXContext previous_;
    Display* previousDisplay_;
    GLXDrawable previousDrawable_;
};

// A primitive's texture unit for the length of its scope: it draws from a
// plain unit 0 (StartFromPlainUnit, and 2-D texturing off unless it textures
// the unit itself), whatever an earlier paint or load left there, and gives
// the host back the active unit it found. The client active unit is not
// touched.
class PrimitiveUnit {
public:
    enum Texturing { kUntextured, kTexturedByCaller };
    PrimitiveUnit(Q5GL& driver, Texturing texturing);
    ~PrimitiveUnit();
    PrimitiveUnit(const PrimitiveUnit&) = delete;
    PrimitiveUnit& operator=(const PrimitiveUnit&) = delete;

private:
    Q5GL& driver_;
    GLint last_active_texture_ = GL_TEXTURE0;
};

// Multiplies the current GL matrix by a (possibly unaligned) MATRIX3D.
void LoadMatrix(const MATRIX3D& matrix);

// Stop callback handed to the host: `value` carries the address of a 32-bit
// flag, which it clears.
int32_t ZeroIntProc(q5_CONTEXT* context, uintptr_t value);
