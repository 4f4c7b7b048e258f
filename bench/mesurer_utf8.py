#!/usr/bin/env python3
"""Measures quelvar --utf8 against the default mode, in runs that take turns.

    bench/mesurer_utf8.py --binaires BUILD [--avant OTHER_BUILD] [--repetitions N]

BUILD is a release tree with quelvar, enregistreur, Oustrane.so,
Ecritures.so and mesure_processus (bench/mesurer.sh makes one in
build-mesure/; `cmake --preset release` in build-release/ does too). OTHER_BUILD,
when given, is a tree of another revision whose quelvar runs the default
mode in the same turns, to compare the default mode before and after a change.

Two texts, made in a temporary directory and removed after:
  - the benchmark corpus of bench/mesurer.py (the g++ 12 library headers);
  - the same corpus with every comment line's text replaced by French, Greek
    and Chinese in UTF-8, in turn: a text heavy in non-ASCII.
The pages of the corpus without its few lines that hold non-ASCII bytes are
checked to be the same in both modes. Every process gets a registry of its
own; the user's is never touched.
"""

import argparse
import os
import re
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import mesurer  # noqa: E402

PHRASES = [
    "Réussite générale : l'itérateur déréférencé reste valide jusqu'à la fin « garantie »",
    "Ο επαναλήπτης παραμένει έγκυρος μετά την εισαγωγή, εκτός αν γίνει ανακατανομή",
    "迭代器在插入后仍然有效，除非容器重新分配内存；复杂度为常数时间。",
]
COMMENTAIRE = re.compile(rb"^(\s*(?://+|/\*+|\*+)\s?)(.*?)(\s*\*/)?$")


def Traduit(texte):
    """texte with the words of each comment line replaced by a phrase, the
    three languages in turn, each cut to about the length it replaces."""
    lignes = []
    tour = 0
    dans_bloc = False
    for ligne in texte.split(b"\n"):
        commentaire = dans_bloc or ligne.lstrip().startswith((b"//", b"/*"))
        if b"/*" in ligne:
            dans_bloc = b"*/" not in ligne.split(b"/*", 1)[1]
        elif dans_bloc and b"*/" in ligne:
            dans_bloc = False
        m = COMMENTAIRE.match(ligne) if commentaire else None
        if m and m.group(2).strip():
            phrase = PHRASES[tour % len(PHRASES)]
            tour += 1
            mots = phrase.encode()
            while len(mots) > max(len(m.group(2)), 12):
                phrase = phrase[:-1]
                mots = phrase.encode()
            ligne = m.group(1) + mots + (m.group(3) or b"")
        lignes.append(ligne)
    return b"\n".join(lignes)


def main():
    arguments = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    arguments.add_argument("--binaires", required=True)
    arguments.add_argument("--avant", help="another build tree, for the default mode before")
    arguments.add_argument("--repetitions", type=int, default=15)
    options = arguments.parse_args()
    b = os.path.abspath(options.binaires)
    n = options.repetitions
    mesurer.LANCEUR = os.path.join(b, "mesure_processus")
    quelvar = os.path.join(b, "quelvar")

    with tempfile.TemporaryDirectory(prefix="quelvar-utf8-") as rep:
        env = dict(os.environ, PLATEFORME_REGISTRE=os.path.join(rep, "registre.sqlite"))
        for serveur in ("Oustrane.so", "Ecritures.so"):
            mesurer.Executer([os.path.join(b, "enregistreur"), os.path.join(b, serveur)], env)
        corpus = mesurer.AssemblerCorpus(rep)["c1"]
        texte = open(corpus, "rb").read()
        lourd = os.path.join(rep, "lourd.cpp")
        with open(lourd, "wb") as f:
            f.write(Traduit(texte))
        ascii_seul = os.path.join(rep, "ascii.cpp")
        with open(ascii_seul, "wb") as f:
            f.write(b"".join(l for l in texte.splitlines(True) if max(l, default=0) < 0x80))
        page = os.path.join(rep, "page.html")

        # The same page in both modes for an ASCII source.
        mesurer.Executer([quelvar, ascii_seul, page], env)
        defaut = open(page, "rb").read()
        mesurer.Executer([quelvar, "--utf8", ascii_seul, page], env)
        if open(page, "rb").read() != defaut:
            raise mesurer.Echec("the ASCII corpus gives another page with --utf8")

        variantes = {
            "defaut": [quelvar, corpus, page],
            "utf8": [quelvar, "--utf8", corpus, page],
            "lourd_defaut": [quelvar, lourd, page],
            "lourd_utf8": [quelvar, "--utf8", lourd, page],
        }
        if options.avant:
            variantes["avant"] = [os.path.join(os.path.abspath(options.avant), "quelvar"), corpus,
                                  page]
        temps = {k: [] for k in variantes}
        for _ in range(n):
            for nom, commande in variantes.items():
                temps[nom].append(mesurer.Executer(commande, env)[0])

        taille = os.path.getsize(corpus)
        taille_lourd = os.path.getsize(lourd)
        non_ascii = sum(1 for o in open(lourd, "rb").read() if o >= 0x80)
        meilleur = {k: min(v) for k, v in temps.items()}
        print("corpus: %.1f MB; heavy text: %.1f MB, %.0f%% of its bytes non-ASCII"
              % (taille / mesurer.MO, taille_lourd / mesurer.MO, 100.0 * non_ascii / taille_lourd))
        print("best of %d runs taking turns:" % n)
        for nom, t in meilleur.items():
            octets = taille_lourd if nom.startswith("lourd") else taille
            print("  %-13s %.3f s  %6.1f MB/s" % (nom, t, octets / mesurer.MO / t))
        print("--utf8 / default on the corpus: %.3fx" % (meilleur["utf8"] / meilleur["defaut"]))
        print("--utf8 / default on the heavy text: %.3fx"
              % (meilleur["lourd_utf8"] / meilleur["lourd_defaut"]))
        if options.avant:
            print("default after / before: %.3fx" % (meilleur["defaut"] / meilleur["avant"]))


if __name__ == "__main__":
    try:
        main()
    except mesurer.Echec as e:
        print("mesurer_utf8: " + str(e), file=sys.stderr)
        sys.exit(1)
