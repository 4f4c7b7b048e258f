#!/usr/bin/env python3
"""Measures quelvar's page options against the default mode, in runs that take turns.

    bench/mesurer_options.py --binaires BUILD [--avant OTHER_BUILD] [--repetitions N]

BUILD is a release tree with quelvar, enregistreur, Oustrane.so,
Ecritures.so and mesure_processus (bench/mesurer.sh makes one in
build-mesure/). OTHER_BUILD, when given, is a tree of another revision whose
quelvar runs the default mode in the same turns, to compare the default mode
before and after a change.

The text is the benchmark corpus of bench/mesurer.py (the g++ 12 library
headers, 12 MB), made in a temporary directory and removed after. Every
variant runs once per turn, so that a slow spell of the machine falls on all
of them; the best time of each is kept, and the highest peak of resident
memory. Every process gets a registry of its own; the user's is never
touched.
"""

import argparse
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import mesurer  # noqa: E402

VARIANTES = [
    ("defaut", []),
    ("lignes", ["--lignes"]),
    ("syntaxe", ["--syntaxe"]),
    ("html5", ["--html5"]),
    ("syntaxe_html5", ["--syntaxe", "--html5"]),
    ("tout", ["--utf8", "--lignes", "--syntaxe", "--html5"]),
]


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

    with tempfile.TemporaryDirectory(prefix="quelvar-options-") as rep:
        env = dict(os.environ, PLATEFORME_REGISTRE=os.path.join(rep, "registre.sqlite"))
        for serveur in ("Oustrane.so", "Ecritures.so"):
            mesurer.Executer([os.path.join(b, "enregistreur"), os.path.join(b, serveur)], env)
        corpus = mesurer.AssemblerCorpus(rep)["c1"]
        page = os.path.join(rep, "page.html")

        variantes = {nom: [quelvar] + o + [corpus, page] for nom, o in VARIANTES}
        if options.avant:
            variantes["avant"] = [os.path.join(os.path.abspath(options.avant), "quelvar"), corpus,
                                  page]
        temps = {k: [] for k in variantes}
        memoire = {k: 0 for k in variantes}
        tailles = {}
        for _ in range(n):
            for nom, commande in variantes.items():
                t, m = mesurer.Executer(commande, env)
                temps[nom].append(t)
                memoire[nom] = max(memoire[nom], m)
                tailles[nom] = os.path.getsize(page)

        taille = os.path.getsize(corpus)
        meilleur = {k: min(v) for k, v in temps.items()}
        print("corpus: %.1f MB; best of %d runs taking turns:" % (taille / mesurer.MO, n))
        for nom, t in meilleur.items():
            print("  %-14s %.3f s  %6.1f MB/s  peak %5.1f MiB  page %5.1f MB  %.2fx" %
                  (nom, t, taille / mesurer.MO / t, memoire[nom] / 1024.0,
                   tailles[nom] / mesurer.MO, t / meilleur["defaut"]))
        if options.avant:
            print("default after / before: %.3fx" % (meilleur["defaut"] / meilleur["avant"]))


if __name__ == "__main__":
    try:
        main()
    except mesurer.Echec as e:
        print("mesurer_options: " + str(e), file=sys.stderr)
        sys.exit(1)
