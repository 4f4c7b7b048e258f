#!/usr/bin/env bash
# Converts the sample, opens the page in headless Chromium and checks what the
# browser made of it: colours on the keywords and directives, entities decoded
# into their characters, the output path as the title.
# Usage: page_navigateur.sh QUELVAR ENREGISTREUR OUSTRANE SOURCE
set -euo pipefail
quelvar=$1 enregistreur=$2 oustrane=$3 source=$4

# shellcheck source=navigateur.sh
source "$(dirname "${BASH_SOURCE[0]}")/navigateur.sh"
enregistrer "$enregistreur" "$oustrane"

# Named from inside its directory: the title is the name as given, and a
# page that declares no charset shows a path's bytes above 127 otherwise
# than they were written (the temporary directory may have some).
nom=moyenne.html
page=$dossier/$nom
(cd "$dossier" && "$quelvar" "$source" "$nom")

vue_du_navigateur "$page" "$dossier/dom.html"

echec=0
attendu() {
  if ! grep -qF -- "$1" "$dossier/dom.html"; then
    echo "missing from the parsed page: $1"
    echec=1
  fi
}
# Directives in blue, keywords in the keyword colour.
attendu '<font color="Blue">#include</font>'
attendu '<font color="Blue">#define</font>'
for mot in namespace template typename double const if return for static_cast int bool; do
  attendu "<font color=\"#ff6633\">$mot</font>"
done
# Entities decoded by the browser: accents and guillemets are characters now,
# and < > & are text (a raw < would have opened an element).
attendu 'écrit en Windows-1252'
attendu 'Réussite générale'
attendu 'Échec'
attendu '«guillemets»'
attendu '&lt;iostream&gt;'
attendu '&amp;&amp;'
# The title is the output path, as given.
titre=$(tr -d '\n' <"$dossier/dom.html" | sed -n 's:.*<title>[[:space:]]*\([^<]*[^[:space:]<]\)[[:space:]]*</title>.*:\1:p')
if [[ $titre != "$nom" ]]; then
  echo "title is '$titre', expected '$nom'"
  echec=1
fi
if ((echec)); then
  echo "--- parsed page:"; cat "$dossier/dom.html"
  exit 1
fi
echo "page parsed by $("$navigateur" --version 2>/dev/null): colours, entities and title as expected"
