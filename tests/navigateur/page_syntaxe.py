"""Pages of quelvar --syntaxe --html5 in headless Chromium, in both colour
schemes, through the DevTools protocol (cdp.py).

    page_syntaxe.py QUELVAR ENREGISTREUR OUSTRANE ECRITURES SOURCE...

Each SOURCE is converted with --syntaxe --html5 and with --utf8 --lignes
--syntaxe --html5. With prefers-color-scheme emulated as light and as dark,
the colour the browser computes for each character of the page (the line
numbers aside) must be its kind's in that scheme's rules of the page's style
sheet, the kind being the one tests/support/lexique_cpp.py gives it; the
background must be the sheet's. Selecting the whole body must copy the
source's text without the line numbers. On the numbered page of the longest
source, opening page.html#L<n> must bring line n to the top of the window.
Exit 77 (skipped) without Chromium.
"""

import os
import shutil
import subprocess
import sys
import tempfile

ICI = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, ICI)
sys.path.insert(0, os.path.join(ICI, "..", "support"))
import cdp  # noqa: E402
import lexique_cpp  # noqa: E402
import page_html  # noqa: E402

SELECTEURS = {"k": ".motcle", "d": ".directive", "c": ".commentaire", "l": ".litteral",
              "n": ".nombre", "r": "texte"}

# The text and the colour of every character of the body, line numbers aside,
# as runs [length, colour]; the text as a selection of the whole body copies it.
COULEURS = r"""(() => {
  const pre = document.querySelector('pre');
  const marche = document.createTreeWalker(pre, NodeFilter.SHOW_TEXT);
  let texte = '', suites = [];
  for (let n = marche.nextNode(); n; n = marche.nextNode()) {
    if (n.parentElement.closest('.ligne')) continue;
    const couleur = getComputedStyle(n.parentElement).color;
    for (const c of n.data) {
      texte += c;
      const derniere = suites[suites.length - 1];
      if (derniere && derniere[1] === couleur) derniere[0] += c.length; else suites.push([c.length, couleur]);
    }
  }
  getSelection().selectAllChildren(pre);
  const copie = getSelection().toString();
  getSelection().removeAllRanges();
  return {texte, suites, copie, fond: getComputedStyle(document.body).backgroundColor};
})()"""


def Echec(message):
    print("FAIL: " + message)
    return 1


def VerifierCouleurs(n, url, page, octets, utf8, schema, nom):
    n.Schema(schema)
    n.Ouvrir(url)
    vu = n.Evaluer(COULEURS)
    feuille = page_html.FeuilleDeStyle(page)["clair" if schema == "light" else "sombre"]
    texte = page_html.TexteAffiche(octets, utf8, True)
    # The page's text starts after the line feed that follows <pre>.
    obtenu = vu["texte"][1:] if vu["texte"].startswith("\n") else vu["texte"]
    decalage = len(vu["texte"]) - len(obtenu)
    if obtenu != texte:
        return Echec("%s (%s): the browser shows another text" % (nom, schema))
    copie = vu["copie"][1:] if vu["copie"].startswith("\n") else vu["copie"]
    # A selection's text leaves out the last line feed of a <pre>.
    if copie != (texte[:-1] if texte.endswith("\n") else texte):
        i = next((k for k, (a, b) in enumerate(zip(copie, texte)) if a != b),
                 min(len(copie), len(texte)))
        return Echec("%s (%s): a selection of the body copies %r where the source holds %r" %
                     (nom, schema, copie[max(0, i - 20):i + 20], texte[max(0, i - 20):i + 20]))
    if page_html.Rgb(vu["fond"]) != page_html.Rgb(feuille["fond"]):
        return Echec("%s (%s): background %s, not %s" % (nom, schema, vu["fond"], feuille["fond"]))
    couleurs = []
    for longueur, couleur in vu["suites"]:
        couleurs += [page_html.Rgb(couleur)] * longueur
    couleurs = couleurs[decalage:]
    # JavaScript counts UTF-16 units: a character beyond U+FFFF takes two.
    unites = []
    for c in texte:
        unites += [c] * (2 if ord(c) > 0xFFFF else 1)
    natures = lexique_cpp.Natures(texte)
    etendues = []
    for c, nature in zip(texte, natures):
        etendues += [nature] * (2 if ord(c) > 0xFFFF else 1)
    for i, (nature, couleur) in enumerate(zip(etendues, couleurs)):
        if nature == "\n":
            continue
        permises = {"N": "nd", "?": "rkcldn"}.get(nature, nature)
        attendues = [page_html.Rgb(feuille[SELECTEURS[p]]) for p in permises]
        if couleur not in attendues:
            ligne = "".join(unites[:i]).count("\n") + 1
            return Echec("%s (%s): line %d, %r is %s, not the colour of kind %s %s" %
                         (nom, schema, ligne, "".join(unites[max(0, i - 15):i + 15]), couleur,
                          nature, attendues))
    print("%s (%s): %d characters in their kinds' colours" % (nom, schema, len(texte)))
    return 0


def VerifierAncres(n, page_html_chemin, lignes, nom):
    """Opening the page at #L<n> brings line n to the top of the window, or
    as near as the page's length lets it; at least one of the lines tried
    must need the page to scroll."""
    echecs, defile = 0, False
    for numero in sorted({1, lignes // 3, lignes // 2, 2 * lignes // 3} - {0}):
        n.Ouvrir("about:blank")
        n.Ouvrir("file://%s#L%d" % (page_html_chemin, numero))
        haut, defilement, plus_bas = n.Evaluer(
            "[document.getElementById('L%d').getBoundingClientRect().top, scrollY, "
            "document.scrollingElement.scrollHeight - innerHeight]" % numero)
        attendu = min(haut + defilement, plus_bas)
        if abs(defilement - attendu) > 1:
            echecs += Echec("%s: #L%d leaves line %d at %.1f px (scrolled %d px, not %d)" %
                            (nom, numero, numero, haut, defilement, attendu))
        else:
            defile = defile or defilement > 0
            print("%s: #L%d scrolls line %d to %.1f px from the top (%d px down)" %
                  (nom, numero, numero, haut, defilement))
    if not defile:
        echecs += Echec("%s: no line needed scrolling; give a longer source" % nom)
    return echecs


def main():
    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    if chromium is None:
        print("SKIP: Chromium is not installed (apt-get install chromium)")
        sys.exit(77)
    quelvar, enregistreur, oustrane, ecritures = map(os.path.abspath, sys.argv[1:5])
    sources = [os.path.abspath(s) for s in sys.argv[5:]]
    echecs = 0
    with tempfile.TemporaryDirectory() as dossier:
        env = dict(os.environ, PLATEFORME_REGISTRE=os.path.join(dossier, "registre.sqlite"))
        # The browser keeps settings and crash reports under HOME: not the user's.
        os.environ.update(HOME=dossier, XDG_CONFIG_HOME=os.path.join(dossier, "config"),
                          XDG_CACHE_HOME=os.path.join(dossier, "cache"))
        for serveur in (oustrane, ecritures):
            subprocess.run([enregistreur, serveur], env=env, check=True, stdout=subprocess.DEVNULL)
        journal = open(os.path.join(dossier, "chromium.log"), "w")
        try:
            with cdp.Navigateur(chromium, os.path.join(dossier, "profil"), journal) as n:
                plus_long = None
                for k, source in enumerate(sources):
                    octets = page_html.TexteLu(open(source, "rb").read())
                    for options in (["--syntaxe", "--html5"],
                                    ["--utf8", "--lignes", "--syntaxe", "--html5"]):
                        chemin = os.path.join(dossier, "page%d%s.html" % (k, len(options)))
                        subprocess.run([quelvar] + options + [source, chemin], env=env, check=True)
                        page = open(chemin, encoding="ascii").read()
                        nom = "%s %s" % (" ".join(options), os.path.basename(source))
                        for schema in ("light", "dark"):
                            echecs += VerifierCouleurs(n, "file://" + chemin, page, octets,
                                                       "--utf8" in options, schema, nom)
                        lignes = octets.count(b"\n")
                        if "--lignes" in options and (plus_long is None or lignes > plus_long[1]):
                            plus_long = (chemin, lignes, nom)
                echecs += VerifierAncres(n, plus_long[0], plus_long[1], plus_long[2])
        except cdp.ErreurNavigateur as e:
            journal.close()
            print(open(os.path.join(dossier, "chromium.log")).read()[-4000:])
            echecs += Echec("the browser: %s" % e)
        print("pages read by %s" % subprocess.run([chromium, "--version"], capture_output=True,
                                                  text=True).stdout.strip())
    sys.exit(1 if echecs else 0)


if __name__ == "__main__":
    main()
