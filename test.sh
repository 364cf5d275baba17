#!/usr/bin/env bash
# Installs what is missing, builds the program, its demo content and its tests,
# and runs every test through CTest: once in the normal build (which also makes
# and checks the Debian package) and once, for the tests that need no display,
# under AddressSanitizer and UndefinedBehaviorSanitizer; then each fuzz target
# for a minute.
set -euo pipefail
source "$(dirname "$0")/scripts/setup.sh"

install_missing "${build_packages[@]}" "${run_packages[@]}" "${content_packages[@]}" "${package_packages[@]}" \
  "${test_packages[@]}"
configure_and_build build -DCMAKE_BUILD_TYPE=Release -DPELOMI_TESTS=ON
configure_and_build build-asan -DCMAKE_BUILD_TYPE=Debug -DPELOMI_TESTS=ON -DPELOMI_SANITIZE=ON
configure_and_build build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELOMI_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++

status=0
(cd "$ROOT/build-asan" && ctest --output-on-failure -L nodisplay) || status=1
(cd "$ROOT/build" && ctest --output-on-failure) || status=1
(cd "$ROOT/build-fuzz" && ctest --output-on-failure) || status=1
exit $status
