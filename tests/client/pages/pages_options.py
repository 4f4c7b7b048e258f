"""quelvar's page for every combination of its options on one source.

    pages_options.py QUELVAR ENREGISTREUR OUSTRANE ECRITURES SOURCE

Both servers are registered in a registry of the test's own, in a temporary
directory. For each of the sixteen combinations of --utf8, --lignes,
--syntaxe and --html5, the page must:
  - be pure ASCII, every line feed stored as CR LF;
  - without --html5, have the default page's skeleton, byte for byte;
    with it, parse with html5lib's strict parser, have one style sheet and
    no <font>, attributes of the expected forms and ids unique, and every
    text colour at a contrast of 4.5:1 or more in both colour schemes;
  - show the source's text, the line numbers taken out;
  - with --lignes, number every line, L1 to the last, each number at the
    start of its line and right-aligned to the widest; without, none;
  - with --syntaxe, give each character the kind the independent lexer of
    tests/support/lexique_cpp.py gives it; without, colour each character as
    the default page colours it.
"""

import itertools
import os
import re
import subprocess
import sys
import tempfile
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "support"))
import lexique_cpp  # noqa: E402
import page_html  # noqa: E402

try:
    import html5lib
except ImportError:
    sys.exit("html5lib is missing (apt-get install python3-html5lib)")

OPTIONS = ["--utf8", "--lignes", "--syntaxe", "--html5"]
CLASSES = set(page_html.CLASSES) | {page_html.CLASSE_NUMERO}
# Colours a kind may take where the lexer leaves the converter free.
PERMISES = {"N": "nd", "?": "rkcldn"}


class Verification:
    def __init__(self):
        self.echecs = 0

    def __call__(self, condition, message):
        if not condition:
            self.echecs += 1
            print("FAIL: " + message)
        return condition


def Attributs(elements, verifier, nom):
    """Every attribute a page of today holds is of the forms it may hold."""
    ids = [a["id"] for _, a in elements if "id" in a]
    verifier(len(ids) == len(set(ids)), nom + ": ids not unique")
    for balise, attributs in elements:
        for cle, valeur in attributs.items():
            valeur = valeur or ""
            verifier(not re.search(r'[\x00-\x1f\x7f<>"]', valeur),
                     "%s: <%s %s> holds an unsafe byte: %r" % (nom, balise, cle, valeur))
            if cle in ("href", "src", "action"):
                url = urllib.parse.urlsplit(valeur)
                verifier(" " not in valeur and not re.search(r"%(?![0-9A-Fa-f]{2})", valeur)
                         and url.scheme in ("", "http", "https", "file"),
                         "%s: <%s %s=%r> is no well-formed URL" % (nom, balise, cle, valeur))
            elif cle == "id":
                verifier(re.fullmatch(r"L[1-9][0-9]*", valeur), nom + ": id " + valeur)
            elif cle == "class":
                verifier(valeur in CLASSES, nom + ": class " + valeur)
            elif (balise, cle) == ("meta", "charset"):
                verifier(valeur == "utf-8", nom + ": charset " + valeur)
            else:
                verifier((balise, cle) in (("meta", "name"), ("meta", "content")),
                         "%s: unexpected attribute %s of <%s>" % (nom, cle, balise))


def Contrastes(page, verifier, nom):
    """Every text colour of the style sheet against its background, in both
    schemes."""
    feuille = page_html.FeuilleDeStyle(page)
    for schema, couleurs in feuille.items():
        fond = couleurs["fond"]
        attendus = ["texte", "a:link", "a:visited", "." + page_html.CLASSE_NUMERO]
        attendus += ["." + c for c in page_html.CLASSES]
        for selecteur in attendus:
            if not verifier(selecteur in couleurs, "%s: no %s colour (%s)" %
                            (nom, selecteur, schema)):
                continue
            c = page_html.Contraste(couleurs[selecteur], fond)
            verifier(c >= 4.5, "%s: %s %s on %s: %.2f:1 (%s)" %
                     (nom, selecteur, couleurs[selecteur], fond, c, schema))
        teintes = [couleurs["." + c] for c in page_html.CLASSES] + [couleurs["texte"]]
        verifier(len(set(teintes)) == len(teintes), "%s: two kinds share a colour (%s)" %
                 (nom, schema))


def Natures(attendues, obtenues, texte, verifier, nom):
    """The kinds, character by character; the first mismatch is shown."""
    if not verifier(len(attendues) == len(obtenues), "%s: %d characters, not %d" %
                    (nom, len(obtenues), len(attendues))):
        return
    for i, (a, o) in enumerate(zip(attendues, obtenues)):
        if a == "\n":
            continue
        if o != a and o not in PERMISES.get(a, ""):
            ligne = texte.count("\n", 0, i) + 1
            verifier(False, "%s: line %d, %r: kind %s, not %s" %
                     (nom, ligne, texte[max(0, i - 15):i + 15], o, a))
            return


def main():
    quelvar, enregistreur, oustrane, ecritures, source = map(os.path.abspath, sys.argv[1:6])
    verifier = Verification()
    with tempfile.TemporaryDirectory() as dossier:
        env = dict(os.environ, PLATEFORME_REGISTRE=os.path.join(dossier, "registre.sqlite"))
        for serveur in (oustrane, ecritures):
            subprocess.run([enregistreur, serveur], env=env, check=True, stdout=subprocess.DEVNULL)
        octets = page_html.TexteLu(open(source, "rb").read())
        lignes = octets.count(b"\n")
        largeur = len(str(lignes))
        mots_cles = lexique_cpp.MotsCles()

        def Convertir(options):
            page = os.path.join(dossier, "page.html")
            p = subprocess.run([quelvar] + list(options) + [source, page], env=env,
                               capture_output=True, cwd=dossier)
            verifier(p.returncode == 0 and p.stderr == b"", "%s: exit %d, %r" %
                     (" ".join(options), p.returncode, p.stderr))
            return open(page, "rb").read()

        defauts = {utf8: Convertir(["--utf8"] if utf8 else []) for utf8 in (False, True)}
        for choix in itertools.product((False, True), repeat=4):
            options = [o for o, c in zip(OPTIONS, choix) if c]
            utf8, avec_lignes, syntaxe, html5 = choix
            nom = " ".join(options) or "(no option)"
            octets_page = Convertir(options)
            verifier(max(octets_page, default=0) < 0x80, nom + ": a byte outside ASCII")
            verifier(re.search(rb"(?<!\r)\n", octets_page) is None, nom + ": a lone line feed")
            page = octets_page.decode("ascii", errors="replace")
            defaut = defauts[utf8].decode("ascii", errors="replace")
            corps = page_html.Corps(page)
            if html5:
                verifier(page.startswith("<!DOCTYPE html>\r\n"), nom + ": no HTML5 doctype")
                try:
                    html5lib.HTMLParser(strict=True).parse(page)
                except Exception as e:  # html5lib's ParseError, or any failure
                    verifier(False, "%s: html5lib refuses the page: %s" % (nom, e))
                verifier(not any(b == "font" for b, _ in corps.elements), nom + ": a <font>")
                verifier(sum(b == "style" for b, _ in corps.elements) == 1,
                         nom + ": not one <style>")
                Attributs(corps.elements, verifier, nom)
                Contrastes(page, verifier, nom)
            else:
                debut = page.index("<pre>\r\n") + 7
                verifier(page[:debut] == defaut[:defaut.index("<pre>\r\n") + 7],
                         nom + ": not the default page's head")
                verifier(page[page.rindex("      </pre>"):] ==
                         defaut[defaut.rindex("      </pre>"):], nom + ": not the default foot")
            texte = page_html.TexteAffiche(octets, utf8, html5)
            verifier(corps.texte == texte, "%s: the page's text is not the source's:\n%r\n%r" %
                     (nom, corps.texte[:300], texte[:300]))
            if avec_lignes:
                verifier([n[0] for n in corps.numeros] == ["L%d" % k for k in
                                                           range(1, lignes + 1)],
                         nom + ": not L1 to L%d" % lignes)
                for k, (ident, numero, place) in enumerate(corps.numeros, 1):
                    verifier(numero == str(k).rjust(largeur) + " ", "%s: %s reads %r" %
                             (nom, ident, numero))
                    verifier(place == 0 or corps.texte[place - 1] == "\n",
                             "%s: %s is not at the start of its line" % (nom, ident))
            else:
                verifier(not corps.numeros, nom + ": line numbers")
            if syntaxe:
                Natures(lexique_cpp.Natures(texte, mots_cles), corps.natures, texte, verifier,
                        nom)
            else:
                verifier(corps.natures == page_html.Corps(defaut).natures,
                         nom + ": not coloured as the default page")
        print("%d combinations of %s checked on %s" % (16, " ".join(OPTIONS), source))
    sys.exit(1 if verifier.echecs else 0)


if __name__ == "__main__":
    main()
