#!/usr/bin/env python3
"""Compares builds of quelvar, or one build under other settings, in runs that take turns.

    bench/comparer.py --variante NOM=ARBRE[:VARIABLE=VALEUR...] ... [--tours N]
                      [--essais corpus,stress]

Each variant is a release tree (quelvar, enregistreur, Oustrane.so; the
first one's mesure_processus measures every run, unless --lanceur) and the environment variables added for its runs, e.g.
`--variante avant=build-base --variante sans=build-release:PLATEFORME_SANS=placement`.
Every variant runs once per turn, in the order given, so that a slow spell of
a shared machine falls on all of them. Two conversions:
  - corpus: the 12 MB corpus of bench/mesurer.py (the g++ 12 library headers);
  - stress: the stress conversion of docs/PERFORMANCE.md, a 96 MB source (a
    megabyte of the corpus, 96 times) under a 64 MiB address-space limit with
    one malloc arena, as tests/stress/ressources runs it.
For each: the best and median wall time, the median processor time (user
plus system), and the median and quartiles of each turn's wall time, then
processor time, over the first variant's in the same turn, which a slow spell
of the machine changes least. On a loaded machine the processor time is the
steadier: it leaves out the time spent waiting for a processor. Each tree's server is registered in a registry of its own, in a
temporary directory; the user's is never touched.
"""

import argparse
import os
import resource
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import mesurer  # noqa: E402

LIMITE_STRESS = 64 << 20
FOIS_STRESS = 96


def Executer(lanceur, commande, env, limite=None):
    """(wall, processor) seconds of commande run through mesure_processus."""
    avant = (lambda: resource.setrlimit(resource.RLIMIT_AS, (limite, limite))) if limite else None
    p = subprocess.run([lanceur] + commande, env=env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE, preexec_fn=avant)
    erreurs = p.stderr.decode(errors="replace")
    if p.returncode != 0:
        raise mesurer.Echec("%s: exit %d\n%s" % (" ".join(commande), p.returncode, erreurs))
    mots = erreurs.strip().splitlines()[-1].split()
    return float(mots[1]), float(mots[5]) + float(mots[7])


def main():
    arguments = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    arguments.add_argument("--variante", action="append", required=True)
    arguments.add_argument("--tours", type=int, default=15)
    arguments.add_argument("--essais", default="corpus,stress")
    arguments.add_argument("--lanceur", help="the mesure_processus to run every conversion "
                           "through (default: the first variant's)")
    options = arguments.parse_args()
    essais = options.essais.split(",")

    with tempfile.TemporaryDirectory(prefix="quelvar-comparer-") as rep:
        variantes = []
        for texte in options.variante:
            nom, reste = texte.split("=", 1)
            arbre, *reglages = reste.split(":")
            arbre = os.path.abspath(arbre)
            registre = os.path.join(rep, "registre-%d.sqlite" % len(variantes))
            env = dict(os.environ, PLATEFORME_REGISTRE=registre)
            env.update(r.split("=", 1) for r in reglages)
            lanceur = options.lanceur or (variantes[0][3] if variantes else
                                          os.path.join(arbre, "mesure_processus"))
            if not os.path.exists(registre):
                Executer(lanceur, [os.path.join(arbre, "enregistreur"),
                                   os.path.join(arbre, "Oustrane.so")], env)
            variantes.append((nom, arbre, env, lanceur))

        corpus = mesurer.AssemblerCorpus(rep)["c1"]
        texte = open(corpus, "rb").read()
        megaoctet = texte[:texte.rindex(b"\n", 0, 1 << 20) + 1]
        gros = os.path.join(rep, "stress.cpp")
        with open(gros, "wb") as f:
            for _ in range(FOIS_STRESS):
                f.write(megaoctet)
        page = os.path.join(rep, "page.html")

        temps = {(v[0], e): [] for v in variantes for e in essais}
        for tour in range(options.tours):
            for nom, arbre, env, lanceur in variantes:
                quelvar = os.path.join(arbre, "quelvar")
                for essai in essais:
                    if essai == "corpus":
                        mesure = Executer(lanceur, [quelvar, corpus, page], env)
                    else:
                        env_stress = dict(env, MALLOC_ARENA_MAX="1")
                        mesure = Executer(lanceur, [quelvar, gros, page], env_stress,
                                          LIMITE_STRESS)
                    temps[(nom, essai)].append(mesure)
            print("turn %d of %d" % (tour + 1, options.tours), file=sys.stderr)

        print("%d turns, load average %.1f at the end" % (options.tours, os.getloadavg()[0]))
        for essai in essais:
            print("%s:" % essai)
            premiers = temps[(variantes[0][0], essai)]

            def Rapports(mesures, i):
                rapports = sorted(m[i] / p[i] for m, p in zip(mesures, premiers))
                q = statistics.quantiles(rapports, n=4) if len(rapports) > 1 else rapports * 3
                return "%.3f (%.3f to %.3f)" % (q[1], q[0], q[2])

            for nom, *_ in variantes:
                mesures = temps[(nom, essai)]
                murs = [m[0] for m in mesures]
                cpu = [m[1] for m in mesures]
                print("  %-16s wall best %.3f s, median %.3f s; processor median %.3f s; "
                      "/ first, median (quartiles): wall %s, processor %s"
                      % (nom, min(murs), statistics.median(murs), statistics.median(cpu),
                         Rapports(mesures, 0), Rapports(mesures, 1)))


if __name__ == "__main__":
    try:
        main()
    except mesurer.Echec as e:
        print("comparer: " + str(e), file=sys.stderr)
        sys.exit(1)
