#!/usr/bin/env python3
"""Measures the 5 KB conversion against an empty program, in runs that take turns.

    bench/mesurer_demarrage.py --binaires BUILD [--avant OTHER_BUILD] [--repetitions N]

BUILD is a build tree with quelvar, enregistreur, Oustrane.so and
mesure_processus (build/ of the default preset, build-mesure/ of
bench/mesurer.sh). OTHER_BUILD, when given, is a tree of another revision
whose quelvar converts the same file in the same turns, to measure what a
change of the start-up buys.

A conversion of a small file is mostly the process's start and end, so the
yardsticks are programs that do nothing: an empty C program, the same
linked against libstdc++, and against SQLite (what loading each library
costs), and quelvar printing its usage (the libraries and the program's own
start, without the registry, the threads or the page). `highlight`, when
installed, converts the same file (a black box, timed whole). Every variant
runs once per turn, in an order shuffled at each turn, so that a slow spell
of a shared machine falls on all of them; the medians and first quartiles of
the N turns are printed, and their ratio to the empty program, for the wall
time and for the processor time (user and system), which leaves out what a
process waited for a processor on a loaded machine.

The 5 KB file is the first 5 KiB of the benchmark corpus of bench/mesurer.py
(the g++ 12 library headers in path order), cut at a line end. Each tree
gets a registry of its own in a temporary directory; the user's is never
touched. The pages are written in that directory, which should lie on the
disk the users' pages do (TMPDIR): on a tmpfs, an fsync costs nothing.
"""

import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import mesurer  # noqa: E402

VIDE_C = "int main(void) { return 0; }\n"


def PetitFichier(rep):
    """The 5 KB file of bench/mesurer.py, read from only as many headers as it needs."""
    texte = b""
    chemins = []
    for dossier, sous, fichiers in os.walk(mesurer.RACINE_CORPUS):
        sous.sort()
        for nom in sorted(fichiers):
            chemin = os.path.join(dossier, nom)
            if os.path.isfile(chemin) and not os.path.islink(chemin):
                chemins.append(chemin)
    for chemin in sorted(chemins):
        texte += open(chemin, "rb").read()
        if len(texte) >= mesurer.TAILLE_PETIT:
            break
    if len(texte) < mesurer.TAILLE_PETIT:
        raise mesurer.Echec("no headers under " + mesurer.RACINE_CORPUS + " (install g++-12)")
    chemin = os.path.join(rep, "petit.cpp")
    with open(chemin, "wb") as f:
        f.write(texte[:texte.rindex(b"\n", 0, mesurer.TAILLE_PETIT) + 1])
    return chemin


def Compiler(rep, nom, compilateur, bibliotheques):
    """An empty C program built by `compilateur`, linked against `bibliotheques`
    even though it calls nothing of theirs."""
    source = os.path.join(rep, nom + ".c")
    with open(source, "w") as f:
        f.write(VIDE_C)
    programme = os.path.join(rep, nom)
    subprocess.run([compilateur, "-O2", "-x", "c", source, "-o", programme,
                    "-Wl,--no-as-needed"] + bibliotheques, check=True)
    return programme


def Mesurer(commande, env, codes=(0,)):
    """(wall seconds, processor seconds) of one run of commande through
    mesure_processus, which must exit with one of `codes`."""
    p = subprocess.run([mesurer.LANCEUR] + commande, env=env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE)
    erreurs = p.stderr.decode(errors="replace")
    if p.returncode not in codes:
        raise mesurer.Echec("%s: exit %d\n%s" % (" ".join(commande), p.returncode, erreurs))
    mots = erreurs.strip().splitlines()[-1].split()
    return float(mots[1]), float(mots[5]) + float(mots[7])


def Preparer(arbre, rep, nom):
    """quelvar of `arbre` with the server registered in a registry of its own."""
    env = dict(os.environ, PLATEFORME_REGISTRE=os.path.join(rep, nom, "registre.sqlite"))
    os.makedirs(os.path.join(rep, nom), mode=0o700)
    Mesurer([os.path.join(arbre, "enregistreur"), os.path.join(arbre, "Oustrane.so")], env)
    return os.path.join(arbre, "quelvar"), env


def main():
    arguments = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    arguments.add_argument("--binaires", required=True)
    arguments.add_argument("--avant", help="another build tree, for quelvar before a change")
    arguments.add_argument("--repetitions", type=int, default=300)
    options = arguments.parse_args()
    b = os.path.abspath(options.binaires)
    mesurer.LANCEUR = os.path.join(b, "mesure_processus")

    with tempfile.TemporaryDirectory(prefix="quelvar-demarrage-") as rep:
        petit = PetitFichier(rep)
        page = os.path.join(rep, "page.html")
        env = dict(os.environ)
        quelvar, env_q = Preparer(b, rep, "apres")
        variantes = {
            "empty C program": ([Compiler(rep, "vide", "cc", [])], env, (0,)),
            "empty C program + libstdc++": ([Compiler(rep, "vide_cxx", "cc", ["-lstdc++"])], env,
                                            (0,)),
            "empty C program + SQLite": ([Compiler(rep, "vide_sqlite", "cc", ["-lsqlite3"])], env,
                                         (0,)),
            "quelvar, usage only": ([quelvar], env_q, (255,)),
            "quelvar 5 KB": ([quelvar, petit, page], env_q, (0,)),
        }
        if options.avant:
            avant, env_a = Preparer(os.path.abspath(options.avant), rep, "avant")
            variantes["quelvar 5 KB, before"] = ([avant, petit, os.path.join(rep, "avant.html")],
                                                 env_a, (0,))
        if shutil.which("highlight"):
            variantes["highlight 5 KB"] = (["highlight", "--syntax=cpp", "--out-format=html",
                                            "-i", petit, "-o", os.path.join(rep, "h.html")],
                                           env, (0,))
        temps = {k: [] for k in variantes}
        ordre = list(variantes)
        hasard = random.Random(23)
        for _ in range(options.repetitions):
            hasard.shuffle(ordre)
            for nom in ordre:
                commande, e, codes = variantes[nom]
                temps[nom].append(Mesurer(commande, e, codes))

        charge = os.getloadavg()[0]
        print("5 KB file: %d bytes; %d turns; load average %.1f at the end"
              % (os.path.getsize(petit), options.repetitions, charge))
        for titre, indice in (("Wall time", 0), ("Processor time (user and system)", 1)):
            mesures = {k: [m[indice] for m in v] for k, v in temps.items()}
            vide_med = statistics.median(mesures["empty C program"])
            vide_q1 = statistics.quantiles(mesures["empty C program"], n=4)[0]
            print("\n%s:\n" % titre)
            print("| Run | Median | First quartile | Median vs empty | Q1 vs empty |")
            print("|---|---|---|---|---|")
            for nom, t in mesures.items():
                med = statistics.median(t)
                q1 = statistics.quantiles(t, n=4)[0]
                print("| %s | %.3f ms | %.3f ms | %.2fx | %.2fx |"
                      % (nom, med * 1e3, q1 * 1e3, med / vide_med, q1 / vide_q1))


if __name__ == "__main__":
    try:
        main()
    except mesurer.Echec as e:
        print("mesurer_demarrage: " + str(e), file=sys.stderr)
        sys.exit(1)
