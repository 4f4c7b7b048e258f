"""Reading the pages quelvar writes, for the tests: the text of the body with
each character's kind as its mark-up gives it, the line numbers apart; the
style sheet of a page of today with its colours per scheme; the contrast of
two colours as WCAG 2.1 defines it; and the text a source becomes on a page.
"""

import html.parser
import os
import re

_ICI = os.path.dirname(os.path.abspath(__file__))

# The default page's colours and the classes of a page of today, by kind
# (the letters of lexique_cpp: k keyword, d directive, c comment, l literal,
# n number), and the line numbers' element.
COULEURS = {"blue": "d", "#ff6633": "k", "#008000": "c", "#a31515": "l", "#800080": "n"}
CLASSES = {"motcle": "k", "directive": "d", "commentaire": "c", "litteral": "l", "nombre": "n"}
COULEUR_NUMERO = "#767676"
CLASSE_NUMERO = "ligne"


class Corps(html.parser.HTMLParser):
    """The body of a page: caracteres, the text of its <pre> without the line
    numbers, each character with its kind in natures ('r' when no mark-up
    holds it); numeros, each line number element as (id, its text, the
    index in caracteres where it stands); elements, every start tag met in
    the page as (tag, attributes)."""

    def __init__(self, page):
        super().__init__(convert_charrefs=True)
        self.caracteres, self.natures, self.numeros, self.elements = [], [], [], []
        self.longueur = 0  # of the text so far
        self.pile = []  # the open elements within <pre>: kind, or "numero"
        self.dans_pre = False
        self.premier = True
        self.feed(page)
        self.close()
        self.texte = "".join(self.caracteres)
        self.natures = "".join(self.natures)
        # The default page's foot starts its "</pre>" after six blanks.
        if self.texte.endswith("\n      "):
            self.texte, self.natures = self.texte[:-6], self.natures[:-6]

    def handle_starttag(self, balise, attributs):
        attributs = dict(attributs)
        self.elements.append((balise, attributs))
        if balise == "pre":
            self.dans_pre = True
            return
        if not self.dans_pre:
            return
        nature = "?"
        if (attributs.get("id") or "").startswith("L") and (
                attributs.get("class") == CLASSE_NUMERO or
                (attributs.get("color") or "").lower() == COULEUR_NUMERO):
            nature = "numero"
            self.numeros.append([attributs["id"], "", self.longueur])
        elif balise == "font":
            nature = COULEURS.get((attributs.get("color") or "").lower(), "?")
        elif balise == "span":
            nature = CLASSES.get(attributs.get("class"), "?")
        self.pile.append(nature)

    def handle_endtag(self, balise):
        if balise == "pre":
            self.dans_pre = False
        elif self.dans_pre and self.pile:
            self.pile.pop()

    def handle_data(self, donnees):
        if not self.dans_pre:
            return
        # The line feed right after <pre> is the page's, not the source's.
        if self.premier:
            self.premier = False
            if donnees.startswith("\r\n"):
                donnees = donnees[2:]
            elif donnees.startswith("\n"):
                donnees = donnees[1:]
        donnees = donnees.replace("\r\n", "\n")
        if "numero" in self.pile:
            self.numeros[-1][1] += donnees
            return
        nature = self.pile[-1] if self.pile else "r"
        self.caracteres.append(donnees)
        self.longueur += len(donnees)
        self.natures.append("\n".join(nature * len(l) for l in donnees.split("\n")))


def FeuilleDeStyle(page):
    """The colours of a page of today's one style sheet: for each scheme
    ("clair", "sombre"), the selector's colour ("fond" for the body's
    background, "texte" for its text). The dark rules override the light
    ones, as in the page."""
    feuilles = re.findall(r"<style>(.*?)</style>", page, re.S)
    if len(feuilles) != 1:
        raise ValueError("%d style sheets" % len(feuilles))
    css = feuilles[0]
    debut_sombre = css.find("@media (prefers-color-scheme: dark)")

    def Regles(texte):
        couleurs = {}
        for selecteur, corps in re.findall(r"([^{}]+?)\s*\{([^{}]*)\}", texte):
            selecteur = selecteur.strip()
            for propriete, valeur in re.findall(r"([a-z-]+)\s*:\s*([^;]+);", corps):
                valeur = valeur.strip().lower()
                if selecteur == "body" and propriete == "background":
                    couleurs["fond"] = valeur
                elif selecteur == "body" and propriete == "color":
                    couleurs["texte"] = valeur
                elif propriete == "color":
                    couleurs[selecteur] = valeur
        return couleurs

    clair = Regles(css[:debut_sombre] if debut_sombre >= 0 else css)
    sombre = dict(clair)
    if debut_sombre >= 0:
        sombre.update(Regles(css[css.index("{", debut_sombre) + 1:]))
    return {"clair": clair, "sombre": sombre}


def Rgb(couleur):
    """(r, g, b) of "#rrggbb" or of "rgb(r, g, b)"."""
    couleur = couleur.strip().lower()
    if couleur.startswith("#") and len(couleur) == 7:
        return tuple(int(couleur[i:i + 2], 16) for i in (1, 3, 5))
    m = re.fullmatch(r"rgba?\((\d+),\s*(\d+),\s*(\d+)(?:,\s*1)?\)", couleur)
    if m:
        return tuple(int(x) for x in m.groups())
    raise ValueError("not a colour: " + couleur)


def Contraste(a, b):
    """The contrast ratio of two colours, WCAG 2.1."""

    def Luminance(c):
        def Lineaire(v):
            v /= 255.0
            return v / 12.92 if v <= 0.04045 else ((v + 0.055) / 1.055) ** 2.4

        r, g, b_ = (Lineaire(v) for v in Rgb(c))
        return 0.2126 * r + 0.7152 * g + 0.0722 * b_

    clair, sombre = sorted((Luminance(a), Luminance(b)), reverse=True)
    return (clair + 0.05) / (sombre + 0.05)


def _Entites():
    """The byte translator's entities, from the tests' own table."""
    with open(os.path.join(_ICI, "EntitesAttendues.h"), encoding="utf-8") as f:
        return {int(o, 16) for o, _ in re.findall(r'\{0x([0-9A-F]{2}), "(&[a-zA-Z]+;)"\}', f.read())}


def TexteLu(octets):
    """The bytes the reader hands on: CR LF as LF, nothing from a byte 0x1A,
    a line feed after a last line that lacks one."""
    octets = octets.split(b"\x1a", 1)[0].replace(b"\r\n", b"\n")
    if octets and not octets.endswith(b"\n"):
        octets += b"\n"
    return octets


def _Windows1252(octet):
    try:
        return bytes([octet]).decode("cp1252")
    except UnicodeDecodeError:
        return chr(octet)


def _Html5(c):
    """What a page of today shows for a character it cannot hold: a control
    character its symbol of the Control Pictures block, a C1 control or a
    noncharacter U+FFFD."""
    o = ord(c)
    if (o < 0x20 and c not in "\t\n\f\r") or o == 0x7F:
        return "\u2421" if o == 0x7F else chr(0x2400 + o)
    if 0x80 <= o <= 0x9F or 0xFDD0 <= o <= 0xFDEF or (o & 0xFFFE) == 0xFFFE:
        return "\ufffd"
    return c


def TexteAffiche(octets, utf8, html5=False):
    """The text a page shows for source bytes already read: with utf8, each
    well-formed UTF-8 sequence its character and every other byte its
    Windows-1252 one; without, each byte from 0x80 its Windows-1252
    character where the byte translator has an entity for it, else
    nothing. With html5, what a page of today cannot hold is replaced."""
    texte = _TexteAffiche(octets, utf8)
    return "".join(_Html5(c) for c in texte) if html5 else texte


def _TexteAffiche(octets, utf8):
    if utf8:
        texte, i = [], 0
        while i < len(octets):
            for n in (4, 3, 2, 1):
                try:
                    c = octets[i:i + n].decode("utf-8")
                except UnicodeDecodeError:
                    continue
                if len(c) == 1:
                    texte.append(c)
                    i += n
                    break
            else:
                texte.append(_Windows1252(octets[i]))
                i += 1
        return "".join(texte)
    entites = _Entites()
    return "".join(chr(o) if o < 0x80 else (_Windows1252(o) if o in entites else "")
                   for o in octets)
