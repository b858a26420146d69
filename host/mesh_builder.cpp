/*
 * Collects vertices, polygons, lines and attributes, then turns them into a Mesh in one go. The
 * setters only store their input, so mismatched sizes and bad vertex indices come to light in
 * Build, which runs Check first and returns null with a message on the first mismatch. The Build
 * steps then index arrays without checks of their own. BuildFaces must run before the steps for
 * normals, edges and colours, because they read the faces and corner numbers it makes. The record
 * is bound to the arrays last, once they have stopped growing.
 */
#include "host/mesh_builder.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "host/vec_math.h"

namespace host {
namespace {

// Clamping comes first because a float outside 0 to 1 would not fit the byte. 0.5 gives 127.5,
// which lround takes away from zero to 128.
uint8_t ColourByte(float c) { return uint8_t(std::lround(std::clamp(c, 0.0f, 1.0f) * 255.0f)); }

Rgb8 ColourBytes(const POINT3D& c) { return {ColourByte(c.x), ColourByte(c.y), ColourByte(c.z)}; }

// Makes error texts such as "no material for polygon 4"; the number counts from 0, like the
// indices the Add methods return.
std::string Describe(const char* what, std::size_t index) {
    return std::string(what) + " " + std::to_string(index);
}

} // namespace

uint32_t MeshBuilder::AddVertex(POINT3D position) {
    positions_.push_back(position);
    return uint32_t(positions_.size() - 1);
}

// The first of these vertices gets the index that equals the vertex count before the call, so
// earlier indices stay valid.
MeshBuilder& MeshBuilder::AddVertices(const std::vector<POINT3D>& positions) {
    positions_.insert(positions_.end(), positions.begin(), positions.end());
    return *this;
}

uint32_t MeshBuilder::AddPolygon(const std::vector<uint32_t>& corners) {
    Polygon polygon;
    polygon.corners = corners;
    polygons_.push_back(std::move(polygon));
    return uint32_t(polygons_.size() - 1);
}

MeshBuilder& MeshBuilder::AddTriangles(const std::vector<uint32_t>& indices) {
    // One or two indices left over at the end are dropped: 7 indices give two triangles and the
    // seventh is ignored.
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3)
        AddPolygon({indices[i], indices[i + 1], indices[i + 2]});
    return *this;
}

MeshBuilder& MeshBuilder::SetDefaultMaterial(Material* material) {
    // A plain pointer without a reference: the caller must keep the material alive until Build,
    // where the mesh takes references of its own. The same holds for polygon and line materials.
    defaultMaterial_ = material;
    return *this;
}

MeshBuilder& MeshBuilder::SetPolygonMaterial(uint32_t polygon, Material* material) {
    // at() throws std::out_of_range for an unknown index, so the polygon has to be added before
    // its attributes are set.
    polygons_.at(polygon).material = material;
    // Set even when material is null, and not cleared again: from here on Check wants a material
    // for every polygon, its own or the default.
    anyPolygonMaterial_ = true;
    return *this;
}

MeshBuilder& MeshBuilder::SetPolygonColour(uint32_t polygon, POINT3D colour) {
    polygons_.at(polygon).hasColour = true;
    polygons_.at(polygon).colour = colour;
    anyPolygonColour_ = true;
    return *this;
}

MeshBuilder& MeshBuilder::SetWireColour(uint32_t polygon, Rgb8 colour) {
    polygons_.at(polygon).hasWire = true;
    polygons_.at(polygon).wire = colour;
    return *this;
}

MeshBuilder& MeshBuilder::MarkPolygon(uint32_t polygon) {
    polygons_.at(polygon).marked = true;
    return *this;
}

MeshBuilder& MeshBuilder::SetVertexColours(const std::vector<POINT3D>& colours) {
    // The count is compared with the vertices only in Build, so colours may be set before the
    // vertices are added.
    vertexColours_ = colours;
    return *this;
}

MeshBuilder& MeshBuilder::SetDisplayFlags(uint32_t flags) {
    displayFlags_ = flags;
    return *this;
}

MeshBuilder& MeshBuilder::SmoothNormals() {
    // Given vertex normals win over computed ones: after SetVertexNormals and FlatNormals, a call
    // to SmoothNormals brings the given normals back.
    normals_ = vertexNormals_.empty() ? NormalMode::kSmooth : NormalMode::kGiven;
    return *this;
}

MeshBuilder& MeshBuilder::FlatNormals() {
    normals_ = NormalMode::kFlat;
    return *this;
}

MeshBuilder& MeshBuilder::NoNormals() {
    normals_ = NormalMode::kNone;
    return *this;
}

MeshBuilder& MeshBuilder::SetVertexNormals(const std::vector<POINT3D>& normals) {
    vertexNormals_ = normals;
    normals_ = NormalMode::kGiven;
    return *this;
}

MeshBuilder::ChannelInput& MeshBuilder::ChannelAt(int channel) {
    // Asking for channel 2 first also creates channels 0 and 1, which stay empty and which Check
    // passes over. Growing the vector moves its elements, so the returned reference holds only
    // until the next growth.
    if (std::size_t(channel) >= channels_.size())
        channels_.resize(std::size_t(channel) + 1);
    return channels_[std::size_t(channel)];
}

MeshBuilder& MeshBuilder::SetVertexUvs(int channel, const std::vector<Uv>& uvs) {
    ChannelInput& c = ChannelAt(channel);
    c.perVertex = true;
    c.coords = uvs;
    c.perPolygon.clear();
    return *this;
}

MeshBuilder& MeshBuilder::SetCornerUvs(int channel, const std::vector<Uv>& coords,
                                       const std::vector<std::vector<uint32_t>>& perPolygon) {
    ChannelInput& c = ChannelAt(channel);
    c.perVertex = false;
    c.coords = coords;
    c.perPolygon = perPolygon;
    return *this;
}

uint32_t MeshBuilder::AddLine(const std::vector<uint32_t>& vertices) {
    Line line;
    line.vertices = vertices;
    lines_.push_back(std::move(line));
    return uint32_t(lines_.size() - 1);
}

MeshBuilder& MeshBuilder::SetLineColour(uint32_t line, POINT3D colour) {
    lines_.at(line).hasColour = true;
    lines_.at(line).colour = colour;
    anyLineColour_ = true;
    return *this;
}

MeshBuilder& MeshBuilder::SetLineMaterial(uint32_t line, Material* material) {
    lines_.at(line).material = material;
    anyLineMaterial_ = true;
    return *this;
}

MeshBuilder& MeshBuilder::UseCommonLineLength() {
    commonLineLength_ = true;
    return *this;
}

MeshBuilder& MeshBuilder::AlwaysPublishCornerOrder() {
    alwaysCorners_ = true;
    return *this;
}

MeshBuilder& MeshBuilder::WithTangents() {
    tangents_ = true;
    return *this;
}

// Stops at the first mismatch and leaves its text in error_. What passes here is what the const
// Build steps rely on when they index positions, coordinates and materials directly.
bool MeshBuilder::Check() {
    const std::size_t vertices = positions_.size();
    for (std::size_t p = 0; p < polygons_.size(); ++p) {
        const Polygon& polygon = polygons_[p];
        // Fewer than 3 corners make no face, and corner numbers are stored in 16 bits, hence the
        // upper limit.
        if (polygon.corners.size() < 3 || polygon.corners.size() > 0xFFFF) {
            error_ = Describe("need 3 to 65535 corners in polygon", p);
            return false;
        }
        for (uint32_t v : polygon.corners) {
            if (v >= vertices) {
                error_ = Describe("vertex index out of range in polygon", p);
                return false;
            }
        }
        // BuildColours calls Record() on the polygon's own or the default material once the
        // material table is wanted, so one of the two must exist.
        if (anyPolygonMaterial_ && polygon.material == nullptr && defaultMaterial_ == nullptr) {
            error_ = Describe("no material for polygon", p);
            return false;
        }
    }
    if (!vertexColours_.empty() && vertexColours_.size() != vertices) {
        error_ = "need one vertex colour per vertex";
        return false;
    }
    if (normals_ == NormalMode::kGiven && vertexNormals_.size() != vertices) {
        error_ = "need one normal per vertex";
        return false;
    }
    for (std::size_t c = 0; c < channels_.size(); ++c) {
        const ChannelInput& channel = channels_[c];
        if (channel.perVertex) {
            if (channel.coords.size() != vertices) {
                error_ = Describe("need one coordinate per vertex in channel", c);
                return false;
            }
            continue;
        }
        // A channel that exists only because a higher one was asked for; it needs no index list
        // per polygon.
        if (channel.coords.empty() && channel.perPolygon.empty())
            continue;
        if (channel.perPolygon.size() != polygons_.size()) {
            error_ = Describe("need one index list per polygon in channel", c);
            return false;
        }
        for (std::size_t p = 0; p < polygons_.size(); ++p) {
            const auto& list = channel.perPolygon[p];
            // An empty list is valid and means that this polygon has no coordinates here.
            if (!list.empty() && list.size() != polygons_[p].corners.size()) {
                error_ = Describe("need one coordinate index per corner in channel", c);
                return false;
            }
            for (uint32_t i : list) {
                if (i >= channel.coords.size()) {
                    error_ = Describe("coordinate index out of range in channel", c);
                    return false;
                }
            }
        }
    }
    for (std::size_t l = 0; l < lines_.size(); ++l) {
        const Line& line = lines_[l];
        // Per-line point counts are stored as uint16_t, so a longer line would lose its upper
        // bits.
        if (line.vertices.size() > 0xFFFF) {
            error_ = Describe("more than 65535 points in line", l);
            return false;
        }
        for (uint32_t v : line.vertices) {
            if (v >= vertices) {
                error_ = Describe("vertex index out of range in line", l);
                return false;
            }
        }
        if (commonLineLength_ && line.vertices.size() != lines_[0].vertices.size()) {
            error_ = "lines differ in length but share the common length";
            return false;
        }
    }
    return true;
}

// Cuts each polygon into a fan around its corner 0. A pentagon gives the corner triples (0, 1, 2),
// (0, 2, 3) and (0, 3, 4). faces_, faceNormals_ and the triples in corners_ grow in step, so index
// f means the same face in each of them.
void MeshBuilder::BuildFaces(Mesh& mesh) const {
    bool plainOrder = true;
    for (uint32_t p = 0; p < polygons_.size(); ++p) {
        const Polygon& polygon = polygons_[p];
        mesh.polygons_.push_back(polygon.corners);
        // With the limit of 65535 corners k ends at 65533, so both k and k + 1 fit in 16 bits.
        for (uint16_t k = 1; k + 1u < polygon.corners.size(); ++k) {
            FaceRecord face{};
            face.polygon = p;
            face.flags = polygon.marked ? uint8_t(FaceRecord::kMarked) : uint8_t(0);
            mesh.faces_.push_back(face);
            const uint16_t corners[3] = {0, k, uint16_t(k + 1)};
            mesh.corners_.insert(mesh.corners_.end(), corners, corners + 3);
            // Turns false at the first face with k = 2, such as (0, 2, 3) in a quad; a mesh of
            // triangles alone keeps it true.
            plainOrder = plainOrder && k == 1;

            const POINT3D& a = positions_[polygon.corners[corners[0]]];
            const POINT3D& b = positions_[polygon.corners[corners[1]]];
            const POINT3D& c = positions_[polygon.corners[corners[2]]];
            mesh.faceNormals_.push_back(Normalized(Cross(Sub(b, a), Sub(c, a))));
        }
    }
    mesh.publishCorners_ = alwaysCorners_ || !plainOrder;
}

// Fills normals_, the entries that pair a normal with a vertex, and the entry numbers in each
// face. Entries hold pointers into mesh.normals_, so that vector must not reallocate after the
// first entry is made.
void MeshBuilder::BuildNormals(Mesh& mesh) const {
    const std::size_t vertices = positions_.size();
    switch (normals_) {
    case NormalMode::kNone:
        // Leaves before any entry is made, so the entry colours stay empty too.
        return;
    case NormalMode::kGiven:
        mesh.normals_ = vertexNormals_;
        break;
    case NormalMode::kSmooth: {
        // Each face adds its unit normal weighted by its angle at the vertex,
        // so that the way a polygon is cut into faces does not matter.
        std::vector<POINT3D> sum(vertices, POINT3D{0, 0, 0});
        for (uint32_t f = 0; f < mesh.faces_.size(); ++f) {
            const POINT3D& n = mesh.faceNormals_[f];
            for (int corner = 0; corner < 3; ++corner) {
                const POINT3D& p = positions_[mesh.FaceVertex(f, corner)];
                const POINT3D a = Sub(positions_[mesh.FaceVertex(f, (corner + 1) % 3)], p);
                const POINT3D b = Sub(positions_[mesh.FaceVertex(f, (corner + 2) % 3)], p);
                // atan2 of the cross product's length and the dot product gives the angle from 0
                // to pi without dividing by edge lengths, so an edge of length zero adds 0 instead
                // of a NaN. A square's corner cut by the diagonal adds 45 + 45 degrees, the same
                // 90 as an uncut corner.
                const float angle = std::atan2(Length(Cross(a, b)), Dot(a, b));
                POINT3D& s = sum[mesh.FaceVertex(f, corner)];
                s = Add(s, Scale(n, angle));
            }
        }
        for (const POINT3D& s : sum)
            mesh.normals_.push_back(Normalized(s));
        break;
    }
    case NormalMode::kFlat: {
        // One normal per polygon, one entry per polygon corner.
        mesh.normals_.reserve(polygons_.size()); // entries point into it
        std::vector<uint32_t> firstEntry;
        for (uint32_t p = 0; p < polygons_.size(); ++p) {
            POINT3D n{0, 0, 0};
            const auto& corners = polygons_[p].corners;
            // The cross products are summed before normalizing, so each fan triangle counts by its
            // area, and triangles that a concave outline turns over subtract. A unit square gives
            // (0, 0, 1) twice, then (0, 0, 2), which normalizes to (0, 0, 1).
            for (std::size_t k = 1; k + 1 < corners.size(); ++k)
                n = Add(n, Cross(Sub(positions_[corners[k]], positions_[corners[0]]),
                                 Sub(positions_[corners[k + 1]], positions_[corners[0]])));
            mesh.normals_.push_back(Normalized(n));
            // Where this polygon's entries begin. For a triangle followed by a quad the starts are
            // 0 and 3, so the quad's second face, corners 0, 2 and 3, uses entries 3, 5 and 6.
            firstEntry.push_back(uint32_t(mesh.normalEntries_.size()));
            for (uint32_t v : corners)
                mesh.normalEntries_.push_back({&mesh.normals_.back(), v});
        }
        for (uint32_t f = 0; f < mesh.faces_.size(); ++f)
            for (int c = 0; c < 3; ++c)
                mesh.faces_[f].normal[c] =
                    firstEntry[mesh.faces_[f].polygon] + mesh.PolygonCorner(f, c);
        break;
    }
    }
    // Smooth and given normals share this part: normals_ is complete by now, so pointers into it
    // stay valid, and entry v belongs to vertex v, which lets faces use vertex indices as entry
    // numbers.
    if (normals_ != NormalMode::kFlat) {
        for (uint32_t v = 0; v < vertices; ++v)
            mesh.normalEntries_.push_back({&mesh.normals_[v], v});
        for (uint32_t f = 0; f < mesh.faces_.size(); ++f)
            for (int c = 0; c < 3; ++c)
                mesh.faces_[f].normal[c] = mesh.FaceVertex(f, c);
    }
    // Runs parallel to normalEntries_: colour i belongs to entry i, so with flat normals a
    // vertex's colour repeats for each polygon corner that uses it.
    for (const NormalEntry& entry : mesh.normalEntries_) {
        NormalEntryColour colour{};
        const Rgb8 rgb = vertexColours_.empty() ? Rgb8{255, 255, 255}
                                                : ColourBytes(vertexColours_[entry.vertex]);
        colour.red = rgb.r;
        colour.green = rgb.g;
        colour.blue = rgb.b;
        mesh.normalEntryColours_.push_back(colour);
    }
}

// Walks the three sides of each face in order. The first face to meet an edge creates its record,
// and the next face with the same two vertices completes it.
void MeshBuilder::BuildEdges(Mesh& mesh) const {
    // Edges still waiting for their second face, by their two vertices.
    std::unordered_map<uint64_t, uint32_t> open;
    for (uint32_t f = 0; f < mesh.faces_.size(); ++f) {
        const auto& corners = polygons_[mesh.faces_[f].polygon].corners;
        const std::size_t n = corners.size();
        for (int c = 0; c < 3; ++c) {
            const int d = (c + 1) % 3;
            const uint32_t va = mesh.FaceVertex(f, c), vb = mesh.FaceVertex(f, d);
            const std::size_t ka = mesh.PolygonCorner(f, c), kb = mesh.PolygonCorner(f, d);
            // Corners that follow each other around the polygon, in either direction, form a side;
            // others form a diagonal. In a quad 3 and 0 are a side because (3 + 1) % 4 is 0, while
            // 0 and 2 are not.
            const bool side = kb == (ka + 1) % n || ka == (kb + 1) % n;
            // The smaller vertex goes into the upper half, so 3 to 7 and 7 to 3 give the same key.
            // Neighbouring faces usually run along their shared edge in opposite directions.
            const uint64_t key = (uint64_t(std::min(va, vb)) << 32) | std::max(va, vb);
            auto found = open.find(key);
            if (found != open.end()) {
                EdgeRecord& edge = mesh.edges_[found->second];
                edge.face[1] = f;
                // One face that has the edge as a polygon side is enough to make it visible, even
                // if the first face saw a diagonal.
                if (side)
                    edge.flags |= EdgeRecord::kVisible;
                // A finished edge leaves the map, so a further face cannot overwrite face[1].
                open.erase(found);
                continue;
            }
            EdgeRecord edge{};
            edge.face[0] = f;
            edge.face[1] = EdgeRecord::kNoFace;
            const int visible = side ? int(EdgeRecord::kVisible) : 0;
            // Both corner numbers are at most 2, so they fit their two bits each: c = 1 and d = 2
            // give 0x10 + 0x80 = 0x90, plus the visible bits.
            edge.flags = uint8_t(visible | (c << 4) | (d << 6));
            open[key] = uint32_t(mesh.edges_.size());
            mesh.edges_.push_back(edge);
        }
    }
}

void MeshBuilder::BuildColours(Mesh& mesh) const {
    if (!vertexColours_.empty()) {
        mesh.colours_ = vertexColours_;
        for (const Polygon& polygon : polygons_)
            mesh.colourIndices_.push_back(polygon.corners);
    }
    if (anyPolygonColour_)
        for (const Polygon& polygon : polygons_)
            mesh.polygonColours_.push_back(polygon.colour);

    // One entry per face, in face order: a quad's colour is stored twice, once for each of its
    // triangles.
    for (const FaceRecord& face : mesh.faces_) {
        const Polygon& polygon = polygons_[face.polygon];
        const Material* material = polygon.material ? polygon.material : defaultMaterial_;
        Rgb8 wire{255, 255, 255};
        if (polygon.hasWire)
            wire = polygon.wire;
        else if (polygon.hasColour)
            wire = ColourBytes(polygon.colour);
        else if (material != nullptr)
            wire = ColourBytes(material->Record()->diffuse);
        mesh.faceColours_.push_back({{wire.r, wire.g, wire.b}, {wire.r, wire.g, wire.b}});
    }

    if (anyPolygonMaterial_)
        for (const Polygon& polygon : polygons_)
            mesh.polygonMaterials_.push_back(
                (polygon.material ? polygon.material : defaultMaterial_)->Record());
}

// Keeps the channels in input order, because a channel's number is its position. With one
// coordinate per vertex, the polygon's vertex indices serve as coordinate indices too.
void MeshBuilder::BuildChannels(Mesh& mesh) const {
    for (const ChannelInput& input : channels_) {
        Mesh::Channel channel;
        channel.coords = input.coords;
        if (input.perVertex) {
            for (const Polygon& polygon : polygons_)
                channel.indices.push_back(polygon.corners);
        } else if (!input.coords.empty() || !input.perPolygon.empty()) {
            channel.indices = input.perPolygon;
        }
        mesh.channels_.push_back(std::move(channel));
    }
}

// The optional arrays are either empty or hold one element per line, so an index means the same
// line in each of them.
void MeshBuilder::BuildLines(Mesh& mesh) const {
    for (const Line& line : lines_) {
        mesh.lines_.push_back(line.vertices);
        if (!commonLineLength_)
            mesh.lineLengths_.push_back(uint16_t(line.vertices.size()));
        if (anyLineColour_)
            mesh.lineColours_.push_back(line.colour);
        if (anyLineMaterial_)
            mesh.lineMaterials_.push_back(line.material ? line.material->Record() : nullptr);
    }
    if (commonLineLength_ && !lines_.empty())
        mesh.commonLineLength_ = uint32_t(lines_[0].vertices.size());
}

// The steps read the builder without changing it, so a second call makes another, separate mesh
// from the same input.
Ref<Mesh> MeshBuilder::Build() {
    error_.clear();
    if (!Check())
        return nullptr;
    Ref<Mesh> mesh = Ref<Mesh>::Adopt(new Mesh());
    mesh->positions_ = positions_;
    BuildFaces(*mesh);
    BuildNormals(*mesh);
    BuildEdges(*mesh);
    BuildColours(*mesh);
    BuildChannels(*mesh);
    BuildLines(*mesh);

    // The mesh keeps every material it names alive.
    std::vector<Material*> named;
    if (defaultMaterial_ != nullptr)
        named.push_back(defaultMaterial_);
    for (const Polygon& polygon : polygons_)
        if (polygon.material != nullptr)
            named.push_back(polygon.material);
    for (const Line& line : lines_)
        if (line.material != nullptr)
            named.push_back(line.material);
    // unique removes only neighbours that are equal, so sorting must come first. Each material
    // then gets one reference, however many polygons and lines use it.
    std::sort(named.begin(), named.end());
    named.erase(std::unique(named.begin(), named.end()), named.end());
    for (Material* material : named)
        mesh->materials_.push_back(Ref<Material>::Share(material));

    TOBJ3D& record = *mesh->Record();
    record.defaultMaterial = defaultMaterial_ ? defaultMaterial_->Record() : nullptr;
    record.displayFlags = displayFlags_;
    // Binding waits until the steps above are done: a vector that grew later would move its data
    // and leave the record with a stale pointer.
    mesh->BindRecord();
    if (tangents_)
        mesh->MakeTangents();
    return mesh;
}

} // namespace host
