#!/usr/bin/env bash
# Runs copies of demarrer.sh and tester.sh with stand-ins on PATH: dpkg-query
# answers from a list of installed packages, apt-get adds to it (except the
# packages that cannot be had), sudo lets the user through or not, id gives
# the user's number, cmake and the built programs only write what they were
# asked in a journal. Each case checks the exit status, what the journal
# holds and lacks, and what the script said.
# Usage: paquets_manquants.sh SOURCES
set -euo pipefail
sources=$1

dossier=$(mktemp -d)
trap 'rm -rf "$dossier"' EXIT
faux=$dossier/faux arbre=$dossier/arbre
mkdir -p "$faux/bin" "$arbre/scripts" "$arbre/build"
cp "$sources/demarrer.sh" "$sources/tester.sh" "$arbre/"
cp "$sources/scripts/paquets.sh" "$sources/scripts/langue.sh" "$arbre/scripts/"

cat >"$faux/bin/dpkg-query" <<FIN
#!/bin/sh
# dpkg-query -W -f=FORMAT PAQUET
grep -qxF "\$3" "$faux/installes" || exit 1
printf installed
FIN
cat >"$faux/bin/apt-get" <<FIN
#!/bin/sh
echo "\$(cat "$faux/qui") apt-get \$*" >>"$faux/journal"
[ "\$1" = install ] || exit 0
shift
for p in "\$@"; do
  case \$p in -*) continue ;; esac
  if grep -qxF "\$p" "$faux/introuvables"; then echo "E: Unable to locate package \$p"; exit 100; fi
done
for p in "\$@"; do
  case \$p in -*) ;; *) echo "\$p" >>"$faux/installes" ;; esac
done
FIN
cat >"$faux/bin/sudo" <<FIN
#!/bin/sh
[ "\$(cat "$faux/sudo")" = oui ] || { echo "sudo: a password is required"; exit 1; }
case \$1 in -n | -v) exit 0 ;; esac
echo root >"$faux/qui"
"\$@"
FIN
cat >"$faux/bin/id" <<FIN
#!/bin/sh
cat "$faux/uid"
FIN
cat >"$faux/bin/cmake" <<FIN
#!/bin/sh
echo "cmake \$*" >>"$faux/journal"
FIN
for programme in enregistreur quelvar registre; do
  cat >"$arbre/build/$programme" <<FIN
#!/bin/sh
echo "$programme \$*" >>"$faux/journal"
FIN
done
chmod +x "$faux"/bin/* "$arbre"/build/*

construction="g++ cmake ninja-build libsqlite3-dev gettext"
tests="libgtest-dev libgmock-dev python3-html5lib libbenchmark-dev"
clang="clang libclang-rt-14-dev"
tout="$construction $tests $clang chromium"

# script and arguments | environment | uid | sudo | installed | cannot be had |
# exit status | in the journal | not in the journal | in the output
# (lists separated by ';')
cas=(
  "demarrer.sh|-|0|non|$tout|-|0|cmake --preset defaut -DQUELVAR_TESTS=ON -DQUELVAR_BENCH=ON;enregistreur ./build/Oustrane.so ./build/Ecritures.so;quelvar exemples/moyenne.cpp build/moyenne.html|apt-get|Page written"
  "demarrer.sh|-|0|non|cmake libsqlite3-dev gettext|-|0|root apt-get update -qq;root apt-get install -y -q g++ ninja-build;cmake --preset defaut -DQUELVAR_TESTS=OFF -DQUELVAR_BENCH=OFF;cmake --build --preset defaut|libgtest-dev|GoogleTest is not installed: the tests are not built (./tester.sh installs it)"
  "demarrer.sh|-|1000|oui|$construction libbenchmark-dev|-|0|cmake --preset defaut -DQUELVAR_TESTS=OFF -DQUELVAR_BENCH=ON|apt-get|GoogleTest is not installed: the tests are not built (./tester.sh installs it)"
  # Neither root nor sudo: the line for an administrator, with all that
  # ./tester.sh needs; nothing installed, the programs built all the same.
  "demarrer.sh|-|1000|non|$construction libgmock-dev|-|0|cmake --preset defaut -DQUELVAR_TESTS=OFF -DQUELVAR_BENCH=OFF;enregistreur ./build/Oustrane.so ./build/Ecritures.so|apt-get|    apt-get install libgtest-dev python3-html5lib libbenchmark-dev"
  "demarrer.sh|QUELVAR_SANS_INSTALLATION=1|0|non|$construction|-|0|cmake --preset defaut -DQUELVAR_TESTS=OFF -DQUELVAR_BENCH=OFF|apt-get|have an administrator run the line below, then run ./tester.sh"
  "demarrer.sh|-|1000|oui|g++ ninja-build libsqlite3-dev $tests gettext|-|0|root apt-get install -y -q cmake;cmake --preset defaut -DQUELVAR_TESTS=ON -DQUELVAR_BENCH=ON|user apt-get|Page written"
  "demarrer.sh|-|1000|non|g++ libsqlite3-dev gettext|-|1|-|apt-get;cmake|    apt-get install cmake ninja-build"
  "demarrer.sh|-|0|non|cmake ninja-build libsqlite3-dev gettext|g++|1|root apt-get install -y -q g++|cmake|    apt-get install g++"
  "demarrer.sh|QUELVAR_SANS_INSTALLATION=1|0|non|g++ ninja-build libsqlite3-dev gettext|-|1|-|apt-get;cmake|    apt-get install cmake"
  "tester.sh|-|0|non|$construction|chromium|0|root apt-get install -y -q libgtest-dev libgmock-dev python3-html5lib libbenchmark-dev;root apt-get install -y -q chromium;cmake --workflow --preset tests|libclang-rt|chromium is not installed: the browser test is skipped"
  "tester.sh tests-asan|-|0|non|$construction $tests chromium|-|0|root apt-get install -y -q clang libclang-rt-14-dev;cmake --workflow --preset tests-asan|chromium|-"
  "tester.sh tests-tsan|-|0|non|$construction $tests chromium|-|0|cmake --workflow --preset tests-tsan|apt-get|-"
  "tester.sh|-|1000|non|$construction $tests $clang|-|0|cmake --workflow --preset tests|apt-get|as root: apt-get install chromium"
  "tester.sh|-|1000|non|$construction libgmock-dev chromium|-|1|-|apt-get;cmake|    apt-get install libgtest-dev python3-html5lib libbenchmark-dev"
)

echecs=0
for ligne in "${cas[@]}"; do
  IFS='|' read -r commande environnement uid sudo installes introuvables code dans hors dit <<<"$ligne"
  tr ' ' '\n' <<<"$installes" >"$faux/installes"
  [[ $introuvables == - ]] && introuvables=
  tr ' ' '\n' <<<"$introuvables" >"$faux/introuvables"
  echo "$uid" >"$faux/uid"
  echo "$sudo" >"$faux/sudo"
  if [[ $uid == 0 ]]; then echo root >"$faux/qui"; else echo user >"$faux/qui"; fi
  : >"$faux/journal"
  [[ $environnement == - ]] && environnement=
  read -ra mots <<<"$commande"
  obtenu=0
  # The case's environment only: not the one this test was run with.
  env -u QUELVAR_SANS_INSTALLATION $environnement PATH="$faux/bin:$PATH" \
    bash "$arbre/${mots[0]}" "${mots[@]:1}" \
    </dev/null >"$faux/sortie" 2>&1 || obtenu=$?

  rate() {
    echo "FAIL: $commande (uid $uid, sudo $sudo, installed: $installes): $1"
    echo "--- journal:"; cat "$faux/journal"; echo "--- output:"; cat "$faux/sortie"
    echecs=$((echecs + 1))
  }
  [[ $obtenu == "$code" ]] || rate "exit status $obtenu, not $code"
  IFS=';' read -ra attendus <<<"$dans"
  for a in "${attendus[@]}"; do
    [[ $a == - ]] || grep -qxF -- "$a" "$faux/journal" || rate "no '$a' in the journal"
  done
  IFS=';' read -ra exclus <<<"$hors"
  for a in "${exclus[@]}"; do
    [[ $a == - ]] || ! grep -qF -- "$a" "$faux/journal" || rate "'$a' in the journal"
  done
  [[ $dit == - ]] || grep -qF -- "$dit" "$faux/sortie" || rate "no '$dit' in the output"
done
exit $((echecs > 0))
