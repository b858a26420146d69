#!/usr/bin/env python3
"""Writes a binary little-endian PLY grid of about N triangles (indexed, no
normals): the load benchmark's model, the same file for every viewer."""
import struct
import sys


def write_grid(path, triangles):
    side = max(1, int((triangles / 2) ** 0.5))
    n = side + 1
    with open(path, "wb") as out:
        out.write(("ply\nformat binary_little_endian 1.0\n"
                   "element vertex %d\nproperty float x\nproperty float y\nproperty float z\n"
                   "element face %d\nproperty list uchar int vertex_indices\nend_header\n"
                   % (n * n, 2 * side * side)).encode())
        row = bytearray()
        for j in range(n):
            row.clear()
            for i in range(n):
                row += struct.pack("<3f", i / side, j / side, 0.05 * ((i * 7 + j * 3) % 11) / side)
            out.write(row)
        for j in range(side):
            row.clear()
            for i in range(side):
                a = j * n + i
                row += struct.pack("<B3iB3i", 3, a, a + 1, a + n + 1, 3, a, a + n + 1, a + n)
            out.write(row)


if __name__ == "__main__":
    write_grid(sys.argv[1], int(float(sys.argv[2])))
