/*
 * Collects vertices, polygons, lines, colours, materials and texture coordinates into flat arrays,
 * then turns them into a Mesh. The setters mostly store their input, and Make checks it as a whole
 * before it creates anything, so the build steps index without checks of their own. Polygons come
 * first, then faces, from which edges and normals are made, on two cores for a large mesh;
 * colours, channels and lines follow. The record is bound once these arrays stand, because it and
 * several tables hold raw pointers into them. Building from an rvalue moves the large inputs out
 * of the builder, while building from an lvalue copies them.
 */
#include "host/mesh_builder.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <utility>

#include "host/open_edges.h"
#include "host/vec_math.h"
#include "host/platform/work_beside.h"

namespace host {

// Faces from which a mesh shares its building with a second core (the
// edges, the normal entries).
constexpr std::size_t kThreadFaces = 100000;

namespace {

uint8_t ColourByte(float c) { return uint8_t(std::lround(std::clamp(c, 0.0f, 1.0f) * 255.0f)); }

Rgb8 ColourBytes(const POINT3D& c) { return {ColourByte(c.x), ColourByte(c.y), ColourByte(c.z)}; }

std::string Describe(const char* what, std::size_t index) {
    return std::string(what) + " " + std::to_string(index);
}

// Takes over the whole buffer when the target is still empty, which spares a copy for the usual
// single bulk call; otherwise the elements are copied behind the existing ones.
template <typename T> void Append(std::vector<T>& to, std::vector<T>&& from) {
    if (to.empty())
        to = std::move(from);
    else
        to.insert(to.end(), from.begin(), from.end());
}

} // namespace

// Returns the index by which polygons and lines name this vertex. It stays valid because vertices
// are only appended.
uint32_t MeshBuilder::AddVertex(POINT3D position) {
    positions_.push_back(position);
    return uint32_t(positions_.size() - 1);
}

MeshBuilder& MeshBuilder::AddVertices(std::vector<POINT3D> positions) {
    Append(positions_, std::move(positions));
    return *this;
}

// Stores the corners flat and records where they end, so polygon p lies between polygonStart_[p]
// and polygonStart_[p + 1]. Nothing is checked here: bad indices and too few corners are reported
// by CheckPolygons at build time.
uint32_t MeshBuilder::AddPolygon(const std::vector<uint32_t>& corners) {
    corners_.insert(corners_.end(), corners.begin(), corners.end());
    // The closing corner lets the same memory serve as the polygon's outline. An empty polygon
    // gets a 0 as filler, which keeps the stride rule intact until CheckPolygons rejects it.
    if (lines_)
        corners_.push_back(corners.empty() ? 0 : corners[0]);
    polygonStart_.push_back(uint32_t(corners_.size()));
    return PolygonCount() - 1;
}

MeshBuilder& MeshBuilder::AddTriangles(const std::vector<uint32_t>& indices) {
    return AddTriangles(indices.data(), indices.size());
}

// Gives the same layout as one AddPolygon call per triangle, but reserves once for the batch.
// Indices left over after the last full triple are dropped: a count of 7 adds two triangles.
MeshBuilder& MeshBuilder::AddTriangles(const uint32_t* indices, std::size_t count) {
    const std::size_t triangles = count / 3;
    // Four slots with lines, the first corner being repeated at the end, and three without.
    const std::size_t stride = lines_ ? 4 : 3;
    corners_.reserve(corners_.size() + stride * triangles);
    polygonStart_.reserve(polygonStart_.size() + triangles);
    for (std::size_t t = 0; t < triangles; ++t) {
        const uint32_t* v = indices + 3 * t;
        corners_.insert(corners_.end(), {v[0], v[1], v[2]});
        if (lines_)
            corners_.push_back(v[0]);
        polygonStart_.push_back(uint32_t(corners_.size()));
    }
    return *this;
}

MeshBuilder& MeshBuilder::SetDefaultMaterial(Material* material) {
    defaultMaterial_ = material;
    return *this;
}

// Grows the looks to the present polygon count on demand, so a mesh without special looks stores
// none. Growing can move the array, so a returned reference should not be kept across a later
// call.
MeshBuilder::PolygonLooks& MeshBuilder::Looks(uint32_t polygon) {
    if (polygon >= PolygonCount())
        throw std::out_of_range(Describe("no polygon", polygon));
    polygonLooks_.resize(PolygonCount());
    return polygonLooks_[polygon];
}

// The start array has one entry more than there are lines, hence the test with line + 1. Lines
// added after the last call here have no entry, which BuildLines allows for.
MeshBuilder::LineLooks& MeshBuilder::LookOfLine(uint32_t line) {
    if (line + 1 >= lineStart_.size())
        throw std::out_of_range(Describe("no line", line));
    lineLooks_.resize(lineStart_.size() - 1);
    return lineLooks_[line];
}

// Falls back to the default material both for a polygon past the end of the array and for one
// whose entry is null, so the result is null only when there is no default either.
Material* MeshBuilder::PolygonMaterial(uint32_t polygon) const {
    Material* own = polygon < polygonMaterials_.size() ? polygonMaterials_[polygon] : nullptr;
    return own != nullptr ? own : defaultMaterial_;
}

MeshBuilder& MeshBuilder::SetPolygonMaterial(uint32_t polygon, Material* material) {
    if (polygon >= PolygonCount())
        throw std::out_of_range(Describe("no polygon", polygon));
    // Polygons not yet given a material get null here, which PolygonMaterial reads as the default.
    // Once this array exists, CheckPolygons demands that each polygon ends up with some material.
    polygonMaterials_.resize(PolygonCount(), nullptr);
    polygonMaterials_[polygon] = material;
    return *this;
}

MeshBuilder& MeshBuilder::SetPolygonColour(uint32_t polygon, POINT3D colour) {
    Looks(polygon).hasColour = true;
    Looks(polygon).colour = colour;
    anyPolygonColour_ = true;
    return *this;
}

MeshBuilder& MeshBuilder::SetWireColour(uint32_t polygon, Rgb8 colour) {
    Looks(polygon).hasWire = true;
    Looks(polygon).wire = colour;
    return *this;
}

MeshBuilder& MeshBuilder::MarkPolygon(uint32_t polygon) {
    Looks(polygon).marked = true;
    return *this;
}

MeshBuilder& MeshBuilder::SetVertexColours(std::vector<POINT3D> colours) {
    vertexColours_ = std::move(colours);
    return *this;
}

MeshBuilder& MeshBuilder::SetDisplayFlags(uint32_t flags) {
    displayFlags_ = flags;
    return *this;
}

// Normals that were supplied win over computed ones. After SetVertexNormals this call selects the
// given normals again, even if FlatNormals or NoNormals came in between.
MeshBuilder& MeshBuilder::SmoothNormals() {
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

MeshBuilder& MeshBuilder::SetVertexNormals(std::vector<POINT3D> normals) {
    vertexNormals_ = std::move(normals);
    normals_ = NormalMode::kGiven;
    return *this;
}

// Creates the channel on first use, along with any lower-numbered ones still lacking, so that the
// position in the array is the channel number. Growing may move the inputs, so the reference is
// for immediate use.
MeshBuilder::ChannelInput& MeshBuilder::ChannelAt(int channel) {
    if (std::size_t(channel) >= channels_.size())
        channels_.resize(std::size_t(channel) + 1);
    return channels_[std::size_t(channel)];
}

// Replaces whatever the channel held. The index lists are cleared because coordinates are now
// looked up by vertex number, and CheckChannels wants exactly one per vertex.
MeshBuilder& MeshBuilder::SetVertexUvs(int channel, std::vector<Uv> uvs) {
    ChannelInput& c = ChannelAt(channel);
    c.perVertex = true;
    c.coords = std::move(uvs);
    c.indices.clear();
    c.indexStart.clear();
    return *this;
}

// Flattens the lists into one index array plus start offsets. Lists of length 3, 0 and 4 give the
// offsets 0, 3, 3, 7; two equal neighbours mark a polygon without coordinates.
MeshBuilder& MeshBuilder::SetCornerUvs(int channel, const std::vector<Uv>& coords,
                                       const std::vector<std::vector<uint32_t>>& perPolygon) {
    ChannelInput& c = ChannelAt(channel);
    c.perVertex = false;
    c.coords = coords;
    c.indices.clear();
    c.indexStart.assign(1, 0);
    for (const auto& list : perPolygon) {
        c.indices.insert(c.indices.end(), list.begin(), list.end());
        c.indexStart.push_back(uint32_t(c.indices.size()));
    }
    // With neither lists nor coordinates the offsets go too, which marks the channel as having no
    // index lists. CheckChannels then skips it instead of asking for one list per polygon.
    if (perPolygon.empty() && coords.empty())
        c.indexStart.clear();
    return *this;
}

// The start array already holds a leading 0, so after the push its size is the line count plus
// one, and the new line's index is the size minus 2.
uint32_t MeshBuilder::AddLine(const std::vector<uint32_t>& vertices) {
    lineCorners_.insert(lineCorners_.end(), vertices.begin(), vertices.end());
    lineStart_.push_back(uint32_t(lineCorners_.size()));
    return uint32_t(lineStart_.size() - 2);
}

MeshBuilder& MeshBuilder::SetLineColour(uint32_t line, POINT3D colour) {
    LookOfLine(line).hasColour = true;
    LookOfLine(line).colour = colour;
    anyLineColour_ = true;
    return *this;
}

MeshBuilder& MeshBuilder::SetLineMaterial(uint32_t line, Material* material) {
    LookOfLine(line).material = material;
    anyLineMaterial_ = true;
    return *this;
}

MeshBuilder& MeshBuilder::UseCommonLineLength() {
    commonLineLength_ = true;
    return *this;
}

MeshBuilder& MeshBuilder::LeaveOutWire() {
    wire_ = false;
    return *this;
}

// Must come before the first polygon, because this flag decides whether AddPolygon and
// AddTriangles store a closing corner. Changing it midway would mix two layouts in one array.
MeshBuilder& MeshBuilder::LeaveOutLines() {
    if (PolygonCount() > 0)
        throw std::logic_error("lines left out after polygons were added");
    lines_ = false;
    return *this;
}

MeshBuilder& MeshBuilder::LeaveOutShadingPoints() {
    shadingPoints_ = false;
    return *this;
}

// The polygons' own closed corner runs become the lines. Lines added with AddLine are then neither
// checked nor put into the mesh, and their materials are not kept.
MeshBuilder& MeshBuilder::OutlinePolygons() {
    outlines_ = true;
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

// Establishes what the later steps rely on: at least three corners, so that CornerCount - 2 faces
// cannot go below one, and indices that lie within the positions.
bool MeshBuilder::CheckPolygons() {
    const std::size_t vertices = positions_.size();
    for (uint32_t p = 0; p < PolygonCount(); ++p) {
        const uint32_t n = CornerCount(p);
        // The upper bound comes from the corner numbers, which the faces store as 16-bit values.
        if (n < 3 || n > 0xFFFF) {
            error_ = Describe("need 3 to 65535 corners in polygon", p);
            return false;
        }
        const uint32_t* corners = Corners(p);
        for (uint32_t k = 0; k < n; ++k) {
            if (corners[k] >= vertices) {
                error_ = Describe("vertex index out of range in polygon", p);
                return false;
            }
        }
        // BuildColours calls Record() on every polygon's material once any was set singly, so a
        // null must be stopped here. A mesh with only a default material, or none, skips this
        // test.
        if (!polygonMaterials_.empty() && PolygonMaterial(p) == nullptr) {
            error_ = Describe("no material for polygon", p);
            return false;
        }
    }
    return true;
}

// Per-vertex channels need a coordinate for every vertex. Indexed ones need a list for every
// polygon, either empty or as long as the polygon has corners, with each index inside the
// coordinate array.
bool MeshBuilder::CheckChannels() {
    const std::size_t vertices = positions_.size();
    for (std::size_t c = 0; c < channels_.size(); ++c) {
        const ChannelInput& channel = channels_[c];
        if (channel.perVertex) {
            if (channel.coords.size() != vertices) {
                error_ = Describe("need one coordinate per vertex in channel", c);
                return false;
            }
            continue;
        }
        if (channel.indexStart.empty())
            continue;
        // Both arrays hold one entry more than there are polygons, so equal sizes mean one list
        // per polygon. This also makes the p + 1 accesses below, and those in BuildChannels, stay
        // in range.
        if (channel.indexStart.size() != polygonStart_.size()) {
            error_ = Describe("need one index list per polygon in channel", c);
            return false;
        }
        for (uint32_t p = 0; p < PolygonCount(); ++p) {
            const uint32_t count = channel.indexStart[p + 1] - channel.indexStart[p];
            if (count != 0 && count != CornerCount(p)) {
                error_ = Describe("need one coordinate index per corner in channel", c);
                return false;
            }
        }
        for (uint32_t i : channel.indices) {
            if (i >= channel.coords.size()) {
                error_ = Describe("coordinate index out of range in channel", c);
                return false;
            }
        }
    }
    return true;
}

bool MeshBuilder::CheckLines() {
    const std::size_t vertices = positions_.size();
    // Lines that BuildLines will not publish, because outlines replace them or lines are left out,
    // count as none and cannot fail the build.
    const std::size_t lines = outlines_ || !lines_ ? 0 : lineStart_.size() - 1;
    for (std::size_t l = 0; l < lines; ++l) {
        const uint32_t count = lineStart_[l + 1] - lineStart_[l];
        if (count > 0xFFFF) {
            error_ = Describe("more than 65535 points in line", l);
            return false;
        }
        for (uint32_t k = lineStart_[l]; k < lineStart_[l + 1]; ++k) {
            if (lineCorners_[k] >= vertices) {
                error_ = Describe("vertex index out of range in line", l);
                return false;
            }
        }
        // One number stands for every line's length, so each line is held against the first.
        if (commonLineLength_ && count != lineStart_[1] - lineStart_[0]) {
            error_ = "lines differ in length but share the common length";
            return false;
        }
    }
    return true;
}

// Runs to the end before any array is moved, so a failed build leaves the builder's input whole,
// with the reason in error_.
bool MeshBuilder::Check() {
    if (!CheckPolygons() || !CheckChannels() || !CheckLines())
        return false;
    if (!vertexColours_.empty() && vertexColours_.size() != positions_.size()) {
        error_ = "need one vertex colour per vertex";
        return false;
    }
    // This test comes at build time because vertices may still be added after the normals are set.
    if (normals_ == NormalMode::kGiven && vertexNormals_.size() != positions_.size()) {
        error_ = "need one normal per vertex";
        return false;
    }
    return true;
}

// When taking, positions_ and corners_ are emptied here, so every later step has to read them from
// the mesh. polygonStart_ stays in the builder and keeps serving for counts.
void MeshBuilder::BuildPolygons(Mesh& mesh, bool take) {
    mesh.positions_ = take ? std::move(positions_) : positions_;
    mesh.polygonCorners_ = take ? std::move(corners_) : corners_;
    mesh.polygonTable_.resize(polygonStart_.size());
    uint32_t* base = mesh.polygonCorners_.data();
    // Pointers are taken from the mesh's array, after the move or copy. The last offset is the
    // total length, which yields the table's extra pointer one past the last polygon.
    for (std::size_t p = 0; p < polygonStart_.size(); ++p)
        mesh.polygonTable_[p] = base + polygonStart_[p];
}

// Splits each polygon into a fan around its first corner, n corners giving n - 2 faces. Faces of
// one polygon are consecutive and follow polygon order, and faceNormals_ runs parallel to faces_.
void MeshBuilder::BuildFaces(Mesh& mesh) const {
    bool plainOrder = true;
    std::size_t faces = 0;
    for (uint32_t p = 0; p < PolygonCount(); ++p) {
        faces += CornerCount(p) - 2;
        plainOrder = plainOrder && CornerCount(p) == 3;
    }
    mesh.faces_.reserve(faces);
    mesh.faceNormals_.reserve(faces);
    // The order can be omitted only if every polygon is a triangle, since an empty array is read
    // as 0, 1, 2 for each face. A single quad makes it necessary for the whole mesh.
    const bool publish = alwaysCorners_ || !plainOrder;
    if (publish)
        mesh.corners_.reserve(3 * faces);
    const POINT3D* positions = mesh.positions_.data();
    // One normal entry per vertex (smooth or given normals): a corner's
    // entry is its vertex's, set here rather than in a pass of its own.
    const bool byVertex = normals_ == NormalMode::kSmooth || normals_ == NormalMode::kGiven;
    for (uint32_t p = 0; p < PolygonCount(); ++p) {
        const uint32_t* corners = mesh.polygonTable_[p];
        const bool marked = p < polygonLooks_.size() && polygonLooks_[p].marked;
        // A pentagon gives the corner triples 0 1 2, 0 2 3 and 0 3 4. The unsigned sum in the
        // condition avoids a 16-bit wrap at the largest allowed polygon.
        for (uint16_t k = 1; k + 1u < CornerCount(p); ++k) {
            FaceRecord face{};
            face.polygon = p;
            face.flags = marked ? uint8_t(FaceRecord::kMarked) : uint8_t(0);
            if (byVertex) {
                face.normal[0] = corners[0];
                face.normal[1] = corners[k];
                face.normal[2] = corners[k + 1];
            }
            mesh.faces_.push_back(face);
            if (publish)
                mesh.corners_.insert(mesh.corners_.end(), {0, k, uint16_t(k + 1)});
            const POINT3D& a = positions[corners[0]];
            const POINT3D& b = positions[corners[k]];
            const POINT3D& c = positions[corners[k + 1]];
            // The direction follows the winding: corners (0,0,0), (1,0,0), (0,1,0) give (0,0,1),
            // and the opposite order would turn it round.
            mesh.faceNormals_.push_back(Normalized(Cross(Sub(b, a), Sub(c, a))));
        }
    }
}

// One entry per vertex, pointing at its normal (the faces' corners name
// their vertices' entries, BuildFaces).
void MeshBuilder::MakeVertexNormalEntries(Mesh& mesh) {
    // The normals array must already have its final size, because the entries store addresses into
    // it. Their values may still be unwritten.
    const std::size_t vertices = mesh.normals_.size();
    mesh.normalEntries_.resize(vertices);
    NormalEntry* entries = mesh.normalEntries_.data();
    for (uint32_t v = 0; v < vertices; ++v)
        entries[v] = {&mesh.normals_[v], v};
}

// Fills normals, normal entries and, if wanted, one colour per entry. Without normals there are no
// entries, so that case leaves before the colours too.
void MeshBuilder::BuildNormals(Mesh& mesh, bool take) {
    const std::size_t vertices = mesh.positions_.size();
    const POINT3D* positions = mesh.positions_.data();
    switch (normals_) {
    case NormalMode::kNone:
        return;
    case NormalMode::kGiven:
        mesh.normals_ = take ? std::move(vertexNormals_) : vertexNormals_;
        MakeVertexNormalEntries(mesh);
        break;
    case NormalMode::kSmooth: {
        // The entries point at the normals, which they do not read: a large
        // mesh makes them on a second core meanwhile.
        mesh.normals_.resize(vertices);
        WorkBeside entries;
        if (mesh.faces_.size() >= kThreadFaces)
            entries.Start([&mesh] { MakeVertexNormalEntries(mesh); });
        else
            MakeVertexNormalEntries(mesh);
        mesh.SumSmoothNormals();
        mesh.normalsMade_ = true;
        // The colour code below reads the entries, so the second core has to be finished by then.
        entries.Join();
        break;
    }
    case NormalMode::kFlat: {
        // One normal per polygon, one entry per polygon corner.
        mesh.normals_.reserve(PolygonCount()); // entries point into it
        std::vector<uint32_t> firstEntry;
        for (uint32_t p = 0; p < PolygonCount(); ++p) {
            POINT3D n{0, 0, 0};
            const uint32_t* corners = mesh.polygonTable_[p];
            const uint32_t count = CornerCount(p);
            // Sums the unnormalized cross products of the fan, so larger triangles weigh more, and
            // triangles of a concave polygon that turn the other way subtract. The faces of one
            // polygon therefore share one normal.
            for (uint32_t k = 1; k + 1 < count; ++k)
                n = Add(n, Cross(Sub(positions[corners[k]], positions[corners[0]]),
                                 Sub(positions[corners[k + 1]], positions[corners[0]])));
            mesh.normals_.push_back(Normalized(n));
            firstEntry.push_back(uint32_t(mesh.normalEntries_.size()));
            for (uint32_t k = 0; k < count; ++k)
                mesh.normalEntries_.push_back({&mesh.normals_.back(), corners[k]});
        }
        // An entry number is the polygon's first entry plus the local corner. For a triangle
        // followed by a quad, the quad starts at entry 3, and its second face, corners 0 2 3, gets
        // 3, 5 and 6.
        for (uint32_t f = 0; f < mesh.faces_.size(); ++f)
            for (int c = 0; c < 3; ++c)
                mesh.faces_[f].normal[c] =
                    firstEntry[mesh.faces_[f].polygon] + mesh.PolygonCorner(f, c);
        break;
    }
    }
    if (!shadingPoints_)
        return;
    NormalEntryColour white{};
    white.red = white.green = white.blue = 255;
    if (vertexColours_.empty()) {
        mesh.normalEntryColours_.assign(mesh.normalEntries_.size(), white);
        return;
    }
    mesh.normalEntryColours_.reserve(mesh.normalEntries_.size());
    for (const NormalEntry& entry : mesh.normalEntries_) {
        NormalEntryColour colour = white;
        // Reads the builder's vertex colours, so normals have to be built before BuildColours,
        // which moves them away when taking. Check has made sure there is one for each vertex.
        const Rgb8 rgb = ColourBytes(vertexColours_[entry.vertex]);
        colour.red = rgb.r;
        colour.green = rgb.g;
        colour.blue = rgb.b;
        mesh.normalEntryColours_.push_back(colour);
    }
}

// Walks the three sides of each face and pairs those with the same two vertices. The first face
// creates the record; the next to meet it enters itself as the second face. An edge with no
// partner keeps kNoFace. It runs beside BuildNormals, so it must not read the faces' normal entry
// numbers.
void MeshBuilder::BuildEdges(Mesh& mesh) const {
    OpenEdges open;
    // A closed or grid-like surface has about 1.5 edges a face; loose faces
    // up to 3, which grow the array once and trim it below.
    const std::size_t faces = mesh.faces_.size();
    mesh.edges_.reserve(faces * 3 / 2 + faces / 16 + 16);
    for (uint32_t f = 0; f < mesh.faces_.size(); ++f) {
        const std::size_t n = CornerCount(mesh.faces_[f].polygon);
        for (int c = 0; c < 3; ++c) {
            const int d = (c + 1) % 3;
            const uint32_t va = mesh.FaceVertex(f, c), vb = mesh.FaceVertex(f, d);
            const std::size_t ka = mesh.PolygonCorner(f, c), kb = mesh.PolygonCorner(f, d);
            // A side of the polygon joins neighbouring corners, counted round the end. In a quad
            // split into 0 1 2 and 0 2 3, sides 0-1 and 3-0 pass, while the diagonal 2-0 fails
            // from both faces and stays invisible.
            const bool side = kb == (ka + 1) % n || ka == (kb + 1) % n;
            // Smaller vertex first, so that two faces running along the edge in opposite
            // directions form the same key: 7 to 3 and 3 to 7 both give 3 in the high half and 7
            // in the low.
            const uint64_t key = (uint64_t(std::min(va, vb)) << 32) | std::max(va, vb);
            const uint32_t waiting = open.TakeOrPut(key, uint32_t(mesh.edges_.size()));
            if (waiting != OpenEdges::kNone) {
                EdgeRecord& edge = mesh.edges_[waiting];
                edge.face[1] = f;
                if (side)
                    edge.flags |= EdgeRecord::kVisible;
                continue;
            }
            EdgeRecord edge{};
            edge.face[0] = f;
            edge.face[1] = EdgeRecord::kNoFace;
            const int visible = side ? int(EdgeRecord::kVisible) : 0;
            // The two corner numbers are those within the first face, each 0 to 2 in two bits. For
            // the side from corner 2 to corner 0 that is 2 << 4, or 32, besides the visible bit.
            edge.flags = uint8_t(visible | (c << 4) | (d << 6));
            mesh.edges_.push_back(edge); // waits in `open` under its index
        }
    }
    // Gives memory back only if more than a quarter of the used size lies idle, since shrinking
    // usually copies the array.
    if (mesh.edges_.capacity() > mesh.edges_.size() + mesh.edges_.size() / 4)
        mesh.edges_.shrink_to_fit();
}

void MeshBuilder::BuildColours(Mesh& mesh, bool take) {
    if (anyPolygonColour_) {
        mesh.polygonColours_.reserve(PolygonCount());
        for (uint32_t p = 0; p < PolygonCount(); ++p)
            mesh.polygonColours_.push_back(polygonLooks_[p].colour);
    }

    if (wire_) { // the wire colours: for a wired paint alone
        mesh.faceColours_.reserve(mesh.faces_.size());
        // Neighbouring faces often share a material, so its converted colour is kept until the
        // material changes.
        const Material* lastMaterial = nullptr;
        Rgb8 materialWire{255, 255, 255};
        for (const FaceRecord& face : mesh.faces_) {
            const PolygonLooks* looks =
                face.polygon < polygonLooks_.size() ? &polygonLooks_[face.polygon] : nullptr;
            const Material* material = PolygonMaterial(face.polygon);
            if (material != lastMaterial && material != nullptr)
                materialWire = ColourBytes(material->Record()->diffuse);
            lastMaterial = material;
            Rgb8 wire{255, 255, 255};
            // The polygon's own wire colour comes first, then its surface colour, then the
            // material's diffuse colour, and white if there is none of these.
            if (looks != nullptr && looks->hasWire)
                wire = looks->wire;
            else if (looks != nullptr && looks->hasColour)
                wire = ColourBytes(looks->colour);
            else if (material != nullptr)
                wire = materialWire;
            mesh.faceColours_.push_back({{wire.r, wire.g, wire.b}, {wire.r, wire.g, wire.b}});
        }
    }

    // The array is made only when some polygon was given a material singly; otherwise the record's
    // default material stands for all.
    if (!polygonMaterials_.empty()) {
        mesh.polygonMaterials_.reserve(PolygonCount());
        for (uint32_t p = 0; p < PolygonCount(); ++p)
            mesh.polygonMaterials_.push_back(PolygonMaterial(p)->Record());
    }
    if (!vertexColours_.empty())
        mesh.colours_ = take ? std::move(vertexColours_) : vertexColours_;
}

void MeshBuilder::BuildChannels(Mesh& mesh, bool take) {
    // Sized once before the loop, so the channels do not move while their tables are being filled.
    mesh.channels_.resize(channels_.size());
    for (std::size_t c = 0; c < channels_.size(); ++c) {
        ChannelInput& input = channels_[c];
        Mesh::Channel& channel = mesh.channels_[c];
        channel.coords = take ? std::move(input.coords) : input.coords;
        channel.byVertex = input.perVertex;
        if (input.perVertex || input.indexStart.empty())
            continue;
        channel.indices = input.indices;
        channel.table.resize(PolygonCount());
        for (uint32_t p = 0; p < PolygonCount(); ++p) {
            const bool empty = input.indexStart[p] == input.indexStart[p + 1];
            // The pointer goes into the mesh's own copy of the indices, which must not be resized
            // after this. With offsets 0, 3, 3, 7, polygon 1 gets null and polygon 2 starts at
            // index 3.
            channel.table[p] = empty ? nullptr : channel.indices.data() + input.indexStart[p];
        }
    }
}

// Publishes either the polygon outlines, which need only lengths because they share the polygon
// table, or the separately added lines with their own corners, table and looks.
void MeshBuilder::BuildLines(Mesh& mesh) const {
    if (!lines_)
        return;
    if (outlines_) {
        mesh.linesAreOutlines_ = true;
        mesh.lineCount_ = PolygonCount();
        bool common = true; // a triangle mesh: every outline four points long
        for (uint32_t p = 1; p < PolygonCount() && common; ++p)
            common = CornerCount(p) == CornerCount(0);
        // Outlines of equal length need a single number instead of an array: for triangles it is 3
        // + 1 = 4, the closing corner included.
        if (common && PolygonCount() > 0) {
            mesh.commonLineLength_ = CornerCount(0) + 1;
            return;
        }
        mesh.lineLengths_.reserve(PolygonCount());
        for (uint32_t p = 0; p < PolygonCount(); ++p)
            mesh.lineLengths_.push_back(uint16_t(CornerCount(p) + 1));
        return;
    }
    const uint32_t lines = uint32_t(lineStart_.size() - 1);
    mesh.lineCount_ = lines;
    // Copied before the loop, because the table entries are addresses inside the mesh's array.
    mesh.lineCorners_ = lineCorners_;
    for (uint32_t l = 0; l < lines; ++l) {
        const LineLooks* looks = l < lineLooks_.size() ? &lineLooks_[l] : nullptr;
        mesh.lineTable_.push_back(mesh.lineCorners_.data() + lineStart_[l]);
        if (!commonLineLength_)
            mesh.lineLengths_.push_back(uint16_t(lineStart_[l + 1] - lineStart_[l]));
        // Colour and material arrays exist only if some line has one, and then they hold an entry
        // for every line, so that the line number indexes them directly.
        if (anyLineColour_)
            mesh.lineColours_.push_back(looks != nullptr ? looks->colour : POINT3D{1, 1, 1});
        if (anyLineMaterial_)
            mesh.lineMaterials_.push_back(
                looks != nullptr && looks->material ? looks->material->Record() : nullptr);
    }
    if (commonLineLength_ && lines > 0)
        mesh.commonLineLength_ = lineStart_[1] - lineStart_[0];
}

// The mesh keeps every material it names alive.
void MeshBuilder::KeepMaterials(Mesh& mesh) const {
    std::vector<Material*> named;
    if (defaultMaterial_ != nullptr)
        named.push_back(defaultMaterial_);
    for (Material* material : polygonMaterials_)
        if (material != nullptr)
            named.push_back(material);
    // Line materials count only when BuildLines will publish them, which it does not for outlines
    // or a mesh without lines.
    for (const LineLooks& looks : lineLooks_)
        if (looks.material != nullptr && !outlines_ && lines_)
            named.push_back(looks.material);
    // Sorting brings equal pointers together so that unique can drop them; the mesh then holds one
    // reference per distinct material, however many polygons use it.
    std::sort(named.begin(), named.end());
    named.erase(std::unique(named.begin(), named.end()), named.end());
    for (Material* material : named)
        mesh.materials_.push_back(Ref<Material>::Share(material));
}

// Returns null with error_ set if the input does not fit together. The order of the steps matters:
// faces need the polygon table, edges and normals need the faces, and the record is bound after
// the arrays have reached their final place.
Ref<Mesh> MeshBuilder::Make(bool take) {
    error_.clear();
    if (!Check())
        return nullptr;
    // A new mesh starts with a count of one, and that reference is the one adopted here.
    Ref<Mesh> mesh = Ref<Mesh>::Adopt(new Mesh());
    KeepMaterials(*mesh);
    BuildPolygons(*mesh, take);
    BuildFaces(*mesh);
    {
        // The edges need only the faces: on a second core while the normals
        // are made (the two write different arrays; the normals only the
        // faces' entry numbers, which the edges do not read). A large mesh
        // only: a thread costs more than a few thousand faces.
        WorkBeside edges;
        Mesh& built = *mesh;
        if (wire_ && built.faces_.size() < kThreadFaces)
            BuildEdges(built);
        else if (wire_)
            edges.Start([this, &built] { BuildEdges(built); });
        BuildNormals(built, take);
        // Edge building may still grow or trim its array, so it has to be done before BindRecord
        // takes the addresses.
        edges.Join();
    }
    BuildColours(*mesh, take);
    BuildChannels(*mesh, take);
    BuildLines(*mesh);

    TOBJ3D& record = *mesh->Record();
    record.defaultMaterial = defaultMaterial_ ? defaultMaterial_->Record() : nullptr;
    record.displayFlags = displayFlags_;
    mesh->BindRecord();
    // Last, since tangents are computed from the texture channels, the materials and the face
    // normals.
    if (tangents_)
        mesh->MakeTangents();
    return mesh;
}

// Copies the input, so the same builder can be extended and built again.
Ref<Mesh> MeshBuilder::Build() & { return Make(false); }

// Moves the large arrays into the mesh, which saves their copies but leaves the builder without
// its positions and corners, so it is not fit for a second build.
Ref<Mesh> MeshBuilder::Build() && { return Make(true); }

} // namespace host
