#!/usr/bin/env bash
# Installs what is missing, builds the program and its demo content, and starts it
# with the demo content folder as its working directory.
set -euo pipefail
source "$(dirname "$0")/scripts/setup.sh"

install_missing "${build_packages[@]}" "${run_packages[@]}" "${content_packages[@]}"
configure_and_build build -DCMAKE_BUILD_TYPE=Release

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  install_missing xvfb xauth
  echo "No display is set. To run the program on a virtual one:"
  echo "  (cd $ROOT/build/content && xvfb-run -a -s '-screen 0 1280x800x24' ../pelomi)"
  exit 0
fi
cd "$ROOT/build/content"
exec ../pelomi
