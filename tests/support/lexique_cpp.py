"""An independent lexer of C++, for the tests of quelvar --syntaxe.

It follows the translation phases as the standard words them, not the
converter's state machine: phase 2 first joins every line splice (a
backslash, blanks, a line feed) into one logical text, keeping where each
logical character came from; phase 3 then cuts that text with regular
expressions, from the left, the longest token first. A raw string undoes the
splices inside it, so at each raw string's opening the lexer goes back to the
source text, finds the delimiter there, and joins the splices again after it.

Natures(text) gives one letter per character of text:
  c comment, l literal (a header name too), n number, d directive,
  k keyword, r the rest (white space outside directives, punctuation, other
  names), N a number inside a directive (either colour will do), ? a
  character on which the rules leave the converter free (a name or a number
  that a splice cuts), and '\n' for every line feed, which no colour holds.
The keywords are the tests' own list of C++23's (MotsClesCpp23Attendus.h).
"""

import os
import re

_ICI = os.path.dirname(os.path.abspath(__file__))


def MotsCles():
    """The keywords of the tests' own list, read from its C header."""
    with open(os.path.join(_ICI, "MotsClesCpp23Attendus.h"), encoding="ascii") as f:
        texte = f.read()
    liste = texte[texte.index("{"):texte.index("};")]
    return set(re.findall(r'"([a-z0-9_]+)"', liste))


_EPISSURE = re.compile(r"\\[ \t\v\f\r]*\n")
# A name's characters: ASCII letters, digits, '_', and any character from
# U+0080 (a UTF-8 source's, or a Windows-1252 byte's).
_NOM = r"[A-Za-z_\u0080-\U0010FFFF][A-Za-z0-9_\u0080-\U0010FFFF]*"
_SUFFIXE = r"(?:[A-Za-z_\u0080-\U0010FFFF][A-Za-z0-9_\u0080-\U0010FFFF]*)?"
_PREFIXE = r"(?:u8|u|U|L)?"
_JETONS = [
    ("blanc", re.compile(r"[ \t\v\f\r]+")),
    ("saut", re.compile(r"\n")),
    ("commentaire", re.compile(r"//[^\n]*")),
    ("commentaire", re.compile(r"/\*.*?\*/|/\*.*\Z", re.S)),
    ("brut", re.compile(_PREFIXE + r'R"([^ ()\\\t\v\f\n\r\x00-\x1f\x7f-\U0010FFFF]{0,16})\(')),
    ("litteral", re.compile(_PREFIXE + r'"(?:[^"\\\n]|\\[^\n])*(?:"' + _SUFFIXE + r")?")),
    ("litteral", re.compile(_PREFIXE + r"'(?:[^'\\\n]|\\[^\n])*(?:'" + _SUFFIXE + r")?")),
    ("nombre", re.compile(r"\.?[0-9](?:[eEpP][+-]|'[0-9A-Za-z_]|[0-9A-Za-z_.\u0080-\U0010FFFF])*")),
    ("nom", re.compile(_NOM)),
    ("diese", re.compile(r"#|%:")),
    ("autre", re.compile(r".", re.S)),
]
_ENTETE = [re.compile(r"<[^>\n]*>"), re.compile(r'"[^"\n]*"')]
_INCLUSIONS = {"include", "include_next", "import"}


def _Joindre(texte, debut):
    """The logical text of texte[debut:] with its splices joined, and for
    each logical character its index in texte (one more entry, for the end).
    """
    logique, origine = [], []
    i = debut
    for m in _EPISSURE.finditer(texte, debut):
        logique.append(texte[i:m.start()])
        origine.extend(range(i, m.start()))
        i = m.end()
    logique.append(texte[i:])
    origine.extend(range(i, len(texte)))
    origine.append(len(texte))
    return "".join(logique), origine


def Natures(texte, mots_cles=None):
    if mots_cles is None:
        mots_cles = MotsCles()
    natures = ["r"] * len(texte)
    for i, c in enumerate(texte):
        if c == "\n":
            natures[i] = "\n"

    def Marquer(de, a, nature):
        """The source characters from de up to a (excluded) take nature,
        line feeds aside."""
        for k in range(de, a):
            if texte[k] != "\n":
                natures[k] = nature

    debut = 0
    # What the lines before left open, kept across a raw string's return to
    # the source.
    directive = False
    debut_ligne = True
    phase = None  # in a directive: "nom", "entete" or None
    while debut < len(texte):
        logique, origine = _Joindre(texte, debut)
        p = 0
        reprise = None
        while p < len(logique):
            if directive and phase == "entete":
                m = None
                for motif in _ENTETE:
                    m = motif.match(logique, p)
                    if m:
                        break
                if m:
                    Marquer(origine[p], origine[m.end() - 1] + 1, "l")
                    phase = None
                    p = m.end()
                    continue
            for genre, motif in _JETONS:
                m = motif.match(logique, p)
                if m:
                    break
            de, a = origine[p], origine[m.end() - 1] + 1
            # Splices that lie between two characters of one token are the
            # token's; those between tokens take the line's kind below.
            if genre == "saut":
                directive, debut_ligne, phase = False, True, None
            elif genre == "blanc":
                if directive:
                    Marquer(de, a, "d")
            elif genre == "commentaire":
                Marquer(de, a, "c")
            elif genre == "brut":
                # Back to the source text: the raw string ends at the first
                # ")delim\"" there, splices and all.
                fin = texte.find(")" + m.group(1) + '"', origine[m.end() - 1] + 1)
                if fin < 0:
                    a = len(texte)
                else:
                    a = fin + len(m.group(1)) + 2
                    s = re.compile(_SUFFIXE).match(texte, a)
                    a = s.end()
                Marquer(de, a, "l")
                debut_ligne = False
                phase = None if directive else phase
                reprise = a
                break
            elif genre == "litteral":
                Marquer(de, a, "l")
                debut_ligne = False
                phase = None
            elif genre == "nombre":
                coupe = a - de != m.end() - p
                Marquer(de, a, "?" if coupe else ("N" if directive else "n"))
                debut_ligne = False
                phase = None
            elif genre == "nom":
                coupe = a - de != m.end() - p
                if directive:
                    Marquer(de, a, "d")
                    phase = "entete" if phase == "nom" and m.group(0) in _INCLUSIONS else None
                else:
                    nature = "k" if m.group(0) in mots_cles else "r"
                    Marquer(de, a, "?" if coupe else nature)
                debut_ligne = False
            elif genre == "diese" and debut_ligne and not directive:
                directive, phase, debut_ligne = True, "nom", False
                Marquer(de, a, "d")
            else:
                if directive:
                    Marquer(de, a, "d")
                    phase = None
                debut_ligne = False
            # The splices just before the next token, between tokens.
            if m.end() < len(logique):
                suivant = origine[m.end()]
                if suivant > a:
                    Marquer(a, suivant, "d" if directive else "r")
            p = m.end()
        if reprise is None:
            break
        debut = reprise
    return "".join(natures)
