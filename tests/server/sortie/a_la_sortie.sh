#!/usr/bin/env bash
# Registers the server in a registry of its own, then runs the client that
# uses its components from an exit-time destructor.
# Usage: a_la_sortie.sh CLIENT ENREGISTREUR OUSTRANE
set -euo pipefail
client=$1 enregistreur=$2 oustrane=$3
dossier=$(mktemp -d)
trap 'rm -rf "$dossier"' EXIT
export PLATEFORME_REGISTRE=$dossier/registre.sqlite
"$enregistreur" "$oustrane" >/dev/null
"$client"
