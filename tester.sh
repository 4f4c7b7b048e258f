#!/usr/bin/env bash
# Installs the Debian packages the test suite needs where they are missing
# (as root, or through sudo; else it stops with the apt-get line to run),
# then configures, builds and runs the suite with a CMake workflow preset and
# ends with CTest's summary. Chromium is installed if it can be had; without
# it the browser test is skipped.
# Usage: ./tester.sh [WORKFLOW]    WORKFLOW: tests (the default), tests-asan,
#   tests-tsan, tests-debug, tests-clang, tests-sans-rapide (the kernel layer's
#   placement and Sleep(0) policy off), tests-longues (CMakePresets.json)
set -euo pipefail
cd "$(dirname "$0")"
. scripts/paquets.sh

flux=${1:-tests}
paquets=("${paquets_construction[@]}" "${paquets_tests[@]}" "${paquets_bancs[@]}")
case $flux in
  tests-asan | tests-clang) paquets+=("${paquets_clang[@]}") ;;
esac
installer_paquets "${paquets[@]}" || exit 1
installer_facultatif chromium "$(gettext 'the browser test is skipped')"

cmake --workflow --preset "$flux"
