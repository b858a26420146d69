// MATRIX3D: sixteen doubles m[r][c] stored row after row. Points are row
// vectors multiplied on the left (p' = p x M), the translation is row 3, and
// the memory order is the one glLoadMatrixd expects.
//
// Composition reads left to right: in A x B a point goes through A first.
// A.Transform(B) makes A the matrix that applies the old A and then B.
// Column 3 is (0, 0, 0, 1) for everything the setters build; the point and
// vector transforms and the inverse ignore it (no perspective divide).
// Rotations are right-handed, angles radians: SetRotateX(a) maps (0, 1, 0)
// to (0, cos a, sin a).
//
// Byte-packed: a MATRIX3D may sit at any byte offset inside a host record,
// so code handing one to an API that needs aligned doubles copies it first.
#pragma once

#include <type_traits>

#include "geometry/point3d.h"
#include "geometry/quat.h"
#include "common/q5_export.h"

struct AFFINEPARTS;
struct q5_STREAM;

#pragma pack(push, 1)

struct Q5_EXPORT MATRIX3D {
    double m[4][4];

    MATRIX3D() = default;
    // n = 16: the sixteen elements in memory order. n = 12: four rows of
    // three (a 4x3 affine layout) with column 3 set to (0, 0, 0, 1). Any
    // other n gives the identity.
    MATRIX3D(const float* a, int n);
    MATRIX3D(const double* a, int n);

    // --- Construction (each writes the whole matrix) ---
    void IdentityMatrix();
    void SetTranslate(const _point3d& t);
    void SetTranslate(const POINT3D& t);
    // All zero, diagonal (s.x, s.y, s.z, 1).
    void SetScale(const POINT3D& s);
    void SetRotateX(double a);
    void SetRotateY(double a);
    void SetRotateZ(double a);

    // --- In-place edits ---
    void MoveTo(const POINT3D& p);
    // A translation applied after the matrix.
    void Offset(const POINT3D& p);
    void NoTranslate();
    void NoRotate();
    // Normalises the three axis rows in single precision (a zero row becomes
    // (0, 0, 1)), so the upper-left block then carries float values.
    void NoScale();
    void Transpose();
    // Exchanges the roles of the y and z axes (rows and columns 1 and 2).
    void Flip();
    // this = this x SetScale(s); exactly (1, 1, 1) leaves the matrix alone.
    void Scale(const POINT3D& s);
    void RotateX(double a);
    void RotateY(double a);
    void RotateZ(double a);
    // this = this x m; m may be this matrix.
    void Transform(const MATRIX3D& m);
    // this = a x b; this must be neither a nor b.
    void SetMul(const MATRIX3D& a, const MATRIX3D& b);
    // this = the affine inverse of m (column 3 ignored); m must not be this.
    // A singular 3x3 block (by a relative test) gives the identity.
    void Invert(const MATRIX3D& m);
    void Invert();
    // this = a x inverse(b), so that this x b = a.
    void SetM1(const MATRIX3D& a, const MATRIX3D& b);
    // this = inverse(b) x a, so that b x this = a.
    void SetM2(const MATRIX3D& a, const MATRIX3D& b);
    // this = b x inverse(a), so that this x a = b.
    void SetLocalMatrix(const MATRIX3D& a, const MATRIX3D& b);

    // --- Queries ---
    // The determinant of all sixteen elements.
    double Det() const;
    // Every element within tol of the identity's; a tol of 0 means 1e-20.
    bool IsIdentity(double tol = 0.0) const;
    // Every element within tol of o's; a tol of 0 asks for exact equality.
    bool Equal(const MATRIX3D& o, double tol = 0.0) const;
    // The scale factors of Decompose; for a matrix it rejects, the lengths
    // of the three axis rows.
    POINT3D GetScale() const;

    // --- Transforms (p: as a point, v: as a direction) ---
    // POINT3D forms widen to double, sum x, y, z terms and the translation
    // in that order, and round the sum to float. out must not be in.
    void p_Transform(const POINT3D& in, POINT3D& out) const;
    void p_Transform(const _point3d& in, _point3d& out) const;
    void v_Transform(const POINT3D& in, POINT3D& out) const;
    void v_Transform(const _point3d& in, _point3d& out) const;
    POINT3D PointTransform(const POINT3D& p) const;
    _point3d PointTransform(const _point3d& p) const;
    POINT3D VectorTransform(const POINT3D& v) const;
    _point3d VectorTransform(const _point3d& v) const;
    // In place, or from in to out (in == out works; other overlaps do not).
    // n >= 0.
    void TransformPoints(POINT3D* pts, int n) const;
    void TransformPoints(_point3d* pts, int n) const;
    void TransformPoints(const POINT3D* in, POINT3D* out, int n) const;
    void TransformPoints(const _point3d* in, _point3d* out, int n) const;
    void TransformVectors(POINT3D* pts, int n) const;
    void TransformVectors(_point3d* pts, int n) const;
    void TransformVectors(const POINT3D* in, POINT3D* out, int n) const;
    void TransformVectors(const _point3d* in, _point3d* out, int n) const;

    // --- Rotations ---
    // Euler triple: Rx(e.x) x Ry(e.y) x Rz(e.z), turning about the fixed x
    // axis first.
    void SetRotate(const POINT3D& e);
    void SetRotate(const _point3d& e);
    void Rotate(const POINT3D& e);
    void Rotate(const _point3d& e);
    void SetRotate(const ANGLEAXIS& a);
    void SetRotate(const _point3d& axis, double angle);
    // About an axis through the centre: p' = (p - c) x R + c.
    void SetRotate(const ANGLEAXISex& a);
    void SetRotate(const _point3d& center, const _point3d& axis, double angle);
    // q is taken as a unit quaternion and not normalised.
    void SetRotate(const QUAT& q);
    void Rotate(const ANGLEAXIS& a);
    void Rotate(const QUAT& q);
    // An angle of exactly 0 leaves the matrix alone.
    void Rotate(const ANGLEAXISex& a);
    // Rz(c) x Rx(b) x Ry(a).
    void SetRotateYPW(float a, float b, float c);
    // The Euler triple of the matrix (the rotation of Decompose). A matrix
    // Decompose rejects leaves e as it was.
    void GetRotate(POINT3D& e) const;
    void GetRotate(_point3d& e) const;
    // The rotation of AffineDecompose: a unit quaternion, also for a
    // singular block (see there).
    void GetRotate(QUAT& q) const;
    void GetRotate(ANGLEAXIS& a) const;
    // The angles in the Euler order `type` selects (see convEulTypes).
    POINT3D GetEulerAngles(int type) const;

    // --- Decomposition ---
    // Translation, Euler angles, scale, shear (xy, xz, yz) and perspective.
    // 0 when the matrix cannot be decomposed (m[3][3] of 0 or a singular
    // perspective-free part); nothing is written then. Null outputs are
    // skipped.
    int Decompose(_point3d* t, _point3d* r, _point3d* s, _point3d* sh, _point4d* p) const;
    int Decompose(POINT3D* t, POINT3D* r, POINT3D* s, POINT3D* sh, POINT4D* p) const;
    // The polar decomposition into translation, rotation, stretch and sign.
    // q is always a rotation (a unit quaternion). For a singular block (rank
    // 2 or less) f is +1 and the rotation is one of those that, with the
    // stretch, rebuild the block: it is free about the block's null
    // directions.
    void AffineDecompose(AFFINEPARTS& parts) const;
    // SetScale(k), a mirror when f < 0, the rotation q, the translation t;
    // the stretch rotation u is not used.
    void AffineCompose(const AFFINEPARTS& parts);
    // The 3x3 block reverses orientation (a singular block does not).
    bool IsFlipped() const;
    // -1 when the polar decomposition's determinant is negative, else +1.
    float Sign() const;

    // --- View matrices ---
    // Writes only m: the world-to-camera rotation (camera axes as columns)
    // for a camera at origin looking toward the point dir, with up as the up
    // direction (taken as given, not relative to origin).
    static void _FromUpDir(MATRIX3D& m, const POINT3D& origin, const POINT3D& dir,
                           const POINT3D& up);
    // The camera-to-world placement of a camera at eye looking at target,
    // with up a point above the camera: rows 0..2 are the camera's x, y, z
    // axes, row 3 is eye.
    void SetView(const POINT3D& eye, const POINT3D& target, const POINT3D& up);
    // The camera frame (rows x, y, dir) for a world with +z up, rolled about
    // the view axis by roll radians.
    void Set3DSCamera(const POINT3D& dir, float roll);
    // The rotation that turns the direction of a onto the direction of b.
    void SetAlignVectors(POINT3D a, POINT3D b);

    // --- Stream record ---
    // A mask word of the elements that differ from the identity's, then
    // those elements; as floats when written in a chunk of its own and
    // nothing is lost. With `always` false an identity writes nothing.
    int Save(q5_STREAM* s, unsigned short id, bool always) const;
    int Load(q5_STREAM* s);
};

#pragma pack(pop)

static_assert(sizeof(MATRIX3D) == 128, "MATRIX3D is sixteen packed doubles");
static_assert(std::is_trivial<MATRIX3D>::value && std::is_standard_layout<MATRIX3D>::value,
              "MATRIX3D stays a plain record");

// pout = pin x m with all four components (w included); pout must not be pin.
Q5_EXPORT Vector4* V4MulPointByMatrix(Vector4* pin, MATRIX3D* m, Vector4* pout);
// *out = a x inverse(c); out may be one of the inputs.
Q5_EXPORT void MT_MF1(const MATRIX3D* a, MATRIX3D* out, const MATRIX3D* c);
// *out = inverse(b) x a; out may be one of the inputs.
Q5_EXPORT void MT_MF2(const MATRIX3D* a, const MATRIX3D* b, MATRIX3D* out);
Q5_EXPORT double det2x2(double a, double b, double c, double d);
// The arguments are the three columns a, b, c of the 3x3 matrix.
Q5_EXPORT double det3x3(double a1, double a2, double a3, double b1, double b2, double b3, double c1,
                        double c2, double c3);
