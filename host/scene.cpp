/*
 * Implements the scene as a reference-counted object whose first member is the record the driver
 * sees. The driver calls through the record's table, and each thunk turns the record pointer back
 * into the Scene and forwards to a method. Lights, materials, section and selected material are
 * kept twice: as owned C++ objects and as plain pointers in the record or its lists. The setters
 * must keep the two in step, because the record pointers own nothing.
 */
#include "host/scene.h"

#include <algorithm>

#include "host/slot_table.h"

namespace host {
namespace {
struct SceneTag {
    static constexpr const char kName[] = "scene";
};

Scene* Self(const void* record) { return Scene::From(record); }

// Drops references until none is left, whoever holds them, so no Ref to the scene may be used
// afterwards. Release returns 0 after deleting, which ends the loop without touching the freed
// object.
void DestroyThunk(const void* self) {
    while (Self(self)->Release() > 0) {
    }
}
int32_t AddRefThunk(const void* self) { return Self(self)->AddRef(); }
int32_t ReleaseThunk(const void* self) { return Self(self)->Release(); }
uint32_t ColourThunk(const void* self, int32_t number) {
    return Self(self)->ColourByNumber(number);
}
void DriverChangedThunk(const void* self, int32_t, int32_t) { Self(self)->NoteDriverChange(); }

using SceneTable = SlotTable<SceneTag, 208>;

const SceneTable& Table() {
    // Built once on first use and then shared by all scenes, so the table pointer stored in a
    // record stays valid as long as scenes exist.
    static const SceneTable table = [] {
        SceneTable t;
        t.Set(0, &DestroyThunk)
            .Set(1, &AddRefThunk)
            .Set(2, &ReleaseThunk)
            .Set(TSCENE3D::kColourByNumber, &ColourThunk)
            .Set(TSCENE3D::kDriverChanged, &DriverChangedThunk);
        return t;
    }();
    return table;
}

int gLiveScenes = 0;
} // namespace

Scene::Scene()
    : record_{}, settings_{}, settings2_{}, selection_{}, lights_(HostList::Create()),
      materials_(HostList::Create()) {
    // These pointers lead into this same object and its two lists. That is why a scene cannot be
    // copied: a copy's record would still point at the first scene's settings.
    record_.vtable = Table().Table();
    record_.lights = lights_->AsList();
    record_.materials = materials_->AsList();
    record_.settings = &settings_;
    record_.settings2 = &settings2_;
    record_.selection = &selection_;

    settings_.code4 = 32;
    settings_.maxTextureSize = 4096;
    settings_.textureSmoothing = 1;
    settings_.nicestPerspective = 1;
    settings_.flags = SceneSettings::kSmoothShading | SceneSettings::kSpecularHighlights;
    settings_.wideLineWidth = 2.0f;
    colours_[TSCENE3D::kHighlightColour] = kDefaultHighlight;
    ++gLiveScenes;
}

Scene::~Scene() {
    lights_->Release();
    materials_->Release();
    --gLiveScenes;
}

int Scene::LiveCount() { return gLiveScenes; }

int32_t Scene::Release() {
    if (--refs_ == 0) {
        delete this;
        return 0;
    }
    return refs_;
}

Ref<Scene> Scene::Create() { return Ref<Scene>::Adopt(new Scene()); }

LIGHT3D* Scene::AddLight(const LIGHT3D& light) {
    // Each light has its own allocation, so its address survives growth of the vector; the list
    // and the caller both keep that address.
    lightRecords_.push_back(std::make_unique<LIGHT3D>(light));
    LIGHT3D* record = lightRecords_.back().get();
    lights_->Append(record);
    return record;
}

void Scene::RemoveLight(LIGHT3D* light) {
    // The list entry goes first, while the record still exists; the erase then frees it.
    lights_->Remove(light);
    lightRecords_.erase(std::remove_if(lightRecords_.begin(), lightRecords_.end(),
                                       [light](const auto& r) { return r.get() == light; }),
                        lightRecords_.end());
}

void Scene::AddMaterial(Material* material) {
    if (material == nullptr)
        return;
    // Adding the same material twice takes two references, and each RemoveMaterial call gives back
    // one.
    materialRefs_.push_back(Ref<Material>::Share(material));
    materials_->Append(material->Record());
}

void Scene::RemoveMaterial(Material* material) {
    auto found = std::find_if(materialRefs_.begin(), materialRefs_.end(),
                              [material](const Ref<Material>& m) { return m.get() == material; });
    if (found == materialRefs_.end())
        return;
    // Must come before the erase, which may drop the last reference and so destroy the material
    // whose record is needed here.
    materials_->Remove(material->Record());
    materialRefs_.erase(found);
}

void Scene::SetSection(Section* section) {
    // Share takes the new reference before the assignment drops the old one, so setting the
    // current section again does not destroy it.
    section_ = Ref<Section>::Share(section);
    record_.section = section != nullptr ? section->Record() : nullptr;
}

void Scene::SetSelectedMaterial(Material* material) {
    selected_ = Ref<Material>::Share(material);
    selection_.material = material != nullptr ? material->Record() : nullptr;
}

uint32_t Scene::ColourByNumber(int32_t number) const {
    auto found = colours_.find(number);
    return found != colours_.end() ? found->second : 0;
}

} // namespace host
