#!/usr/bin/env bash
# Builds the Debian package from the build tree, lists it, checks it with
# lintian, installs it with
# apt-get, checks that the installed programs run with no environment but a
# registry of their own, and removes the package again.
# Usage: .ci/paquet.sh BUILD_DIR
set -euo pipefail
construction=$(cd "$1" && pwd)
source_dir=$(cd "$(dirname "$0")/.." && pwd)

rm -f "$construction"/quelvar_*.deb
(cd "$construction" && cpack -G DEB >/dev/null)
paquet=$(ls "$construction"/quelvar_*.deb)
echo "== package $paquet"
contenu=$(dpkg-deb -c "$paquet")
echo "$contenu"
for attendu in ./usr/bin/quelvar ./usr/bin/enregistreur ./usr/bin/registre ./usr/lib/Oustrane.so \
               ./usr/lib/Ecritures.so ./usr/share/man/man1/quelvar.1.gz \
               ./usr/share/doc/quelvar/copyright ./usr/share/doc/quelvar/changelog.gz; do
  grep -q " $attendu\( \|$\)" <<<"$contenu" || { echo "missing from the package: $attendu"; exit 1; }
done

# Debian's rules for a package, but for three tags that the layout fixes
# (HACKING.md, "The Debian package").
if command -v lintian >/dev/null 2>&1; then
  echo "== lintian"
  lintian --fail-on error,warning --allow-root \
    --suppress-tags sharedobject-in-library-directory-missing-soname,maintscript-calls-ldconfig,package-name-doesnt-match-sonames \
    "$paquet"
else
  echo "== lintian is not installed: the package's rules are not checked"
fi

if [[ $(id -u) -ne 0 ]]; then
  echo "== not root: the package is not installed"
  exit 0
fi
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$paquet" >/dev/null
trap 'DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq quelvar >/dev/null' EXIT

dossier=$(mktemp -d)
export PLATEFORME_REGISTRE=$dossier/registre.sqlite
# Run from a directory of decoys named like the libraries they need: the
# installed files must find theirs where they are installed.
for nom in libc.so.6 libstdc++.so.6 libgcc_s.so.1 libsqlite3.so.0 libplateforme.so.0; do
  echo "not a library" >"$dossier/$nom"
done
cd "$dossier"
/usr/bin/enregistreur /usr/lib/Oustrane.so /usr/lib/Ecritures.so
/usr/bin/quelvar "$source_dir/exemples/moyenne.cpp" "$dossier/moyenne.html"
grep -q '<font color=Blue>#include</font>' "$dossier/moyenne.html"
code=0; /usr/bin/quelvar 2>/dev/null || code=$?
[[ $code -eq 255 ]] || { echo "quelvar without arguments exited $code, not 255"; exit 1; }
grep -q InprocServer32 <<<"$(/usr/bin/registre exporter CLSID)"
# The character translator's server found itself where it was installed.
grep -q '@="/usr/lib/Ecritures.so"' <<<"$(/usr/bin/registre exporter CLSID)"
cd / && rm -rf "$dossier"
echo "== installed package converts the sample"
