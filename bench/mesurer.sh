#!/bin/bash
# Measures the converter against its peers and floors, and writes
# docs/PERFORMANCE.md with its chart. The one command:
#
#   bench/mesurer.sh [REPETITIONS]
#
# Installs the missing peers and tools (Debian packages), makes a release
# build of its own in build-mesure/, and runs bench/mesurer.py on it. The
# component server is registered in a temporary registry, never the user's.
set -euo pipefail

racine=$(cd "$(dirname "$0")/.." && pwd)
construction="$racine/build-mesure"
repetitions=${1:-15}

manquants=()
command -v highlight >/dev/null || manquants+=(highlight)
command -v source-highlight >/dev/null || manquants+=(source-highlight)
[ -x /usr/bin/pygmentize ] || manquants+=(python3-pygments)
command -v gnuplot >/dev/null || manquants+=(gnuplot-nox)
command -v python3 >/dev/null || manquants+=(python3)
[ -d /usr/include/c++/12 ] || manquants+=(libstdc++-12-dev)
for outil in cmake ninja; do
  command -v $outil >/dev/null || manquants+=("$([ $outil = ninja ] && echo ninja-build || echo $outil)")
done
[ -f /usr/include/benchmark/benchmark.h ] || manquants+=(libbenchmark-dev)
if [ ${#manquants[@]} -gt 0 ]; then
  echo "Installing: ${manquants[*]}" >&2
  sudo=$([ "$(id -u)" = 0 ] || echo sudo)
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq -o DPkg::Lock::Timeout=600 \
    --no-install-recommends "${manquants[@]}" >&2
fi

cmake -S "$racine" -B "$construction" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DQUELVAR_TESTS=OFF -DQUELVAR_BENCH=ON >/dev/null
cmake --build "$construction" --target quelvar Oustrane Ecritures enregistreur mesure_processus \
  algorithme_nu banc_convertisseur $(ninja -C "$construction" -t targets all 2>/dev/null |
  grep -oE '^banc_(noyau|flux)\b' | sort -u | tr '\n' ' ') >&2

exec python3 "$racine/bench/mesurer.py" --binaires "$construction" \
  --repetitions "$repetitions" --rapport "$racine/docs/PERFORMANCE.md"
