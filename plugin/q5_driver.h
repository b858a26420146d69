// The abstract render-driver interface and the common driver base.
//
// The host holds a pointer to a driver, calls its virtual operations by
// position and reads and writes the header fields at fixed offsets, so the
// declaration order below is the interface: q5_interface (0-2),
// q5_EXTENSION (3-9), q5_DRIVER (10-32), DRIVER3D (33-45). Operations that a
// driver does not offer answer Q5_NOT_OFFERED.
#pragma once

#include <cstdint>
#include <cwchar>

#include "geometry/matrix3d.h"
#include "geometry/point3d.h"
#include "q5_interface.h"

// Defines the calling surface between the host and a render driver, as a method table and a packed
// block of fields. A call lands on a concrete driver's override if there is one; otherwise the
// base bodies give a neutral answer, or the call is pure and has to be implemented. The fields in
// q5_DRIVER are shared state that host and driver both reach directly, without accessors.
// Inserting, removing or reordering a virtual method or a field therefore breaks hosts already
// built against this layout, even though the driver still compiles.
struct TSCENE3D;
struct TPicture;
using q5_PICTURE = TPicture;
struct q5_VIEWPORT;
struct q5_CONTEXT;
struct TOBJ3D;
struct RENDER_SPEC;
struct TSPRITE;

#pragma pack(push, 1)

// The protected, non-virtual destructor takes no place in the method table and stops outside code
// from deleting through this type. Objects go away through Release, which calls DeleteThis when
// the count reaches 0.
class Q5_EXPORT q5_DRIVER : public q5_EXTENSION {
public:
    // The fields below have no initialisers of their own, unlike refCount, which starts at 1, so a
    // newly added field needs its starting value set in this constructor.
    q5_DRIVER();

    // Q5_NOT_OFFERED is -4, which is non-zero, so a plain truth test on the result would take a
    // refusal for success. Compare with Q5_DONE instead.
    virtual int32_t Attach(GtkWidget* widget, q5_VIEWPORT* viewport, q5_DRIVER* share,
                           uint32_t flags) {
        return Q5_NOT_OFFERED;
    }
    // Answers 0 because the result is unsigned: Q5_NOT_OFFERED would arrive as 4294967292 and look
    // like a real value.
    virtual uint32_t GetTextureData(q5_PICTURE* picture, int32_t kind) { return 0; }
    // Pointer-sized: code 1 answers the GL context.
    virtual uintptr_t GetDriverData(int32_t code, uint32_t value) { return 0; }
    virtual int32_t GetCaps(int32_t code) { return 0; }
    virtual int32_t GetInfo(wchar_t* buffer, int32_t code) { return Q5_NOT_OFFERED; }
    virtual int32_t Config(GtkWidget* widget, q5_CONTEXT* context) { return Q5_NOT_OFFERED; }
    virtual int32_t QualifyForPlatform() { return 0; }
    virtual int32_t PaintSolid(TOBJ3D* object, const RENDER_SPEC* spec) { return Q5_NOT_OFFERED; }
    virtual int32_t PaintWired(TOBJ3D* object, unsigned long colour, uint32_t flags) {
        return Q5_NOT_OFFERED;
    }
    virtual int32_t SetMatrix(const MATRIX3D* matrix) { return Q5_NOT_OFFERED; }
    virtual int32_t OffsetZ(int32_t delta) { return Q5_NOT_OFFERED; }
    virtual int32_t RenderPhase(RPHASE phase) { return Q5_NOT_OFFERED; }
    virtual int32_t PaintLines(TOBJ3D* object) { return Q5_NOT_OFFERED; }
    virtual int32_t SetSize(int32_t width, int32_t height) { return Q5_NOT_OFFERED; }
    virtual int32_t Clear(unsigned long colour) { return Q5_NOT_OFFERED; }
    virtual int32_t Present(GdkDrawable* drawable, tagRECT* rect) { return Q5_NOT_OFFERED; }
    virtual int32_t SetBkImage(TPicture* picture) = 0;
    virtual int32_t RenderLine(POINT3D* points, int16_t count, unsigned long colour) {
        return Q5_NOT_OFFERED;
    }
    virtual int32_t RenderFace(POINT3D* points, POINT3D* normals, int16_t count,
                               unsigned long colour, uint8_t flags) {
        return Q5_NOT_OFFERED;
    }
    virtual int32_t RenderText(tagRECT& rect, const wchar_t* text, uint32_t colour) {
        return Q5_NOT_OFFERED;
    }
    virtual int32_t SetDynamicsUp(GtkWidget* widget) { return Q5_NOT_OFFERED; }
    // Answers false for the same kind of reason: -4 converted to bool would become true.
    virtual bool DynamicsValid(GtkWidget* widget) { return false; }
    virtual int32_t DrawLine(GtkWidget* widget, POINT3D* from, POINT3D* to) {
        return Q5_NOT_OFFERED;
    }

    GtkWidget* widget;
    TSCENE3D* scene;
    TPicture* bkImage;
    q5_VIEWPORT* viewport;
    q5_CONTEXT* hostContext;
    int32_t width;
    int32_t height;
    float viewShiftX;
    float viewShiftY;
    float viewZoomX;
    float viewZoomY;
    MATRIX3D objectMatrix;
    uint32_t subView;

protected:
    ~q5_DRIVER() = default;
};

using DriverErrorProc = void (*)(const char* text);
using DriverGetDataProc = uint32_t (*)(TSCENE3D* scene, uint32_t code);

// Still abstract: apart from SetBkImage, the operations it declares are pure, so a concrete driver
// that forgets one cannot be instantiated, whereas a forgotten q5_DRIVER operation usually just
// falls back to its default.
class Q5_EXPORT DRIVER3D : public q5_DRIVER {
public:
    DRIVER3D();

    // Fills the existing position 26 and adds none. Keep `override`, so that a changed signature
    // fails to compile instead of adding a position and shifting SetPos and everything after it.
    int32_t SetBkImage(TPicture* picture) override;

    virtual int32_t SetPos(int32_t x, int32_t y) = 0;
    virtual int32_t PaintVertexes(TOBJ3D* object, unsigned long colour) = 0;
    virtual int32_t PaintPointed(TOBJ3D* object, unsigned long colour) = 0;
    virtual int32_t PaintPointed2(TOBJ3D* object) = 0;
    virtual int32_t PaintShadedPointed(TOBJ3D* object) = 0;
    virtual int32_t PaintClipWired(TOBJ3D* object, unsigned long colour, uint32_t flags) = 0;
    virtual int32_t PaintClipSolid(TOBJ3D* object, const RENDER_SPEC* spec) = 0;
    virtual int32_t PaintColorPoints(TOBJ3D* object, POINT3D* points, int32_t count,
                                     unsigned long* colours) = 0;
    virtual bool LoadTexture(TPicture* picture, bool load, int32_t kind, bool direct) = 0;
    virtual bool UpdateSubTexture(TPicture* picture, int32_t kind, int32_t x, int32_t y, int32_t w,
                                  int32_t h, bool direct) = 0;
    virtual int32_t Notify(DNOTIFY code, uint32_t value) = 0;
    virtual int32_t SetImage(q5_PICTURE* picture) = 0;
    virtual int32_t PaintSprite(TSPRITE* sprite) = 0;

    // Packing matters here: with 8-byte pointers this field starts at 188 + 6 * 4 = 212, which
    // natural alignment would move to 216.
    DriverErrorProc errorProc;
    DriverGetDataProc getDataProc;

protected:
    ~DRIVER3D() = default;
};

#pragma pack(pop)

// Each check gives the offset with 4-byte pointers, then the number of pointers in front, the
// method table pointer included. For width that is 32 and 6, so 8-byte pointers put it at 32 + 6 *
// 4 = 56.
Q5_LAYOUT_CHECKS_BEGIN
Q5_CHECK_OFFSET(q5_DRIVER, widget, 12, 1);
Q5_CHECK_OFFSET(q5_DRIVER, scene, 16, 2);
Q5_CHECK_OFFSET(q5_DRIVER, bkImage, 20, 3);
Q5_CHECK_OFFSET(q5_DRIVER, viewport, 24, 4);
Q5_CHECK_OFFSET(q5_DRIVER, hostContext, 28, 5);
Q5_CHECK_OFFSET(q5_DRIVER, width, 32, 6);
Q5_CHECK_OFFSET(q5_DRIVER, height, 36, 6);
Q5_CHECK_OFFSET(q5_DRIVER, viewShiftX, 40, 6);
Q5_CHECK_OFFSET(q5_DRIVER, viewShiftY, 44, 6);
Q5_CHECK_OFFSET(q5_DRIVER, viewZoomX, 48, 6);
Q5_CHECK_OFFSET(q5_DRIVER, viewZoomY, 52, 6);
Q5_CHECK_OFFSET(q5_DRIVER, objectMatrix, 56, 6);
Q5_CHECK_OFFSET(q5_DRIVER, subView, 184, 6);
static_assert(sizeof(q5_DRIVER) == Q5_OFF(188, 6), "q5_DRIVER header size");
Q5_CHECK_OFFSET(DRIVER3D, errorProc, 188, 6);
Q5_CHECK_OFFSET(DRIVER3D, getDataProc, 192, 7);
static_assert(sizeof(DRIVER3D) == Q5_OFF(196, 8), "DRIVER3D size");
Q5_LAYOUT_CHECKS_END
