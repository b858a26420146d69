#!/usr/bin/env python3
"""Writes the load benchmark's models, the same file for every viewer: a
grid of about N triangles (two a square) over a rippled plane.

    make_models.py FILE.ply N     binary little-endian PLY, indexed, no normals
    make_models.py FILE.obj N     OBJ with a position, a normal and a texture
                                  coordinate a vertex, faces by v/vt/vn
"""
import sys

import numpy as np


def _grid(triangles):
    """(side, positions as (n * n, 3) float32, triangles as (2 side², 3) int32)."""
    side = max(1, int((triangles / 2) ** 0.5))
    n = side + 1
    j, i = np.divmod(np.arange(n * n, dtype=np.int64), n)
    positions = np.empty((n * n, 3), np.float32)
    positions[:, 0] = i / side
    positions[:, 1] = j / side
    positions[:, 2] = 0.05 * ((i * 7 + j * 3) % 11) / side
    a = (np.arange(side)[None, :] + n * np.arange(side)[:, None]).ravel().astype(np.int32)
    faces = np.empty((2 * a.size, 3), np.int32)
    faces[0::2] = np.stack([a, a + 1, a + n + 1], axis=1)
    faces[1::2] = np.stack([a, a + n + 1, a + n], axis=1)
    return side, positions, faces


def write_ply(path, triangles):
    _, positions, faces = _grid(triangles)
    records = np.empty(len(faces), dtype=[("count", "u1"), ("corners", "<i4", 3)])
    records["count"] = 3
    records["corners"] = faces
    with open(path, "wb") as out:
        out.write(("ply\nformat binary_little_endian 1.0\n"
                   "element vertex %d\nproperty float x\nproperty float y\nproperty float z\n"
                   "element face %d\nproperty list uchar int vertex_indices\nend_header\n"
                   % (len(positions), len(faces))).encode())
        out.write(positions.astype("<f4").tobytes())
        out.write(records.tobytes())


def _lines(prefix, rows, pattern, chunk=1 << 18):
    """Text lines `prefix` + `pattern` % row, written a chunk at a time."""
    for start in range(0, len(rows), chunk):
        block = rows[start:start + chunk]
        yield "".join(prefix + pattern % tuple(r) + "\n" for r in block.tolist())


def write_obj(path, triangles):
    side, positions, faces = _grid(triangles)
    n = side + 1
    # The ripple's slope, so that the normals vary as a scanned surface's do.
    normals = np.zeros_like(positions)
    normals[:, 2] = 1.0
    normals[:, 0] = positions[:, 2] - np.roll(positions[:, 2], 1)
    normals /= np.linalg.norm(normals, axis=1)[:, None]
    uvs = positions[:, :2]
    corners = faces + 1
    with open(path, "w") as out:
        out.write("# %d x %d squares\n" % (side, side))
        for text in _lines("v ", positions, "%.6g %.6g %.6g"):
            out.write(text)
        for text in _lines("vt ", uvs, "%.6g %.6g"):
            out.write(text)
        for text in _lines("vn ", normals, "%.5g %.5g %.5g"):
            out.write(text)
        for text in _lines("f ", np.repeat(corners, 3, axis=1),
                           "%d/%d/%d %d/%d/%d %d/%d/%d"):
            out.write(text)
    assert n * n == len(positions)


def write_model(path, triangles):
    (write_obj if path.endswith(".obj") else write_ply)(path, triangles)


if __name__ == "__main__":
    write_model(sys.argv[1], int(float(sys.argv[2])))
