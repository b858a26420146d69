// Polar matrix decomposition after Graphics Gems IV (Ken Shoemake), under
// its published names, in double precision. Matrices are HMatrix (column
// vectors, right-handed); only their upper-left 3x3 blocks take part unless
// a comment says otherwise. Vectors are three doubles.
#pragma once

#include "geometry/gems_types.h"
#include "common/q5_export.h"

// AB = A B (3x3 blocks).
Q5_EXPORT void mat_mult(HMatrix A, HMatrix B, HMatrix AB);
Q5_EXPORT double vdot(double* va, double* vb);
// v = va x vb; v must be neither input.
Q5_EXPORT void vcross(double* va, double* vb, double* v);
// MadjT = the transpose of M's adjugate (rows: crosses of M's rows).
Q5_EXPORT void adjoint_transpose(HMatrix M, HMatrix MadjT);
// The largest absolute column sum (tpose != 0) or row sum (tpose == 0).
Q5_EXPORT double mat_norm(HMatrix M, int tpose);
Q5_EXPORT double norm_inf(HMatrix M);
Q5_EXPORT double norm_one(HMatrix M);
// The column holding the largest absolute entry, or -1 for a zero block.
Q5_EXPORT int find_max_col(HMatrix M);
// u such that the Householder reflection I - u u^T maps v onto the z axis;
// u may be v. v must not be zero.
Q5_EXPORT void make_reflector(double* v, double* u);
// M = (I - u u^T) M.
Q5_EXPORT void reflect_cols(HMatrix M, double* u);
// M = M (I - u u^T).
Q5_EXPORT void reflect_rows(HMatrix M, double* u);
// Q = the orthogonal polar factor of a block of rank 1 or 0 (the identity
// for a zero block). M is overwritten; Q must not be M.
Q5_EXPORT void do_rank1(HMatrix M, HMatrix Q);
// Q = the orthogonal polar factor of a block of rank 2 or less, with
// MadjT its adjoint transpose. M is overwritten; Q may be M.
Q5_EXPORT void do_rank2(HMatrix M, HMatrix MadjT, HMatrix Q);
// M = Q S with Q orthogonal and S symmetric positive semi-definite (both
// padded to 4x4); returns the determinant of the last iterate, whose sign is
// the sign of det M (0 for a singular block).
Q5_EXPORT double polar_decomp(HMatrix M, HMatrix Q, HMatrix S);
// S = U K U^T for a symmetric S: returns the diagonal of K (w = 1) and the
// rotation U, by Jacobi sweeps.
Q5_EXPORT HVect spect_decomp(HMatrix S, HMatrix U);
// The quaternion p that permutes the axes (and turns freely between equal
// stretch factors) so that q p has the largest w: the smallest rotation.
// Permutes *k to go with q p.
Q5_EXPORT Quat snuggle(Quat q, HVect* k);
// A = T F R U K U^T: translation, sign, rotation, stretch rotation and
// stretch factors of an affine A (column vectors).
Q5_EXPORT void decomp_affine(HMatrix A, HAFFINEPARTS* parts);
// The parts of the inverse of the matrix that `parts` describe.
Q5_EXPORT void invert_affine(HAFFINEPARTS* parts, HAFFINEPARTS* inverse);
