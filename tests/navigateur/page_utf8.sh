#!/usr/bin/env bash
# Converts a UTF-8 source with quelvar --utf8, opens the page in headless
# Chromium and checks that the text the browser shows is the source decoded:
# each well-formed UTF-8 sequence its character, each other byte its
# Windows-1252 character, the byte-order mark at the start dropped. Python's
# strict UTF-8 decoder gives the expected text, independently of quelvar's.
# Usage: page_utf8.sh QUELVAR ENREGISTREUR OUSTRANE ECRITURES
set -euo pipefail
quelvar=$1 enregistreur=$2 oustrane=$3 ecritures=$4

# shellcheck source=navigateur.sh
source "$(dirname "${BASH_SOURCE[0]}")/navigateur.sh"
enregistrer "$enregistreur" "$oustrane" "$ecritures"

# French, Greek, Chinese, an emoji, a symbol outside Windows-1252, and bytes
# that start no well-formed sequence (Windows-1252 letters, a lone
# continuation byte, an overlong, a surrogate, a point above U+10FFFF, a
# sequence cut by punctuation), after a byte-order mark.
printf '%b' '\xEF\xBB\xBF#include <vector> // R\xC3\xA9ussite g\xC3\xA9n\xC3\xA9rale \xC2\xABok\xC2\xBB\n' \
  'int \xCE\xB1\xCE\xB2\xCE\xB3 = 1; // \xCE\xBA\xCF\x8C\xCF\x83\xCE\xBC\xCE\xB5 \xE4\xB8\xAD\xE6\x96\x87\n' \
  'return a && b; // \xF0\x9F\x98\x80 \xE2\x80\x94 \xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x82\xAC \xC5\x93 \xE2\x88\x9E\n' \
  'x = \xE9t\xE9 \x80\x81\x9F; // \xC0\xAF \xED\xA0\x80 \xF4\x90\x80\x80 \xE2\x82;\n' >"$dossier/source.cpp"

(cd "$dossier" && "$quelvar" --utf8 source.cpp page.html)
if LC_ALL=C grep -q '[^[:print:][:space:]]' "$dossier/page.html"; then
  echo "the page holds bytes outside printable ASCII"
  exit 1
fi

vue_du_navigateur "$dossier/page.html" "$dossier/dom.html"

python3 - "$dossier/source.cpp" "$dossier/dom.html" <<'PYTHON'
import codecs, html.parser, sys

# Windows-1252 as the WHATWG standard decodes it: Python's cp1252 leaves five
# bytes undefined, which the standard decodes as the C1 control of that value.
def windows1252(octet):
    try:
        return bytes([octet]).decode("cp1252")
    except UnicodeDecodeError:
        return chr(octet)

def repli(erreur):
    return windows1252(erreur.object[erreur.start]), erreur.start + 1

codecs.register_error("windows1252", repli)
octets = open(sys.argv[1], "rb").read()
if octets.startswith(codecs.BOM_UTF8):
    octets = octets[3:]
# The skeleton indents the closing tag of the body by six spaces.
attendu = octets.decode("utf-8", errors="windows1252") + "      "

class Pre(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.dedans, self.texte = False, ""
    def handle_starttag(self, balise, attributs):
        self.dedans = self.dedans or balise == "pre"
    def handle_endtag(self, balise):
        if balise == "pre":
            self.dedans = False
    def handle_data(self, donnees):
        if self.dedans:
            self.texte += donnees

lecteur = Pre()
lecteur.feed(open(sys.argv[2], encoding="utf-8").read())
texte = lecteur.texte[1:] if lecteur.texte.startswith("\n") else lecteur.texte
if texte != attendu:
    print("the browser shows:\n%r\nthe source decoded is:\n%r" % (texte, attendu))
    sys.exit(1)
print("page text in the browser equals the source decoded (%d characters)" % len(attendu))
PYTHON
