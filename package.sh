#!/usr/bin/env bash
# Installs what is missing, builds the program and its demo content, and makes
# the Debian package build/pelomi_VERSION_ARCH.deb with CPack.
set -euo pipefail
source "$(dirname "$0")/scripts/setup.sh"

install_missing "${build_packages[@]}" "${content_packages[@]}" "${package_packages[@]}"
configure_and_build build -DCMAKE_BUILD_TYPE=Release
(cd "$ROOT/build" && cpack --config CPackConfig.cmake)
