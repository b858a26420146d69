// What a pass sends per corner of a face range: the one description that
// the immediate passes send from and the mesh cache builds its buffers
// from, so that a frame drawn from the cache is the immediate frame.
//
// The layout (CornerLayout) is decided once per pass from the pass and the
// object (Q5GL::PassLayout); the values of each corner are read through the
// face records by CornerSource.
#pragma once

#include <GL/gl.h>
#include <cstdint>
#include <cstring>
#include <tuple>

struct TOBJ3D;
struct FaceRecord;

namespace q5gl {

struct CornerLayout {
    static constexpr int kUnits = 8;
    enum Colour : uint8_t {
        kNoColour = 0,
        kCornerColours = 1,  // corner colours (times the polygon's), as the vertex colour
        kPolygonColours = 2, // the polygon's colour, as the vertex colour
        // Into GL's material per corner, which arrays cannot carry:
        kHighlightMaterial = 3, // highlighted corner colours: the driver's colour
        kPolygonMaterial = 4,   // the polygon's colour on a lit or program pass
    };

    bool smooth = false;   // per-vertex normals, else the face normal
    bool tangents = false; // generic attributes 6 and 7, once per face
    Colour colour = kNoColour;
    // UV channel of each texture unit; -1 when the unit gets no coordinates.
    int16_t channel[kUnits] = {-1, -1, -1, -1, -1, -1, -1, -1};
    // The factors of the colours: the driver's diffuse colour and the alpha.
    // Arrays bake them into the buffers, so they are part of the cache's key
    // (a bump pass's diffuse colour is its light's).
    float diffuse[3] = {0, 0, 0};
    float alpha = 1.0f;

    // Every corner can be sent from arrays.
    bool InArrays() const { return colour != kHighlightMaterial && colour != kPolygonMaterial; }
    bool HasVertexColour() const { return colour == kCornerColours || colour == kPolygonColours; }

    // The factors by their bits: a strict order even for a NaN.
    static uint32_t Bits(float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        return bits;
    }
    // What the vertices hold, without the colours baked into them.
    auto Shape() const {
        return std::make_tuple(smooth, tangents, colour, channel[0], channel[1], channel[2],
                               channel[3], channel[4], channel[5], channel[6], channel[7]);
    }
    auto Tie() const {
        return std::tuple_cat(Shape(), std::make_tuple(Bits(diffuse[0]), Bits(diffuse[1]),
                                                       Bits(diffuse[2]), Bits(alpha)));
    }
    bool operator<(const CornerLayout& o) const { return Tie() < o.Tie(); }
    // The same vertices in other baked colours.
    bool Recoloured(const CornerLayout& o) const {
        return Shape() == o.Shape() && Tie() != o.Tie();
    }

    // Floats of one corner in arrays, and the offsets of its parts (in
    // floats; -1 absent): position, normal, colour, coordinates by unit,
    // tangents.
    int Stride() const;
    int ColourOffset() const;
    int UnitOffset(int unit) const;
    int TangentOffset() const;
    // Of those, the floats that move with the vertices (position, normal,
    // tangents: the first six and the last six) and the ones between them
    // that do not (colour, coordinates).
    int MovingFloats() const { return 6 + (tangents ? 6 : 0); }
    int StillFloats() const { return Stride() - MovingFloats(); }
};

// The values the corners of an object's faces send in a layout.
class CornerSource {
public:
    struct Corner {
        const GLfloat* position;
        const GLfloat* normal;
        // Null for a unit without coordinates in the layout, or whose
        // polygon has none (the immediate pass then sends none).
        const GLfloat* uv[CornerLayout::kUnits];
        GLfloat colour[4]; // when the layout has colours
    };

    CornerSource(TOBJ3D* obj, const CornerLayout& layout);

    const CornerLayout& Layout() const { return layout_; }
    // Corner c (0, 1, 2) of face f.
    void Read(int f, int c, Corner& out) const;
    // Face f's attributes 6 and 7: B and -A of its tangent record (zero
    // without tangent records).
    void Tangents(int f, GLfloat out[6]) const;

    // Where corner c of face f takes what moves with the vertices: its
    // position's vertex, its normal's entry (smooth) or face, and with
    // tangents its face. Two corners with equal values and equal sources
    // stay equal wherever the vertices move.
    struct MovingSources {
        uint32_t vertex;
        uint32_t normal;
        uint32_t face; // kNoFace without tangents
        bool operator==(const MovingSources& o) const {
            return vertex == o.vertex && normal == o.normal && face == o.face;
        }
    };
    static constexpr uint32_t kNoFace = 0xFFFFFFFFu;
    MovingSources Sources(int f, int c) const;
    // Corner c of face f's position and normal.
    void Place(int f, int c, const GLfloat*& position, const GLfloat*& normal) const;

private:
    void PlaceCorner(const FaceRecord& face, int f, int c, uint16_t k, const GLfloat*& position,
                     const GLfloat*& normal) const;
    void Colour(uint32_t polygon, uint16_t k, GLfloat out[4]) const;

    struct Channel {
        uint32_t** indices = nullptr;
        float* coords = nullptr;
    };

    TOBJ3D* obj_;
    CornerLayout layout_;
    Channel channels_[CornerLayout::kUnits];
};

// The current colour white again after corners that sent colours.
void EndVertexColours(const CornerLayout& layout);

} // namespace q5gl
