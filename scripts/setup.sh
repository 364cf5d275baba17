#!/usr/bin/env bash
# Installs what this machine lacks (only packages dpkg reports as absent) and
# builds the program and its demo content. Sourced by run.sh and test.sh.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
JOBS=$(nproc)

# The pictures stored with the program are drawn at build time: ImageMagick and its fonts build it;
# rsvg-convert draws the icon's sizes for the desktop; fontTools cuts the program's Song face
# out of Noto Serif CJK. libzip reads and writes textbook packs. Poppler and Tesseract (with its
# English data and its orientation model) read the PDF and scanned pages the editor imports, TIFF
# scans through Leptonica; libpulse tells the microphone whether the sound server has one;
# libespeak-ng speaks a page's sentences for the editor to align a recording against.
build_packages=(cmake g++ pkg-config qt6-base-dev qt6-webengine-dev libgstreamer1.0-dev
  libgstreamer-plugins-base1.0-dev libjpeg62-turbo-dev libxcb1-dev libfontconfig-dev
  libzip-dev zlib1g-dev imagemagick fonts-dejavu-core fonts-noto-cjk librsvg2-bin python3-fonttools
  libpoppler-qt6-dev libtesseract-dev libleptonica-dev tesseract-ocr-eng tesseract-ocr-osd libpulse-dev
  libespeak-ng-dev)
run_packages=(gstreamer1.0-plugins-base gstreamer1.0-plugins-good pulseaudio
  fonts-arphic-uming fonts-noto-cjk tesseract-ocr-eng tesseract-ocr-osd espeak-ng-data)
content_packages=(espeak-ng lame haxe)
# CPack's Debian packages: dpkg-shlibdeps finds the libraries, file finds the programs.
package_packages=(dpkg-dev file)
# A desktop's type database and xdg-open (through gio, as on GNOME) open a textbook pack in the package test.
# sox writes the importer's Ogg test track through libsox-fmt-base, which sox alone does not bring.
# libtiff's tools write the multi-page Group 4 TIFF scans the importer is tested with.
# numpy computes the reference MFCCs the aligner's features are tested against.
test_packages=(libgtest-dev libbenchmark-dev xvfb xauth xdotool openbox x11-utils pulseaudio-utils
  libjpeg-turbo-progs qpdf sox libsox-fmt-base libtiff-tools python3 python3-numpy lintian desktop-file-utils appstream clang libclang-rt-14-dev
  dbus-daemon at-spi2-core python3-gi gir1.2-atspi-2.0 shared-mime-info xdg-utils libglib2.0-bin)

install_missing() {
  local missing=() p
  for p in "$@"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Ruffle, the game screen's Flash player, from the npm registry into
# node_modules, checked against the integrity hashes in package-lock.json.
# Skipped while the installed tree is newer than the lock file.
install_ruffle() {
  # A Node.js from elsewhere (e.g. NodeSource) brings its own npm, which Debian's npm package conflicts with.
  command -v npm >/dev/null 2>&1 || install_missing nodejs npm
  [ "$ROOT/node_modules/.package-lock.json" -nt "$ROOT/package-lock.json" ] && return 0
  (cd "$ROOT" && npm ci --ignore-scripts --no-audit --no-fund)
}

# configure_and_build DIR [cmake options...]
configure_and_build() {
  local dir=$1; shift
  install_ruffle
  cmake -S "$ROOT" -B "$ROOT/$dir" "$@" >/dev/null
  cmake --build "$ROOT/$dir" -j "$JOBS"
}
