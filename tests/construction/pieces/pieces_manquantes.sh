#!/usr/bin/env bash
# Copies the sources (without build trees), removes one file the build is
# made of, and checks that configuring the copy fails and names that file.
# The whole copy configures first, so that a failure is the missing file's.
# Usage: pieces_manquantes.sh SOURCES CMAKE GENERATOR CC CXX
set -euo pipefail
sources=$1 cmake=$2 generateur=$3 cc=$4 cxx=$5

dossier=$(mktemp -d)
trap 'rm -rf "$dossier"' EXIT
tar -C "$sources" --exclude='./build*' --exclude=./out --exclude=./.git -cf - . |
  tar -C "$dossier" -xf -

configurer() {
  rm -rf "$dossier/b"
  "$cmake" -S "$dossier" -B "$dossier/b" -G "$generateur" -DCMAKE_C_COMPILER="$cc" \
    -DCMAKE_CXX_COMPILER="$cxx" -DQUELVAR_TESTS=OFF -DQUELVAR_BENCH=OFF >"$dossier/sortie" 2>&1
}

configurer || { cat "$dossier/sortie"; echo "FAIL: the whole copy does not configure"; exit 1; }

echecs=0
for piece in plateforme/src/noyau/sources.cmake plateforme/src/com/sources.cmake \
             plateforme/src/flux/sources.cmake "bibliothèques/src/client.cmake" \
             plateforme/outils/registre/CMakeLists.txt; do
  # CMake names a missing list file by its directory, an included file by
  # the path the including list gave.
  if [[ $(basename "$piece") == CMakeLists.txt ]]; then
    attendu=/$(dirname "$piece")
  else
    attendu=$(basename "$(dirname "$piece")")/$(basename "$piece")
  fi
  mv "$dossier/$piece" "$dossier/$piece.ailleurs"
  if configurer; then
    echo "FAIL: configured without $piece"
    echecs=$((echecs + 1))
  elif ! grep -qF "$attendu" "$dossier/sortie"; then
    cat "$dossier/sortie"
    echo "FAIL: the failure without $piece does not name it"
    echecs=$((echecs + 1))
  fi
  mv "$dossier/$piece.ailleurs" "$dossier/$piece"
done
exit $((echecs > 0))
