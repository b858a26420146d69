// The program-text generators driven by random material settings: which
// maps a material has, their flags, amounts, channels and placements, the
// pictures' alpha, and the number and types of the scene's lights. The
// material cache plans its passes as a paint does; every text it generates
// must compile on this GL, and nothing may be reported (a text that did not
// fit its buffer or did not compile is reported).
//
// It needs a GL context: the driver's objects are linked in and attached to
// a GTK window on $DISPLAY (scripts/fuzz.sh runs it under a private Xvfb).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "drvOpenGL/Q5GL.h"
#include "drvOpenGL/glMaterialData.h"
#include "drvOpenGL/glProgram.h"
#include "fuzz/fuzz_check.h"
#include "host/camera.h"
#include "host/light.h"
#include "host/material.h"
#include "host/picture.h"
#include "host/render_spec.h"
#include "host/scene.h"
#include "host/services.h"
#include "host/viewport.h"
#include "plugin/q5_constants.h"

#include <gtk/gtk.h>

extern "C" intptr_t Q5DLLFunc(uint32_t command, wchar_t* buffer, void* param);

namespace {

constexpr int kWindowSize = 16;
constexpr int kMaxLights = 12;

constexpr int kKinds[] = {kMapDiffuse,  kMapBump,    kMapOpacity,  kMapReflection,
                          kMapSpecular, kMapAmbient, kMapEmission, kMapOcclusion};

// Amounts around the values the generators compare with (none, full, the
// near-full diffuse, more than full) and ones no dialog makes.
const float kAmounts[] = {1.0f, 0.0f, 0.5f, 0.99995f, 0.9999f, 1.5f, -0.25f, NAN};
const host::Placement kPlacements[] = {
    {},
    {2.0f, 2.0f, 0.0f, 0.0f, 0.0f},
    {1.0f, 1.0f, 0.5f, 0.25f, 0.0f},
    {1.0f, 3.0f, 0.0f, 0.0f, 0.7f},
};
const uint16_t kChannels[] = {0, 1, 2, 3, 0, 1, 7, 0xFFFF};

// Reads the input a byte at a time; zeros past its end.
class Bytes {
public:
    Bytes(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    uint8_t Next() { return at_ < size_ ? data_[at_++] : 0; }
    template <typename T, std::size_t N> const T& Pick(const T (&table)[N]) {
        return table[Next() % N];
    }

private:
    const uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

host::Ref<host::Picture> MapPicture(int bits, bool alphaIsTransparency) {
    host::Ref<host::Picture> picture = host::Picture::Filled(4, 4, bits, {90, 140, 200, 128});
    if (alphaIsTransparency)
        picture->Record()->flags |= TPicture::kAlphaIsTransparency;
    return picture;
}

// One GL context for the whole run: a window, the host's services and a
// driver attached to a viewport of an empty scene.
struct Rig {
    Rig() {
        int argc = 0;
        char** argv = nullptr;
        if (std::getenv("DISPLAY") == nullptr || !gtk_init_check(&argc, &argv)) {
            std::fprintf(stderr, "program_text fuzz: no display (run it under Xvfb)\n");
            std::abort();
        }
        window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        area = gtk_drawing_area_new();
        gtk_widget_set_size_request(area, kWindowSize, kWindowSize);
        gtk_container_add(GTK_CONTAINER(window), area);
        gtk_widget_show_all(window);
        gtk_widget_realize(area);
        gdk_flush();
        while (gtk_events_pending())
            gtk_main_iteration_do(FALSE);

        services.GetMessages().SetEcho(false);
        Q5DLLFunc(Q5_ENTRY_REGISTER, reinterpret_cast<wchar_t*>(services.Api()), this);
        char name[] = Q5_DRIVER_NAME;
        gl = static_cast<Q5GL*>(reinterpret_cast<q5_DRIVER*>(
            Q5DLLFunc(Q5_ENTRY_CREATE_DRIVER, reinterpret_cast<wchar_t*>(name), nullptr)));
        FUZZ_CHECK(gl != nullptr);
        FUZZ_CHECK(gl->Attach(area, viewport->Record(), nullptr, 0) == 1);
        FUZZ_CHECK(gl->mExtFlags & Q5GL::kExtFragmentProgram);
        gl->mRenderSpec = &spec;
        for (int bits : {24, 32})
            for (bool alpha : {false, true})
                pictures.push_back(MapPicture(bits, alpha));
    }

    GtkWidget* window = nullptr;
    GtkWidget* area = nullptr;
    host::Services services;
    host::Ref<host::Scene> scene = host::Scene::Create();
    host::Ref<host::Camera> camera = host::Camera::Perspective(
        {0.0f, 0.0f, 10.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 0.5, 1.0, 100.0);
    std::unique_ptr<host::Viewport> viewport =
        std::make_unique<host::Viewport>(scene.get(), camera.get());
    RENDER_SPEC spec = host::MakeRenderSpec(0, 0);
    Q5GL* gl = nullptr;
    std::vector<host::Ref<host::Picture>> pictures;
};

Rig& TheRig() {
    static Rig* rig = new Rig; // lives as long as the process: GL goes with it
    return *rig;
}

LIGHT3D LightOfType(uint8_t byte) {
    switch (byte % 4) {
    case 0:
        return host::PointLight({1.0f, 2.0f, 5.0f}, {1.0f, 1.0f, 1.0f});
    case 1:
        return host::SpotLight({0.0f, 0.0f, 5.0f}, {0.0f, 0.0f, -1.0f}, 0.8f, 0.4f, {1, 1, 1});
    default: {
        LIGHT3D light = host::DirectionalLight({0.0f, 0.0f, -1.0f}, {1.0f, 1.0f, 1.0f});
        light.type = byte % 4 == 2 ? LIGHT3D::kDirectional : LIGHT3D::kDirectional2;
        return light;
    }
    }
}

void SetMaps(Rig& rig, host::Material& material, Bytes& in) {
    for (int kind : kKinds) {
        const uint8_t use = in.Next();
        if (!(use & 1))
            continue;
        host::Picture* picture = rig.pictures[(use >> 1) % rig.pictures.size()].get();
        const uint32_t flags = in.Next() & 0x3F;
        material.SetMap(kind, picture, in.Pick(kAmounts), flags);
        material.SetPlacement(kind, in.Pick(kPlacements));
        material.SetChannel(kind, in.Pick(kChannels));
    }
}

std::string PassTexts(const MATERIAL_DATA& md) {
    std::string texts;
    for (int i = 0; i < MATERIAL_DATA::kMaxPasses; ++i)
        for (const q5_PROGRAM* p : {md.passes[i].vertexProgram, md.passes[i].fragmentProgram})
            if (p != nullptr && p->text != nullptr)
                texts += p->text;
    return texts;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    Rig& rig = TheRig();
    Q5GL& gl = *rig.gl;
    Bytes in(data, size);

    // The lights of this paint, in a scene of their own.
    host::Ref<host::Scene> lights = host::Scene::Create();
    const int count = in.Next() % (kMaxLights + 1);
    for (int i = 0; i < count; ++i)
        lights->AddLight(LightOfType(in.Next()));
    gl.mLightList = lights->Lights().AsList();

    host::Ref<host::Material> material = host::Material::Create();
    material->SetShininess(float(in.Next()) / 2.0f);
    material->SetOpacity(float(in.Next() % 5) / 4.0f);
    material->SetTwoSided(in.Next() & 1);
    SetMaps(rig, *material, in);

    auto* md = new MATERIAL_DATA(&gl, material->Record());
    material->Record()->driverCache = md;
    const int32_t passes = gl.UpdateMTLInfo(md);
    // Planned twice, as two paints do: the second sees no change.
    FUZZ_CHECK(gl.UpdateMTLInfo(md) == passes);
    FUZZ_CHECK(passes >= 0 && passes <= MATERIAL_DATA::kMaxPasses);

    for (const auto& failed : gl.mFailedPrograms)
        std::fprintf(stderr, "did not compile (target 0x%x):\n%s\n", failed.first,
                     failed.second.c_str());
    const std::vector<std::string> errors =
        rig.services.GetMessages().Texts(host::Message::kDriverError);
    for (const std::string& error : errors)
        std::fprintf(stderr, "driver error: %s\n", error.c_str());
    FUZZ_CHECK(gl.mFailedPrograms.empty());
    FUZZ_CHECK(errors.empty());
    for (int32_t i = 0; i < passes; ++i)
        FUZZ_CHECK(md->passes[i].HasItsPrograms());
    FUZZ_CHECK(glGetError() == GL_NO_ERROR);

    // The cache's programs go with it; the program list is empty again.
    const std::string texts = PassTexts(*md);
    material->Record()->driverCache = nullptr;
    delete md;
    if (gl.mProgramList->Count() != 0)
        std::fprintf(stderr, "programs left after the cache went:\n%s\n", texts.c_str());
    FUZZ_CHECK(gl.mProgramList->Count() == 0);
    gl.mLightList = nullptr;
    return 0;
}
