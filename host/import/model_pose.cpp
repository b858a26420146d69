/*
 * Poses a model's meshes in place and measures the result. PoseModel evaluates the animation,
 * deforms vertices through pointers into the meshes and tells each changed mesh that they moved;
 * FrameModel, called afterwards, takes its bounds from the positions as they then stand.
 */
#include "host/import/model_pose.h"

namespace host {

std::vector<Mesh*> ModelObjects(const ImportedModel& model) {
    std::vector<Mesh*> objects;
    if (model.mesh)
        objects.push_back(model.mesh.get());
    if (model.movingMesh)
        objects.push_back(model.movingMesh.get());
    return objects;
}

std::vector<Mesh*> PoseModel(ImportedModel* model, uint32_t animation, double seconds,
                             const DeformOptions& options) {
    if (model->animation == nullptr)
        return {};
    // Deform names objects by their index in this list, so its order must match the animation's
    // numbering. A model that moves as a whole has object 0 alone.
    const std::vector<Mesh*> objects = ModelObjects(*model);
    std::vector<ObjectVertices> vertices;
    for (Mesh* mesh : objects)
        vertices.push_back(
            {mesh->MovablePositions(), mesh->MovableVertexNormals(), mesh->VertexCount()});
    model->animation->Evaluate(animation, seconds);
    std::vector<Mesh*> changed;
    for (const ChangedVertices& c : model->animation->Deform(vertices, options)) {
        objects[c.object]->VerticesMoved();
        changed.push_back(objects[c.object]);
    }
    return changed;
}

bool FrameModel(ImportedModel* model, std::string* error) {
    const std::vector<Mesh*> objects = ModelObjects(*model);
    return MeshBounds(std::vector<const Mesh*>(objects.begin(), objects.end()), &model->centre,
                      &model->radius, error);
}

} // namespace host
