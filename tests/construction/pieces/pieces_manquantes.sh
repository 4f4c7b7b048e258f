#!/usr/bin/env bash
# Copies the sources, removes one file the build is made of, and checks that
# configuring the copy fails and names that file. The whole copy configures
# first, so that a failure is the missing file's.
# Usage: pieces_manquantes.sh SOURCES CMAKE GENERATOR CC CXX
set -euo pipefail
sources=$1 cmake=$2 generateur=$3 cc=$4 cxx=$5

dossier=$(mktemp -d)
trap 'rm -rf "$dossier"' EXIT

# The sources: in a git checkout, the files git tracks (those present: one
# deleted and not yet committed is no source), whatever build trees lie
# beside them and whatever their names; in a release tarball, which has no
# .git, every file but those of a build tree (a directory holding a
# CMakeCache.txt) or of one about to be (build*, out).
if command -v git >/dev/null 2>&1 &&
  racine=$(git -C "$sources" rev-parse --show-toplevel 2>/dev/null) &&
  [[ $(cd "$racine" && pwd -P) == $(cd "$sources" && pwd -P) ]]; then
  git -C "$sources" ls-files -z |
    while IFS= read -r -d '' fichier; do
      if [[ -f $sources/$fichier || -L $sources/$fichier ]]; then printf '%s\0' "$fichier"; fi
    done |
    tar -C "$sources" --null --no-recursion -T - -cf - | tar -C "$dossier" -xf -
else
  exclusions=(--exclude='./build*' --exclude=./out --exclude=./.git)
  while IFS= read -r -d '' cache; do
    exclusions+=(--exclude="./$(dirname "${cache#"$sources"/}")")
  done < <(find "$sources" -name CMakeCache.txt -print0)
  tar -C "$sources" "${exclusions[@]}" -cf - . | tar -C "$dossier" -xf -
fi

# configurer [ON]: the copy configured, with the tests and benchmarks when
# ON (the pieces that only they are made of).
configurer() {
  local avec=${1:-OFF}
  rm -rf "$dossier/b"
  "$cmake" -S "$dossier" -B "$dossier/b" -G "$generateur" -DCMAKE_C_COMPILER="$cc" \
    -DCMAKE_CXX_COMPILER="$cxx" -DQUELVAR_TESTS="$avec" -DQUELVAR_BENCH="$avec" \
    >"$dossier/sortie" 2>&1
}

for avec in OFF ON; do
  configurer $avec || {
    cat "$dossier/sortie"
    echo "FAIL: the whole copy does not configure (tests and benchmarks $avec)"
    exit 1
  }
done

echecs=0
for piece in plateforme/src/noyau/sources.cmake plateforme/src/com/sources.cmake \
             plateforme/src/flux/sources.cmake "bibliothèques/src/client.cmake" \
             plateforme/outils/registre/CMakeLists.txt \
             tests/plateforme/noyau/CMakeLists.txt bench/noyau/CMakeLists.txt; do
  avec=OFF
  if [[ $piece == tests/* || $piece == bench/* ]]; then avec=ON; fi
  # CMake names a missing list file by its directory, an included file by
  # the path the including list gave.
  if [[ $(basename "$piece") == CMakeLists.txt ]]; then
    attendu=/$(dirname "$piece")
  else
    attendu=$(basename "$(dirname "$piece")")/$(basename "$piece")
  fi
  mv "$dossier/$piece" "$dossier/$piece.ailleurs"
  if configurer $avec; then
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
