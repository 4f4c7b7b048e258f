#!/usr/bin/env bash
# Installs the Debian packages the build needs where they are missing (as
# root, or through sudo; else it stops with the apt-get line to run), builds,
# registers the two component servers in your registry ($PLATEFORME_REGISTRE when
# set) and converts the sample C++ file shipped in exemples/ to HTML.
# Without GoogleTest or Google Benchmark it builds the programs without the
# tests or the benchmarks; ./tester.sh installs those and runs the tests.
# After it, convert your own files with: build/quelvar SOURCE.cpp PAGE.html
set -euo pipefail
cd "$(dirname "$0")"
. scripts/paquets.sh

installer_paquets "${paquets_construction[@]}" || exit 1
tests=ON bancs=ON
if [[ -n $(paquets_manquants "${paquets_googletest[@]}") ]]; then
  tests=OFF
  if paquets_installables; then
    echo "== $(gettext 'GoogleTest is not installed: the tests are not built (./tester.sh installs it)')"
  else
    # Neither root nor sudo: ./tester.sh could only stop. What it needs,
    # for someone who is root to install; the programs need none of it.
    echo "== $(gettext 'GoogleTest is not installed: the tests are not built. Installing it needs root, which this account cannot become, neither itself nor through sudo. The programs work without it; for the tests, have an administrator run the line below, then run ./tester.sh:')"
    mapfile -t manquants < <(paquets_manquants "${paquets_tests[@]}" "${paquets_bancs[@]}")
    echo "    apt-get install ${manquants[*]}"
  fi
fi
if [[ -n $(paquets_manquants "${paquets_bancs[@]}") ]]; then
  bancs=OFF
  echo "== $(gettext 'Google Benchmark is not installed: the benchmarks are not built')"
fi

cmake --preset defaut -DQUELVAR_TESTS=$tests -DQUELVAR_BENCH=$bancs >/dev/null
cmake --build --preset defaut
./build/enregistreur ./build/Oustrane.so ./build/Ecritures.so
./build/quelvar exemples/moyenne.cpp build/moyenne.html
echo
registre=$(./build/registre chemin)
page=$PWD/build/moyenne.html
eval_gettext 'Servers registered in: $registre'
echo
echo "  $(gettext '(set PLATEFORME_REGISTRE to use another registry file; build/quelvar reads the same one)')"
eval_gettext 'Page written: $page'
echo
gettext 'Open it in a browser, e.g.: xdg-open build/moyenne.html'
echo
