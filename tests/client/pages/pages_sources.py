"""quelvar --syntaxe on real sources, against an independent lexer.

    pages_sources.py QUELVAR ENREGISTREUR OUSTRANE ECRITURES SOURCE...

Each SOURCE that is a directory stands for every 12th regular file under it,
in path order. Each source is converted with --utf8 --syntaxe --html5 and
with --syntaxe alone, in a registry of the test's own; every character of
each page must show the source's text in the kind that
tests/support/lexique_cpp.py gives it (the line feeds aside, and the few
characters its rules leave free), and --lignes must number every line.
"""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "support"))
import lexique_cpp  # noqa: E402
import page_html  # noqa: E402

PERMISES = {"N": "nd", "?": "rkcldn"}
PAS = 12


def Sources(chemins):
    for chemin in chemins:
        if not os.path.isdir(chemin):
            yield chemin
            continue
        fichiers = []
        for dossier, sous, noms in os.walk(chemin):
            sous.sort()
            fichiers += [os.path.join(dossier, n) for n in noms]
        fichiers = sorted(f for f in fichiers if os.path.isfile(f) and not os.path.islink(f))
        yield from fichiers[::PAS]


def Ecart(attendues, obtenues, texte):
    """The first character whose kind is not the lexer's, or None."""
    if len(attendues) != len(obtenues):
        return "%d characters, not %d" % (len(obtenues), len(attendues))
    for i, (a, o) in enumerate(zip(attendues, obtenues)):
        if a != "\n" and o != a and o not in PERMISES.get(a, ""):
            return "line %d, %r: kind %s, not %s" % (texte.count("\n", 0, i) + 1,
                                                     texte[max(0, i - 20):i + 20], o, a)
    return None


def main():
    quelvar, enregistreur, oustrane, ecritures = map(os.path.abspath, sys.argv[1:5])
    echecs = caracteres = fichiers = 0
    mots_cles = lexique_cpp.MotsCles()
    with tempfile.TemporaryDirectory() as dossier:
        env = dict(os.environ, PLATEFORME_REGISTRE=os.path.join(dossier, "registre.sqlite"))
        for serveur in (oustrane, ecritures):
            subprocess.run([enregistreur, serveur], env=env, check=True, stdout=subprocess.DEVNULL)
        page = os.path.join(dossier, "page.html")
        for source in Sources(sys.argv[5:]):
            octets = page_html.TexteLu(open(source, "rb").read())
            fichiers += 1
            for options in (["--utf8", "--lignes", "--syntaxe", "--html5"], ["--syntaxe"]):
                utf8 = "--utf8" in options
                texte = page_html.TexteAffiche(octets, utf8, "--html5" in options)
                p = subprocess.run([quelvar] + options + [source, page], env=env,
                                   capture_output=True)
                if p.returncode != 0:
                    print("FAIL: %s %s: exit %d %r" % (" ".join(options), source, p.returncode,
                                                       p.stderr))
                    echecs += 1
                    continue
                corps = page_html.Corps(open(page, encoding="ascii").read())
                ecart = None
                if corps.texte != texte:
                    ecart = "the page's text is not the source's"
                elif "--lignes" in options and len(corps.numeros) != octets.count(b"\n"):
                    ecart = "%d line numbers for %d lines" % (len(corps.numeros),
                                                              octets.count(b"\n"))
                else:
                    ecart = Ecart(lexique_cpp.Natures(texte, mots_cles), corps.natures, texte)
                if ecart:
                    print("FAIL: %s %s: %s" % (" ".join(options), source, ecart))
                    echecs += 1
                caracteres += len(texte)
    print("%d sources, %d characters checked twice" % (fichiers, caracteres))
    sys.exit(1 if echecs or fichiers == 0 else 0)


if __name__ == "__main__":
    main()
