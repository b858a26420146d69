#!/usr/bin/env python3
"""Writes the load benchmark's models, the same file for every viewer: a
grid of about N triangles (two a square) over a rippled plane.

    make_models.py FILE.ply N     binary little-endian PLY, indexed, no normals
    make_models.py FILE.obj N     OBJ with a position, a normal and a texture
                                  coordinate a vertex, faces by v/vt/vn
    make_models.py FILE.stl N     binary STL, a normal a facet
    make_models.py FILE.dae N     COLLADA, triangles by index into positions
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


def write_stl(path, triangles):
    """Binary STL: each facet its normal and its three corners."""
    _, positions, faces = _grid(triangles)
    corners = positions[faces]
    normals = np.cross(corners[:, 1] - corners[:, 0], corners[:, 2] - corners[:, 0])
    normals /= np.linalg.norm(normals, axis=1)[:, None]
    records = np.zeros(len(faces), dtype=[("normal", "<f4", 3), ("corners", "<f4", (3, 3)),
                                          ("attributes", "<u2")])
    records["normal"] = normals
    records["corners"] = corners
    with open(path, "wb") as out:
        out.write(b"grid".ljust(80, b" "))
        out.write(np.uint32(len(faces)).astype("<u4").tobytes())
        out.write(records.tobytes())


def write_dae(path, triangles):
    """COLLADA 1.4: one mesh of positions and triangles by index."""
    _, positions, faces = _grid(triangles)
    with open(path, "w") as out:
        out.write('<?xml version="1.0" encoding="utf-8"?>\n'
                  '<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">\n'
                  '<asset><up_axis>Y_UP</up_axis></asset>\n'
                  '<library_geometries><geometry id="grid"><mesh>\n'
                  '<source id="p"><float_array id="pa" count="%d">' % positions.size)
        for text in _lines("", positions, "%.6g %.6g %.6g"):
            out.write(text)
        out.write('</float_array><technique_common><accessor source="#pa" count="%d" stride="3">'
                  '<param name="X" type="float"/><param name="Y" type="float"/>'
                  '<param name="Z" type="float"/></accessor></technique_common></source>\n'
                  '<vertices id="v"><input semantic="POSITION" source="#p"/></vertices>\n'
                  '<triangles count="%d"><input semantic="VERTEX" source="#v" offset="0"/><p>'
                  % (len(positions), len(faces)))
        for text in _lines("", faces, "%d %d %d"):
            out.write(text)
        out.write('</p></triangles></mesh></geometry></library_geometries>\n'
                  '<library_visual_scenes><visual_scene id="s"><node id="n">'
                  '<instance_geometry url="#grid"/></node></visual_scene></library_visual_scenes>\n'
                  '<scene><instance_visual_scene url="#s"/></scene>\n</COLLADA>\n')


def write_model(path, triangles):
    writers = {"obj": write_obj, "stl": write_stl, "dae": write_dae}
    writers.get(path.rsplit(".", 1)[-1], write_ply)(path, triangles)


if __name__ == "__main__":
    write_model(sys.argv[1], int(float(sys.argv[2])))
