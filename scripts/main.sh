#!/bin/sh
# Builds q5view and the plug-in (in the build folder that scripts/test.sh
# completes) and runs the main job: q5view loads the plug-in, renders
# its demo scene (a torus knot over a ground plane with generated diffuse,
# bump, specular and reflection maps) with no window shown and writes the
# frame read back from the driver to build/frame.png. Options go after the
# command (see --help), for example a model file: main.sh model.obj
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
"$root/scripts/build.sh" q5view drvOpenGL
exec "$build/bin/q5view" --out "$build/frame.png" "$@"
