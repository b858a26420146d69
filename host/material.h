// The reference host's materials (MATERIAL3D as the driver sees it).
//
// Operations at their positions: 0 destroy, 1 AddRef, 2 Release, 39 colour
// mix. A material holds a reference on the picture of each of its maps.
#pragma once

#include <cstdint>

#include "host/picture.h"
#include "host/ref.h"
#include "plugin/records/material.h"

namespace host {

// Placement of a map's texture coordinates: scaled, then rotated by `angle`
// (radians, counter-clockwise), then offset.
struct Placement {
    float uscale = 1.0f;
    float vscale = 1.0f;
    float uoffset = 0.0f;
    float voffset = 0.0f;
    float angle = 0.0f;
};

class Material {
public:
    // A grey material: ambient and diffuse `diffuse`, no specular, no
    // emission, shininess 32, specular level 1, opaque, one-sided, no maps.
    static Ref<Material> Create(POINT3D diffuse = {0.8f, 0.8f, 0.8f});

    MATERIAL3D* Record() { return &record_; }
    const MATERIAL3D* Record() const { return &record_; }
    static Material* From(const void* record) {
        return reinterpret_cast<Material*>(const_cast<void*>(record));
    }

    Material& SetAmbient(POINT3D c);
    Material& SetDiffuse(POINT3D c);
    // The program colour and the fixed-pipeline colour alike; set the
    // record's fixedSpecular / fixedEmission apart where they must differ.
    Material& SetSpecular(POINT3D c);
    Material& SetEmissive(POINT3D c);
    Material& SetShininess(float s);
    Material& SetSpecularLevel(float level);
    Material& SetOpacity(float opacity);
    Material& SetTwoSided(bool twoSided);
    Material& SetWireframe(bool wireframe);

    MAP3D& Map(int kind) { return record_.maps[kind]; }
    const MAP3D& Map(int kind) const { return record_.maps[kind]; }
    Picture* MapPicture(int kind) const { return pictures_[kind].get(); }
    // Gives map `kind` a picture, its amount and flags, and marks the map in
    // use; a null picture takes the picture away and clears the mark.
    Material& SetMap(int kind, Picture* picture, float amount = 1.0f, uint32_t flags = 0);
    // Sets the placement fields and the texture matrix that follows from
    // them (row-vector convention: (u, v, 1) x matrix).
    Material& SetPlacement(int kind, const Placement& placement);
    Material& SetChannel(int kind, uint16_t channel);

    // The colour mix (position 39): the colour the driver multiplies with map
    // `kind`'s texel. With a' = min(amount, 1):
    // - map flag 0x08 (multiply with the material colour): a x a', the colour
    //   scaled by the map's strength (the colour itself at full strength);
    // - otherwise (blend by amount): (a', a', a'), the texel's share of the
    //   blend, the material colour's share (1 - a') being the driver's.
    // A kind outside 0..25 answers `a` unchanged. `b` is not read: the driver
    // passes a scratch colour there.
    POINT3D ColourMix(int32_t kind, const POINT3D& a, const POINT3D& b) const;

    // A stand-in for faces, lines and points a file gives no material:
    // its colour is the viewer's, not the file's (host-side only).
    void SetStandIn(bool standIn) { standIn_ = standIn; }
    bool IsStandIn() const { return standIn_; }

    int32_t AddRef() { return ++refs_; }
    int32_t Release();
    static int LiveCount();

private:
    Material();
    ~Material();
    Material(const Material&) = delete;
    Material& operator=(const Material&) = delete;

    MATERIAL3D record_; // must stay first: the driver sees this
    int32_t refs_ = 1;
    bool standIn_ = false;
    Ref<Picture> pictures_[kMapCount];
};

} // namespace host
