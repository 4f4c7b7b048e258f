#!/usr/bin/env python3
"""Measures the tree mode on a large tree of real headers, side by side with
the ways a tree is converted without it:

  bench/mesurer_arbre.py --binaires BUILD [--arbre /usr/include] [--tours 5]

- quelvar --arbre into a fresh page directory (the first run), then again on
  the unchanged tree (the second run);
- `xargs -P N` of quelvar, one process per file, over the same files;
- highlight's fastest batch form: N processes at once, each converting its
  share of the files (`highlight -O html -d DIR FILE...`).

The runs take turns, tour after tour, so that a slow spell of a shared
machine falls on all of them; each one's best and median are reported.
Every run writes into a directory of its own, and nothing is removed until
the end: ext4 passes over the inodes freed in the last minute when it makes
a file, so a tour after the previous one's pages were removed would time the
file system's search (half of the tree's processor time, in one try). The
component servers are registered in a registry of the script's own. Before
the timings, the first run's pages are checked: each is the page that
quelvar gives its file alone with the links taken out, each link leads to a
page that exists, and the index lists every page.
"""

import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

MO = 1e6


class Echec(Exception):
    pass


def Executer(commande, env, cwd, entree=None):
    """Runs commande; returns (wall seconds, peak resident KiB of the
    measured process through mesure_processus)."""
    p = subprocess.run([LANCEUR] + commande, env=env, cwd=cwd, input=entree,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    erreurs = p.stderr.decode(errors="replace")
    if p.returncode != 0:
        raise Echec("%s: exit %d\n%s" % (" ".join(commande[:6]), p.returncode, erreurs[-2000:]))
    mots = erreurs.strip().splitlines()[-1].split()
    return float(mots[1]), int(mots[3])


def Pages(repertoire):
    """The relative paths of the pages under repertoire (index aside)."""
    pages = []
    for dossier, _, fichiers in os.walk(repertoire):
        for f in fichiers:
            if f.endswith(".html"):
                chemin = os.path.relpath(os.path.join(dossier, f), repertoire)
                if chemin != "index.html":
                    pages.append(chemin)
    return sorted(pages)


LIEN = re.compile(rb'<a href="([^"]*)">')


def Verifier(arbre, pages, solo, nom_pages):
    """Every page of `pages` against the single-file page in `solo` (both
    written as nom_pages/<path>.html from their working directories), every
    link against the pages that exist, the index against the pages."""
    liste = Pages(pages)
    if Pages(solo) != liste:
        raise Echec("the tree made %d pages, the single-file runs %d" % (len(liste), len(Pages(solo))))
    existantes = set(liste)
    liens = 0
    for chemin in liste:
        page = open(os.path.join(pages, chemin), "rb").read()
        attendue = open(os.path.join(solo, chemin), "rb").read()
        for url in LIEN.findall(page):
            liens += 1
            cible = os.path.normpath(os.path.join(os.path.dirname(chemin),
                                                  re.sub(rb"%([0-9A-F]{2})",
                                                         lambda m: bytes([int(m.group(1), 16)]),
                                                         url).decode("latin-1")))
            if cible not in existantes:
                raise Echec("%s links to %s, which has no page" % (chemin, cible))
        if LIEN.sub(b"", page).replace(b"</a>", b"") != attendue:
            raise Echec("%s differs from the single-file page" % chemin)
    index = open(os.path.join(pages, "index.html"), "rb").read().decode("utf-8", "replace")
    listees = set(re.findall(r'<a href="([^"]*)\.html">', index))
    listees = {re.sub(r"%([0-9A-F]{2})", lambda m: chr(int(m.group(1), 16)), u) + ".html"
               for u in listees}
    if listees != existantes:
        raise Echec("the index lists %d pages of %d" % (len(listees & existantes), len(existantes)))
    return len(liste), liens


def main():
    global LANCEUR
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--binaires", required=True, help="the build tree")
    parser.add_argument("--arbre", default="/usr/include")
    parser.add_argument("--tours", type=int, default=5)
    parser.add_argument("--taches", type=int, default=len(os.sched_getaffinity(0)))
    parser.add_argument("-I", dest="inclusions", action="append", default=None)
    args = parser.parse_args()
    if args.inclusions is None:
        args.inclusions = [".", "c++/12", "x86_64-linux-gnu", "x86_64-linux-gnu/c++/12"]
    binaires = os.path.abspath(args.binaires)
    quelvar = os.path.join(binaires, "quelvar")
    LANCEUR = os.path.join(binaires, "mesure_processus")
    highlight = shutil.which("highlight")
    n = args.taches

    with tempfile.TemporaryDirectory(prefix="quelvar-arbre-") as rep:
        env = dict(os.environ, PLATEFORME_REGISTRE=os.path.join(rep, "registre.sqlite"),
                   LC_ALL="C")
        subprocess.run([os.path.join(binaires, "enregistreur"),
                        os.path.join(binaires, "Oustrane.so")], env=env, check=True,
                       stdout=subprocess.DEVNULL)
        options = sum((["-I", d] for d in args.inclusions), [])
        arbre_cmd = [quelvar, "-j", str(n)] + options + ["--arbre", args.arbre, "pages"]
        # One working directory per way, each writing "pages/...": the page
        # titles are then the same.
        rep_arbre = os.path.join(rep, "arbre")
        rep_xargs = os.path.join(rep, "xargs")
        rep_hl = os.path.join(rep, "highlight")
        for r in (rep_arbre, rep_xargs, rep_hl):
            os.mkdir(r)

        # The files: those the tree gives a page.
        Executer(arbre_cmd, env, rep_arbre)
        liste = Pages(os.path.join(rep_arbre, "pages"))
        sources = [os.path.join(args.arbre, p[:-len(".html")]) for p in liste]
        octets = sum(os.path.getsize(s) for s in sources)
        dossiers = sorted({os.path.dirname(p) for p in liste})

        def PreparerXargs(nom):
            for d in dossiers:
                os.makedirs(os.path.join(rep_xargs, nom, d), exist_ok=True)
            return "".join("%s\n%s/%s\n" % (s, nom, p) for s, p in zip(sources, liste)).encode()

        xargs_cmd = ["xargs", "-d", "\n", "-P", str(n), "-n", "2", quelvar]
        Executer(xargs_cmd, env, rep_xargs, PreparerXargs("pages"))
        nombre, liens = Verifier(args.arbre, os.path.join(rep_arbre, "pages"),
                                 os.path.join(rep_xargs, "pages"), "pages")
        print("checked: %d pages equal to the single-file pages but for %d links, "
              "every link to an existing page, the index listing them all" % (nombre, liens))

        par_processus = -(-len(sources) // n)
        hl_liste = "".join(s + "\n" for s in sources).encode()
        def Highlight(nom):
            sortie = os.path.join(rep_hl, nom)
            os.makedirs(sortie)
            return ["xargs", "-d", "\n", "-P", str(n), "-n", str(par_processus), highlight,
                    "-O", "html", "-S", "cpp", "--quiet", "-d", sortie]

        temps = {"arbre": [], "second": [], "xargs": [], "highlight": []}
        pics = {"arbre": 0, "second": 0}
        for tour in range(args.tours):
            nom = "p%d" % tour
            arbre_tour = arbre_cmd[:-1] + [nom]
            t, m = Executer(arbre_tour, env, rep_arbre)
            temps["arbre"].append(t)
            pics["arbre"] = max(pics["arbre"], m)
            t, m = Executer(arbre_tour, env, rep_arbre)
            temps["second"].append(t)
            pics["second"] = max(pics["second"], m)
            couples = PreparerXargs(nom)
            temps["xargs"].append(Executer(xargs_cmd, env, rep_xargs, couples)[0])
            if highlight:
                temps["highlight"].append(Executer(Highlight(nom), env, rep_hl, hl_liste)[0])
            print("tour %d: %s" % (tour + 1, ", ".join("%s %.3f s" % (k, v[-1])
                                                      for k, v in temps.items() if v)),
                  file=sys.stderr)

        print("\n%d files, %.1f MB (%s), %d at once; %d turns on %s, load average %.1f at the end"
              % (len(sources), octets / MO, args.arbre, n, args.tours,
                 time.strftime("%Y-%m-%d"), os.getloadavg()[0]))
        print("\n| Run | Best wall time | Median | Files/s (best) | MB/s (best) | Peak MiB |")
        print("|---|---|---|---|---|---|")
        noms = {"arbre": "quelvar --arbre, first run",
                "second": "quelvar --arbre, second run (unchanged)",
                "xargs": "xargs -P %d quelvar" % n,
                "highlight": "highlight, %d processes of %d files" % (n, par_processus)}
        for k in ("arbre", "second", "xargs", "highlight"):
            if not temps[k]:
                continue
            b, med = min(temps[k]), statistics.median(temps[k])
            pic = "%.1f" % (pics[k] / 1024) if k in pics else ""
            debit = "%.1f" % (octets / MO / b) if k != "second" else ""
            print("| %s | %.3f s | %.3f s | %.0f | %s | %s |"
                  % (noms[k], b, med, len(sources) / b, debit, pic))
        b = min(temps["arbre"])
        print("\n| Target | Reached |  |")
        print("|---|---|---|")
        if temps["highlight"]:
            r = min(temps["highlight"]) / b
            print("| tree >= 8x highlight's batch form | %.1fx | %s |" % (r, "met" if r >= 8 else "**missed**"))
        r = min(temps["xargs"]) / b
        print("| tree >= 3x xargs -P of quelvar | %.1fx | %s |" % (r, "met" if r >= 3 else "**missed**"))
        r = min(temps["second"]) / b
        print("| second run <= 10%% of the first | %.0f%% | %s |" % (100 * r, "met" if r <= 0.1 else "**missed**"))


if __name__ == "__main__":
    try:
        main()
    except Echec as e:
        print("mesurer_arbre: %s" % e, file=sys.stderr)
        sys.exit(1)
