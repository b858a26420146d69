#!/bin/sh
# Installs the Debian packages that the build and the tests need; with
# --bench also the benchmark set (the report's plot and its script).
# Idempotent and silent when everything is already installed.
set -eu

PACKAGES="build-essential cmake pkg-config clang-format
libgtk2.0-dev libgl1-mesa-dev libglu1-mesa-dev libx11-dev libgl1-mesa-dri
libgtest-dev libgmock-dev libbenchmark-dev libxxhash-dev
xvfb xauth xfonts-base x11-utils g++-multilib clang libclang-rt-14-dev valgrind
libassimp-dev libxtst-dev glmark2-data libjson-glib-dev parallel
librsvg2-bin file desktop-file-utils shared-mime-info libglib2.0-bin
hicolor-icon-theme appstream bash-completion lintian
chromium"
if [ "${1:-}" = "--bench" ]; then
    PACKAGES="$PACKAGES gnuplot-nox python3 python3-matplotlib python3-numpy"
fi

missing=""
for p in $PACKAGES; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    case "$status" in
        *"install ok installed"*) ;;
        *) missing="$missing $p" ;;
    esac
done

[ -z "$missing" ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages:$missing" >&2
    echo "Run as root:  apt-get update && apt-get install -y$missing" >&2
    exit 1
fi

echo "bootstrap: installing$missing" >&2
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
# shellcheck disable=SC2086
apt-get install -y -qq --no-install-recommends $missing >/dev/null
