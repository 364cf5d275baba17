#!/usr/bin/env bash
# Installs what is missing, builds the programs and the demo content, and makes
# the Debian packages build/pelomi_VERSION_ARCH.deb (the pupil's program) and
# build/pelomi-editor_VERSION_ARCH.deb (the content editor) with CPack.
set -euo pipefail
source "$(dirname "$0")/scripts/setup.sh"

install_missing "${build_packages[@]}" "${content_packages[@]}" "${package_packages[@]}"
configure_and_build build -DCMAKE_BUILD_TYPE=Release
(cd "$ROOT/build" && cpack --config CPackConfig.cmake)
