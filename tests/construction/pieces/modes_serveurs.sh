#!/usr/bin/env bash
# Checks that each server file given has mode 0755, as the build leaves it.
# Usage: modes_serveurs.sh SERVER...
set -euo pipefail
echecs=0
for serveur in "$@"; do
  mode=$(stat -c %a "$serveur")
  if [[ $mode != 755 ]]; then
    echo "FAIL: $serveur has mode $mode, not 755"
    echecs=$((echecs + 1))
  fi
done
exit $((echecs > 0))
