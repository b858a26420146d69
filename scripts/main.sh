#!/bin/sh
# Builds everything and runs the main job: q5view loads the plug-in, renders a
# frame (a gradient, a lit, textured and bump-mapped torus painted solid and a
# line of text; see --help for pictures and sizes) and writes the frame read
# back from the driver to build/frame.png.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
"$root/scripts/build.sh"
exec "$build/bin/q5view" --out "$build/frame.png" "$@"
