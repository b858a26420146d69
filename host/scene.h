// The reference host's scene (TSCENE3D as the driver sees it) with its
// settings records, lights, materials, section and selection record.
//
// Operations at their positions: 0 destroy, 1 AddRef, 2 Release, 86 colour
// by number, 205 driver-change notification.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "host/host_list.h"
#include "host/material.h"
#include "host/ref.h"
#include "host/section.h"
#include "plugin/records/light.h"
#include "plugin/records/scene.h"

namespace host {

class Scene {
public:
    // Default colour of number 33, the highlight colour: yellow.
    static constexpr uint32_t kDefaultHighlight = 0x0000FFFF;

    // Settings: largest texture 4096, smoothing on, nicest perspective, scene
    // lights used, smooth shading and specular highlights on, code 4 answer
    // 32, wide lines 2 pixels, background layout 0; second background colour
    // 0x000000. No lights, materials, section or selection; ambient light and
    // base colour black.
    static Ref<Scene> Create();

    TSCENE3D* Record() { return &record_; }
    static Scene* From(const void* record) {
        return reinterpret_cast<Scene*>(const_cast<void*>(record));
    }
    SceneSettings& Settings() { return settings_; }
    SecondSceneSettings& Settings2() { return settings2_; }

    // The scene keeps its own copy of the light record; the pointer stays
    // valid until the light is removed or the scene goes.
    LIGHT3D* AddLight(const LIGHT3D& light);
    void RemoveLight(LIGHT3D* light);
    HostList& Lights() { return *lights_; }

    // The scene holds a reference on each of its materials.
    void AddMaterial(Material* material);
    void RemoveMaterial(Material* material);
    HostList& Materials() { return *materials_; }

    void SetSection(Section* section);
    // The selection record's material (its diffuse map gets a transparent
    // border).
    void SetSelectedMaterial(Material* material);
    void SetAmbientLight(POINT3D colour) { record_.ambientLight = colour; }
    void SetBaseColour(POINT3D colour) { record_.baseColour = colour; }

    // Position 86: packed 0x00BBGGRR colours by number; 0 for numbers never
    // set.
    void SetColour(int32_t number, uint32_t colour) { colours_[number] = colour; }
    uint32_t ColourByNumber(int32_t number) const;
    // Position 205 calls so far.
    int DriverChangeCount() const { return driverChanges_; }
    void NoteDriverChange() { ++driverChanges_; }

    int32_t AddRef() { return ++refs_; }
    int32_t Release();
    static int LiveCount();

private:
    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    TSCENE3D record_; // must stay first: the driver sees this
    int32_t refs_ = 1;
    SceneSettings settings_;
    SecondSceneSettings settings2_;
    SelectionRecord selection_;
    HostList* lights_;
    HostList* materials_;
    std::vector<std::unique_ptr<LIGHT3D>> lightRecords_;
    std::vector<Ref<Material>> materialRefs_;
    Ref<Section> section_;
    Ref<Material> selected_;
    std::map<int32_t, uint32_t> colours_;
    int driverChanges_ = 0;
};

} // namespace host
