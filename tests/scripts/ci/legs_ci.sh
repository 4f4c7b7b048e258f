#!/usr/bin/env bash
# The list of legs atop .ci/run, the one that README.md and HACKING.md point
# to, names every leg that the script runs, in the order it runs them, and
# no other.
# Usage: legs_ci.sh SOURCE_DIR
set -euo pipefail
run=$1/.ci/run

liste=$(sed -n '1,/^set -euo pipefail/ s/^#   "\([^"]*\)": .*/\1/p' "$run")
legs=$(sed -n 's/^leg "\([^"]*\)" .*/\1/p' "$run")
if [[ -z $legs ]]; then
  echo "no leg line found in $run"
  exit 1
fi
if [[ $liste != "$legs" ]]; then
  echo "the list atop $run and its leg lines differ:"
  diff <(echo "$liste") <(echo "$legs") || true
  exit 1
fi
echo "$(wc -l <<<"$legs") legs, listed as they run"
