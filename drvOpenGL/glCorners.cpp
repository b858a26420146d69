// What a pass sends per corner: the layout each pass kind decides from the
// pass and the object, and the corner values read through the face records.
// The immediate passes (glPassDraw.cpp) and the mesh cache
// (glMeshCache.cpp) both draw from these.
#include "drvOpenGL/glCorners.h"

#include "drvOpenGL/Q5GL.h"
#include "drvOpenGL/glMaterialData.h"
#include "drvOpenGL/glPass.h"

namespace {

using q5gl::CornerLayout;

const GLfloat kWhite[3] = {1.0f, 1.0f, 1.0f};

// Texture coordinates of one UV channel, when the object has them.
bool HasChannel(TOBJ3D* obj, int channel) {
    // Both start null, so a channel for which the call fills in nothing counts as absent, as does
    // one with only half of its data.
    uint32_t** indices = nullptr;
    float* coords = nullptr;
    obj->TexCoordChannel(channel, &indices, &coords);
    return indices != nullptr && coords != nullptr;
}

} // namespace

namespace q5gl {

// Only the two vertex colour kinds take room; colours that go into GL's material add no floats.
// Vertex colours, tangents and two channels give 6 + 4 + 6 + 2 * 2 = 20.
int CornerLayout::Stride() const {
    int stride = 6 + (HasVertexColour() ? 4 : 0) + (tangents ? 6 : 0);
    for (int16_t c : channel)
        stride += c >= 0 ? 2 : 0;
    return stride;
}

int CornerLayout::ColourOffset() const { return HasVertexColour() ? 6 : -1; }

int CornerLayout::UnitOffset(int unit) const {
    if (channel[unit] < 0)
        return -1;
    // Units without a channel leave no gap, so only the active units below this one count. With
    // vertex colours and channels on units 0 and 2, unit 2 starts at 6 + 4 + 2 = 12.
    int offset = 6 + (HasVertexColour() ? 4 : 0);
    for (int i = 0; i < unit; ++i)
        offset += channel[i] >= 0 ? 2 : 0;
    return offset;
}

// Holds only while the tangents come last in a corner: a stride of 20 puts them at 14.
int CornerLayout::TangentOffset() const { return tangents ? Stride() - 6 : -1; }

// The channel arrays stay the object's and are only pointed to here. Read() uses the index table
// without a null check, so the layout must have been built for this same object, where
// HasChannel() has vouched for each channel it names.
CornerSource::CornerSource(TOBJ3D* obj, const CornerLayout& layout) : obj_(obj), layout_(layout) {
    for (int i = 0; i < CornerLayout::kUnits; ++i) {
        if (layout.channel[i] >= 0)
            obj->TexCoordChannel(layout.channel[i], &channels_[i].indices, &channels_[i].coords);
    }
}

// Two corner numbers are in play: c counts within the triangle and picks the normal, while k
// counts within the polygon and picks the vertex. The results point into the object's own arrays
// and are valid only as long as those are.
inline void CornerSource::PlaceCorner(const FaceRecord& face, int f, int c, uint16_t k,
                                      const GLfloat*& position, const GLfloat*& normal) const {
    position = &obj_->vertices[obj_->polygonVertices[face.polygon][k]].x;
    normal =
        layout_.smooth ? &obj_->normalEntries[face.normal[c]].normal->x : &obj_->faceNormals[f].x;
}

void CornerSource::Place(int f, int c, const GLfloat*& position, const GLfloat*& normal) const {
    PlaceCorner(obj_->faces[f], f, c, Q5GL::GetTriV(obj_, f)[c], position, normal);
}

CornerSource::MovingSources CornerSource::Sources(int f, int c) const {
    const FaceRecord& face = obj_->faces[f];
    const uint16_t k = Q5GL::GetTriV(obj_, f)[c];
    const uint32_t vertex = obj_->polygonVertices[face.polygon][k];
    // With face normals the face number stands in, so corners of faces 4 and 5 on the same vertex
    // differ here. Smooth corners that share a normal entry match, unless tangents tell their
    // faces apart.
    const uint32_t normal = layout_.smooth ? face.normal[c] : uint32_t(f);
    return {vertex, normal, layout_.tangents ? uint32_t(f) : kNoFace};
}

void CornerSource::Read(int f, int c, Corner& out) const {
    const FaceRecord& face = obj_->faces[f];
    const uint32_t polygon = face.polygon;
    const uint16_t k = Q5GL::GetTriV(obj_, f)[c];
    PlaceCorner(face, f, c, k, out.position, out.normal);
    for (int i = 0; i < CornerLayout::kUnits; ++i) {
        out.uv[i] = nullptr;
        if (layout_.channel[i] < 0)
            continue;
        const uint32_t* list = channels_[i].indices[polygon];
        // Two floats per coordinate pair: index 7 starts at float 14.
        if (list != nullptr)
            out.uv[i] = channels_[i].coords + 2 * std::size_t(list[k]);
    }
    // Without colours out.colour is left unwritten, so a reused Corner still holds its previous
    // values.
    if (layout_.colour != CornerLayout::kNoColour)
        Colour(polygon, k, out.colour);
}

void CornerSource::Colour(uint32_t polygon, uint16_t k, GLfloat out[4]) const {
    const float* diffuse = layout_.diffuse;
    POINT3D colour{diffuse[0], diffuse[1], diffuse[2]};
    switch (layout_.colour) {
    case CornerLayout::kCornerColours: {
        // A polygon without a colour list shows white corners.
        const uint32_t* list = obj_->colourIndices[polygon];
        POINT3D corner = list != nullptr ? obj_->colours[list[k]] : POINT3D{1.0f, 1.0f, 1.0f};
        if (obj_->polygonColours != nullptr) {
            const POINT3D p = obj_->polygonColours[polygon];
            corner = {corner.x * p.x, corner.y * p.y, corner.z * p.z};
        }
        // The factors multiply per component: corner (1, 0.5, 0), polygon (0.5, 0.5, 1) and
        // diffuse (1, 1, 0.5) give (0.5, 0.25, 0).
        colour = {corner.x * diffuse[0], corner.y * diffuse[1], corner.z * diffuse[2]};
        break;
    }
    case CornerLayout::kPolygonColours:
    case CornerLayout::kPolygonMaterial: {
        // No null check: UniversalLayout() picks these two kinds only when the object has polygon
        // colours.
        const POINT3D p = obj_->polygonColours[polygon];
        colour = {p.x * diffuse[0], p.y * diffuse[1], p.z * diffuse[2]};
        break;
    }
    case CornerLayout::kHighlightMaterial: // the driver's colour at every corner
    case CornerLayout::kNoColour:
        break;
    }
    out[0] = colour.x;
    out[1] = colour.y;
    out[2] = colour.z;
    out[3] = layout_.alpha;
}

void CornerSource::Tangents(int f, GLfloat out[6]) const {
    // Zeroed first, so an object without records still yields six defined floats.
    TangentRecord t{};
    if (obj_->tangents != nullptr)
        std::memcpy(&t, &obj_->tangents[f], sizeof t);
    const GLfloat values[6] = {t.b.x, t.b.y, t.b.z, -t.a.x, -t.a.y, -t.a.z};
    std::memcpy(out, values, sizeof values);
}

// GL keeps the last colour sent, which would tint whatever is drawn next without a colour of its
// own. The material kinds reset it too, and glColor3fv also puts alpha back to 1.
void EndVertexColours(const CornerLayout& layout) {
    if (layout.colour != CornerLayout::kNoColour)
        glColor3fv(kWhite);
}

} // namespace q5gl

// The flag overrides the kind, so a flagged pass of any kind takes the universal routine.
PassRoutine RoutineOf(const GLPASS& p) {
    if (p.flags & GLPASS::kUniversal)
        return PassRoutine::kUniversal;
    switch (p.kind) {
    case GLPASS::kFixedTextured:
        return PassRoutine::kTextured;
    case GLPASS::kReflection:
        return PassRoutine::kReflection;
    case GLPASS::kUnbumped:
    case GLPASS::kBump:
    case GLPASS::kBumpReflection:
        return PassRoutine::kUniversal;
    default:
        return PassRoutine::kPlain;
    }
}

// Must follow the same precedence as RoutineOf(): a flagged pass goes by its tangent flag alone,
// whatever its kind. An unflagged kUnbumped pass is universal too, but sends none.
bool SendsTangents(const GLPASS& p) {
    if (p.flags & GLPASS::kUniversal)
        return (p.flags & GLPASS::kTangents) != 0;
    return p.kind == GLPASS::kBump || p.kind == GLPASS::kBumpReflection;
}

CornerLayout Q5GL::PassLayout(SHADEINFO& si, const GLPASS& p) {
    switch (RoutineOf(p)) {
    case PassRoutine::kUniversal:
        return UniversalLayout(si, SendsTangents(p), p.mtlpass);
    case PassRoutine::kTextured:
        // Textured passes need a material here; si.mtl is not checked.
        return TexturedLayout(si, si.mtl->maps[kMapDiffuse].channel);
    case PassRoutine::kReflection:
    case PassRoutine::kPlain:
        break;
    }
    return PlainLayout(si);
}

CornerLayout Q5GL::PlainLayout(const SHADEINFO& si) {
    CornerLayout layout;
    layout.smooth = si.smooth;
    return layout;
}

CornerLayout Q5GL::TexturedLayout(const SHADEINFO& si, int channel) {
    CornerLayout layout = PlainLayout(si);
    // Without the channel's data: positions and normals only.
    if (HasChannel(si.obj, channel))
        layout.channel[0] = int16_t(channel);
    return layout;
}

CornerLayout Q5GL::UniversalLayout(SHADEINFO& si, bool tangents, MTLPASS* mp) {
    TOBJ3D* const obj = si.obj;
    CornerLayout layout = PlainLayout(si);
    // Built on first demand, which changes the object, so this must run before a CornerSource
    // reads its tangents.
    if (tangents && obj->tangents == nullptr)
        obj->MakeTangents();
    layout.tangents = tangents && glVertexAttrib3fvARB != nullptr;
    // Every coordinate set of the program gets its own channel.
    const int sets = mp != nullptr ? mp->coordSets : 0;
    // A unit whose channel has no data keeps -1 and the later ones keep their numbers, so
    // coordinate set i always belongs to unit i.
    for (int i = 0; i < sets && i < MTLPASS::kMaxUnits && i < CornerLayout::kUnits; ++i) {
        if (glMultiTexCoord2fvARB != nullptr && HasChannel(obj, mp->coordChannel[i]))
            layout.channel[i] = int16_t(mp->coordChannel[i]);
    }

    const bool cornerColours = obj->colourIndices != nullptr && obj->colours != nullptr;
    // The colour factors keep their defaults on this path, so a change of the driver's diffuse
    // colour does not alter the cache key of a layout that sends no colours.
    if (!cornerColours && obj->polygonColours == nullptr)
        return layout;
    const bool program = mp != nullptr && mp->vertexProgram != nullptr;
    const float alpha = si.rs->alphaFactor;
    layout.diffuse[0] = mDiffuseColor.x;
    layout.diffuse[1] = mDiffuseColor.y;
    layout.diffuse[2] = mDiffuseColor.z;
    layout.alpha = alpha;
    // Corner colours win over polygon colours, which Colour() then multiplies in. A highlighted
    // object leaves the arrays altogether, as its layout fails InArrays().
    if (cornerColours) {
        layout.colour = (obj->displayFlags & TOBJ3D::kHighlighted)
                            ? CornerLayout::kHighlightMaterial
                            : CornerLayout::kCornerColours;
    } else if (program || si.lit) {
        // Polygon colours on a lit pass reach GL as the material's diffuse
        // colour: glColor does nothing while lighting is on without colour
        // material. Standing in for a lit pass's diffuse colour, a polygon
        // colour keeps the opacity the material was selected with.
        layout.colour = CornerLayout::kPolygonMaterial;
        // Opacity 0.5 with an alpha factor of 0.8 gives 0.4; with a vertex program the alpha stays
        // 0.8.
        if (!program)
            layout.alpha = si.mtl->opacity * alpha;
    } else {
        // Unlit and without a program, glColor takes effect, so these colours can be baked into
        // arrays.
        layout.colour = CornerLayout::kPolygonColours;
    }
    return layout;
}
