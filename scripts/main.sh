#!/bin/sh
# Builds everything and runs the main job: the viewer host program.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
"$root/scripts/build.sh"
exec "$build/bin/q5view" "$@"
