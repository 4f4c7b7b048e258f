#!/usr/bin/env bash
# Runs the programs from a directory that holds a file, not a library, under
# the name of every library they and the server need. A loader that searched
# the current directory would stop on the first one ("file too short"), or
# run whatever such a file holds; the programs must not notice them, and the
# page is the one expected of SOURCE (the sample) byte for byte.
# Usage: repertoire_courant.sh QUELVAR ENREGISTREUR REGISTRE OUSTRANE SOURCE ATTENDUE
set -euo pipefail
quelvar=$1 enregistreur=$2 registre=$3 oustrane=$4 source=$5 attendue=$6

dossier=$(mktemp -d)
trap 'rm -rf "$dossier"' EXIT
export PLATEFORME_REGISTRE=$dossier/registre.sqlite

noms=(libc.so.6 libm.so.6 libstdc++.so.6 libgcc_s.so.1 libsqlite3.so.0 libplateforme.so.0)
if command -v readelf >/dev/null; then
  for fichier in "$quelvar" "$enregistreur" "$registre" "$oustrane" \
                 "$(dirname "$oustrane")"/libplateforme.so.0; do
    [[ -e $fichier ]] || continue
    while read -r nom; do noms+=("$nom"); done < <(readelf -d "$fichier" |
      sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  done
fi
leurres=$dossier/leurres
mkdir "$leurres"
for nom in "${noms[@]}"; do echo "not a library" >"$leurres/$nom"; done

cd "$leurres"
"$enregistreur" "$oustrane" >/dev/null
# Named as given from here: the title is the one of the expected page.
"$quelvar" "$source" moyenne.html
cmp moyenne.html "$attendue"
"$registre" exporter CLSID | grep -q InprocServer32
code=0; "$quelvar" 2>/dev/null || code=$?
[[ $code -eq 255 ]] || { echo "quelvar without arguments exited $code, not 255"; exit 1; }
echo "converted with ${#noms[@]} decoy libraries in the current directory"
