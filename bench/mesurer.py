#!/usr/bin/env python3
"""Measures the converter as its users feel it, against its peers and floors.

Run through bench/mesurer.sh, which builds the release tree first. Every
process measured here gets a registry of its own in a temporary directory
(PLATEFORME_REGISTRE), so the user's registry is never read or written.

The machine may be shared with other work: every timing is repeated and the
best kept (the least disturbed run); peak memory keeps the highest seen,
since its target is a ceiling.
"""

import argparse
import datetime
import json
import os
import platform
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

MO = 1e6  # throughputs in MB/s, decimal, as the peers document theirs
MIO = 1024 * 1024

RACINE_CORPUS = "/usr/include/c++/12"
TAILLE_TRANCHE = 1 << 20  # the peers' slice: seconds for the slowest
TAILLE_PETIT = 5 * 1024
GIGA = 1 << 30
PAUSE_TUBE = 4  # seconds a slow reader leaves the page's pipe unread
LIGNES_LENTES = 5  # a source that gives one line a second, for that many seconds


class Echec(Exception):
    pass


LANCEUR = None  # mesure_processus of the build tree, set by main


def Executer(commande, env, sortie=None):
    """Runs commande through mesure_processus; returns (wall seconds, peak
    resident KiB) of that process alone. Raises Echec when it exits non-zero."""
    redirection = ["-o", sortie] if sortie else []
    p = subprocess.run([LANCEUR] + redirection + commande, env=env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE)
    erreurs = p.stderr.decode(errors="replace")
    if p.returncode != 0:
        raise Echec("%s: exit %d\n%s" % (" ".join(commande), p.returncode, erreurs))
    mots = erreurs.strip().splitlines()[-1].split()
    return float(mots[1]), int(mots[3])


def Meilleur(commande, env, repetitions, sortie=None):
    """Best wall time and highest peak resident KiB over the repetitions,
    with every time."""
    temps, memoire = [], 0
    for _ in range(repetitions):
        t, m = Executer(commande, env, sortie)
        temps.append(t)
        memoire = max(memoire, m)
    return min(temps), memoire, temps


def ExecuterVersTube(commande, env, pause):
    """Runs commande through mesure_processus with its standard output on a
    pipe that is read only after `pause` seconds, as a slow reader would;
    returns (wall seconds, peak resident KiB)."""
    p = subprocess.Popen([LANCEUR] + commande, env=env, stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE)
    time.sleep(pause)
    while p.stdout.read(1 << 20):
        pass
    erreurs = p.stderr.read().decode(errors="replace")
    if p.wait() != 0:
        raise Echec("%s: exit %d\n%s" % (" ".join(commande), p.returncode, erreurs))
    mots = erreurs.strip().splitlines()[-1].split()
    return float(mots[1]), int(mots[3])


def TempsProcesseur(erreurs):
    """The processor time (user and system, seconds) on mesure_processus's
    last line."""
    mots = erreurs.strip().splitlines()[-1].split()
    return float(mots[5]) + float(mots[7])


def AttentesLentes(quelvar, env, rep, corpus):
    """What waiting costs, each the best of three: (wall, processor) seconds
    of quelvar reading a pipe that gives a line a second for LIGNES_LENTES
    seconds; and of quelvar writing the corpus to a pipe left unread for
    PAUSE_TUBE seconds, with the processor time of the same conversion to a
    file, which is the work, not the wait."""
    page = os.path.join(rep, "lente.html")

    def Mesure(erreurs):
        return float(erreurs.strip().splitlines()[-1].split()[1]), TempsProcesseur(erreurs)

    source = []
    for _ in range(3):
        p = subprocess.Popen([LANCEUR, quelvar, "/dev/stdin", page], env=env,
                             stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE)
        for i in range(LIGNES_LENTES):
            p.stdin.write(b"int x%d;\n" % i)
            p.stdin.flush()
            time.sleep(1)
        p.stdin.close()
        erreurs = p.stderr.read().decode(errors="replace")
        if p.wait() != 0:
            raise Echec("quelvar on a slow source: exit %d\n%s" % (p.returncode, erreurs))
        source.append(Mesure(erreurs))
    lecteur, travail = [], []
    for _ in range(3):
        p = subprocess.Popen([LANCEUR, quelvar, corpus, "/dev/stdout"], env=env,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        time.sleep(PAUSE_TUBE)
        while p.stdout.read(1 << 20):
            pass
        erreurs = p.stderr.read().decode(errors="replace")
        if p.wait() != 0:
            raise Echec("quelvar to a slow reader: exit %d\n%s" % (p.returncode, erreurs))
        lecteur.append(Mesure(erreurs))
        p = subprocess.run([LANCEUR, quelvar, corpus, page], env=env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE)
        travail.append(Mesure(p.stderr.decode(errors="replace"))[1])
    return min(source, key=lambda m: m[1]), min(lecteur, key=lambda m: m[1]), min(travail)


def Gigaoctet(rep, corpus):
    """The corpus repeated up to 1 GiB or just over, written beside it."""
    texte = open(corpus, "rb").read()
    chemin = os.path.join(rep, "giga.cpp")
    with open(chemin, "wb") as f:
        for _ in range(GIGA // len(texte) + 1):
            f.write(texte)
    return chemin


def AssemblerCorpus(rep):
    """The g++ 12 library headers concatenated in path order, once and 8 times;
    the peers' slice and the 5 KB file, both cut at a line end."""
    chemins = []
    for dossier, sous, fichiers in os.walk(RACINE_CORPUS):
        sous.sort()
        for nom in sorted(fichiers):
            chemin = os.path.join(dossier, nom)
            if os.path.isfile(chemin) and not os.path.islink(chemin):
                chemins.append(chemin)
    chemins.sort()
    texte = b"".join(open(c, "rb").read() for c in chemins)
    if not texte:
        raise Echec("no headers under " + RACINE_CORPUS + " (install g++-12)")

    def Ecrire(nom, contenu):
        chemin = os.path.join(rep, nom)
        with open(chemin, "wb") as f:
            f.write(contenu)
        return chemin

    def Tranche(taille):
        return texte[:texte.rindex(b"\n", 0, taille) + 1]

    return {
        "c1": Ecrire("corpus.cpp", texte),
        "c8": Ecrire("corpus8.cpp", texte * 8),
        "tranche": Ecrire("tranche.cpp", Tranche(TAILLE_TRANCHE)),
        "petit": Ecrire("petit.cpp", Tranche(TAILLE_PETIT)),
        "fichiers": len(chemins),
    }


def PageAttendue(titre, corps):
    """The page the converter must write around corps, in its text mode."""
    tete = ["<html>", "   <head>", "      <title>", "         " + titre, "      </title>",
            "   </head>", "   <body bgcolor=White>", "      <pre>"]
    pied = ["      </pre>", "   </body>", "</html>"]
    lignes = lambda l: b"".join(x.encode() + b"\n" for x in l)
    return (lignes(tete) + corps + lignes(pied)).replace(b"\n", b"\r\n")


def Pairs():
    """The peers that are installed: name -> command maker (source, page)."""
    pairs = {}
    if shutil.which("highlight"):
        pairs["highlight"] = lambda s, p: ["highlight", "--syntax=cpp", "--out-format=html",
                                           "-i", s, "-o", p]
    if shutil.which("source-highlight"):
        pairs["source-highlight"] = lambda s, p: ["source-highlight", "--src-lang=cpp",
                                                  "--out-format=html", "--input=" + s,
                                                  "--output=" + p]
    pygmentize = "/usr/bin/pygmentize" if os.path.exists("/usr/bin/pygmentize") \
        else shutil.which("pygmentize")
    if pygmentize:
        pairs["pygmentize"] = lambda s, p: [pygmentize, "-l", "cpp", "-f", "html", "-o", p, s]
    return pairs


def MicroBancs(binaires, env, rep):
    """Runs every Google Benchmark program of the build; per benchmark, the
    best real time per iteration in ns over three repetitions."""
    resultats = []
    for nom in ["banc_noyau", "banc_convertisseur", "banc_flux"]:
        programme = os.path.join(binaires, nom)
        if not os.path.exists(programme):
            print("  (%s not built: skipped)" % nom, file=sys.stderr)
            continue
        json_sortie = os.path.join(rep, nom + ".json")
        Executer([programme, "--benchmark_repetitions=3", "--benchmark_min_time=0.2",
                  "--benchmark_out_format=json", "--benchmark_out=" + json_sortie], env)
        donnees = json.load(open(json_sortie))
        meilleurs = {}
        facteurs = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}
        for b in donnees["benchmarks"]:
            if b.get("run_type") != "iteration":
                continue
            ns = b["real_time"] * facteurs[b["time_unit"]]
            nom_banc = b["run_name"]
            if nom_banc not in meilleurs or ns < meilleurs[nom_banc][0]:
                meilleurs[nom_banc] = (ns, b.get("bytes_per_second"))
        for nom_banc, (ns, octets) in meilleurs.items():
            resultats.append((nom, nom_banc, ns, octets))
    return resultats


def Graphique(lignes, chemin_png, rep):
    """A bar chart of the throughputs (log scale), through gnuplot."""
    if not shutil.which("gnuplot"):
        print("  (gnuplot missing: no chart)", file=sys.stderr)
        return False
    donnees = os.path.join(rep, "debits.dat")
    with open(donnees, "w") as f:
        for nom, debit in lignes:
            f.write('"%s" %.3f\n' % (nom, debit))
    script = """
set terminal pngcairo size 1000,520 font "sans,10" noenhanced
set output '%s'
set title "Throughput on C++ headers (MB/s, log scale; higher is better)"
set style fill solid 0.8 border -1
set boxwidth 0.6
set logscale y
set yrange [0.05:*]
set grid ytics
set xtics rotate by -25
unset key
plot '%s' using 0:2:xtic(1) with boxes lc rgb "#3060a0", \\
     '' using 0:2:(sprintf("%%.1f", $2)) with labels offset 0,0.8
""" % (chemin_png, donnees)
    essai = subprocess.run(["gnuplot"], input=script, text=True, capture_output=True)
    if essai.returncode != 0:
        script = script.replace("pngcairo", "png")
        essai = subprocess.run(["gnuplot"], input=script, text=True, capture_output=True)
    if essai.returncode != 0:
        print("  (gnuplot failed: %s)" % essai.stderr.strip(), file=sys.stderr)
        return False
    return True


def TableauAttente(attentes):
    """The table of what waiting costs, from AttentesLentes."""
    (mur_s, cpu_s), (mur_l, cpu_l), travail = attentes
    attente_l = max(cpu_l - travail, 0)
    return Tableau(["Run (best of 3)", "Wall time", "Processor time", "Share of a processor"], [
        ["quelvar, source giving a line a second for %d s" % LIGNES_LENTES, "%.2f s" % mur_s,
         "%.3f s" % cpu_s, "%.1f%%" % (100 * cpu_s / mur_s)],
        ["quelvar, 12 MB corpus to a pipe unread for %d s, less the same conversion to a file "
         "(%.3f s)" % (PAUSE_TUBE, travail), "%.2f s" % mur_l, "%.3f s" % attente_l,
         "%.1f%%" % (100 * attente_l / PAUSE_TUBE)],
    ])


def Tableau(entete, lignes):
    largeurs = [max(len(str(x)) for x in col) for col in zip(entete, *lignes)]
    fmt = lambda l: "| " + " | ".join(str(x).ljust(w) for x, w in zip(l, largeurs)) + " |"
    return "\n".join([fmt(entete), "|" + "|".join("-" * (w + 2) for w in largeurs) + "|"] +
                     [fmt(l) for l in lignes])


def main():
    arguments = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    arguments.add_argument("--binaires", required=True, help="the release build tree")
    arguments.add_argument("--rapport", help="Markdown report to write (with its PNG beside)")
    arguments.add_argument("--repetitions", type=int, default=15)
    arguments.add_argument("--attente", action="store_true",
                           help="only what waiting on a slow source or reader costs")
    options = arguments.parse_args()
    b = os.path.abspath(options.binaires)
    n = options.repetitions
    global LANCEUR
    LANCEUR = os.path.join(b, "mesure_processus")
    if options.attente:
        with tempfile.TemporaryDirectory(prefix="quelvar-mesure-") as rep:
            env = dict(os.environ, PLATEFORME_REGISTRE=os.path.join(rep, "registre.sqlite"))
            Executer([os.path.join(b, "enregistreur"), os.path.join(b, "Oustrane.so")], env)
            print(TableauAttente(AttentesLentes(os.path.join(b, "quelvar"), env, rep,
                                                AssemblerCorpus(rep)["c1"])))
        return

    with tempfile.TemporaryDirectory(prefix="quelvar-mesure-") as rep:
        env = dict(os.environ, PLATEFORME_REGISTRE=os.path.join(rep, "registre.sqlite"))
        charge = os.getloadavg()
        print("Corpus...", file=sys.stderr)
        corpus = AssemblerCorpus(rep)
        tailles = {k: os.path.getsize(corpus[k]) for k in ("c1", "c8", "tranche", "petit")}
        for serveur in ("Oustrane.so", "Ecritures.so"):
            Executer([os.path.join(b, "enregistreur"), os.path.join(b, serveur)], env)
        quelvar = os.path.join(b, "quelvar")
        page = os.path.join(rep, "page.html")
        # The corpus with its comments in French, Greek and Chinese, in UTF-8.
        import mesurer_utf8
        corpus["lourd"] = os.path.join(rep, "lourd.cpp")
        with open(corpus["lourd"], "wb") as f:
            f.write(mesurer_utf8.Traduit(open(corpus["c1"], "rb").read()))
        tailles["lourd"] = os.path.getsize(corpus["lourd"])

        print("Bare algorithm, quelvar on 1x and on 8x, taking turns...", file=sys.stderr)
        corps = os.path.join(rep, "corps.html")
        # Two ratios are targets (quelvar against the bare algorithm, the 8x
        # corpus against the 1x): the three are measured in runs that take
        # turns, as many of each, so that a slow spell of the machine falls
        # on all and no best comes from a larger sample than another. The
        # bare algorithm's runs are its best of three cuts in one process.
        # Every page of the 1x corpus is checked, outside the timing.
        nu = float("inf")
        temps_q1, memoire_q1 = [], 0
        temps_q8, memoire_q8 = [], 0
        # --utf8 on the corpus, and both modes on the UTF-8 text, in the
        # same turns.
        temps_utf8 = {"u1": [], "l1": [], "lu": []}
        commandes_utf8 = {"u1": [quelvar, "--utf8", corpus["c1"], page],
                          "l1": [quelvar, corpus["lourd"], page],
                          "lu": [quelvar, "--utf8", corpus["lourd"], page]}
        attendue = None
        for i in range(n):
            commande = [os.path.join(b, "algorithme_nu"), corpus["c1"], "3"]
            sortie = subprocess.run(commande + ([corps] if i == 0 else []), env=env, check=True,
                                    capture_output=True, text=True).stdout
            nu = min(nu, float(sortie.split()[1]))
            t, m = Executer([quelvar, corpus["c1"], page], env)
            temps_q1.append(t)
            memoire_q1 = max(memoire_q1, m)
            if attendue is None:
                attendue = PageAttendue(page, open(corps, "rb").read())
            if open(page, "rb").read() != attendue:
                raise Echec("the page of quelvar differs from the bare algorithm's HTML")
            t, m = Executer([quelvar, corpus["c8"], page], env)
            temps_q8.append(t)
            memoire_q8 = max(memoire_q8, m)
            for nom, commande in commandes_utf8.items():
                temps_utf8[nom].append(Executer(commande, env)[0])
        n_decompose = max(3, n // 3)
        sortie = subprocess.run([os.path.join(b, "algorithme_nu"), "--decomposer", corpus["c1"],
                                 str(n_decompose)],
                                env=env, check=True, capture_output=True, text=True).stdout
        parts = dict((l.split()[0], float(l.split()[1])) for l in sortie.splitlines())

        print("quelvar, cat...", file=sys.stderr)
        mesures = {"q1": (min(temps_q1), memoire_q1, temps_q1),
                   "q8": (min(temps_q8), memoire_q8, temps_q8)}
        mesures["cat"] = Meilleur(["cat", corpus["c1"]], env, n,
                                  sortie=os.path.join(rep, "copie.cpp"))
        mesures["qt"] = Meilleur([quelvar, corpus["tranche"], page], env, n)
        petit = Meilleur([quelvar, corpus["petit"], page], env, 10 * n)

        # Memory, not speed: one run each. The page of the 1 GB source (1.5
        # GB) and the source itself are removed at once.
        print("quelvar on 1 GB, and to a pipe unread for %d s..." % PAUSE_TUBE, file=sys.stderr)
        giga = Gigaoctet(rep, corpus["c1"])
        tailles["giga"] = os.path.getsize(giga)
        try:
            mesures["giga"] = Executer([quelvar, giga, page], env)
        finally:
            os.remove(giga)
            os.remove(page)
        mesures["tube"] = ExecuterVersTube([quelvar, corpus["c8"], "/dev/stdout"], env,
                                           PAUSE_TUBE)

        print("Waiting on a slow source and a slow reader...", file=sys.stderr)
        attente = TableauAttente(AttentesLentes(quelvar, env, rep, corpus["c1"]))

        print("Peers...", file=sys.stderr)
        n_pairs = max(2, n // 2)  # each of their runs takes about a second
        pairs = {}
        for nom, commande in Pairs().items():
            pairs[nom] = Meilleur(commande(corpus["tranche"], page), env, n_pairs)

        print("Micro-benchmarks...", file=sys.stderr)
        micro = MicroBancs(b, env, rep)

        debit = lambda octets, s: octets / s / MO
        d_q1 = debit(tailles["c1"], mesures["q1"][0])
        d_pairs = {nom: debit(tailles["tranche"], m[0]) for nom, m in pairs.items()}
        meilleur_pair = max(d_pairs.values()) if d_pairs else None
        rapport_pair = lambda d: "%.0fx" % (d / meilleur_pair) if meilleur_pair else "n/a"

        mo1, mo8 = tailles["c1"] / MO, tailles["c8"] / MO
        lignes = [
            ["cat (I/O floor)", "%.1f MB" % mo1, "%.3f s" % mesures["cat"][0],
             "%.1f" % debit(tailles["c1"], mesures["cat"][0]), "", ""],
            ["bare algorithm (1 thread, in memory)", "%.1f MB" % mo1, "%.3f s" % nu,
             "%.1f" % debit(tailles["c1"], nu), "", ""],
            ["quelvar", "%.1f MB" % mo1, "%.3f s" % mesures["q1"][0], "%.1f" % d_q1,
             rapport_pair(d_q1), "%.1f" % (mesures["q1"][1] / 1024)],
            ["quelvar", "%.1f MB" % mo8, "%.3f s" % mesures["q8"][0],
             "%.1f" % debit(tailles["c8"], mesures["q8"][0]),
             rapport_pair(debit(tailles["c8"], mesures["q8"][0])),
             "%.1f" % (mesures["q8"][1] / 1024)],
            ["quelvar (one run)", "%.0f MB" % (tailles["giga"] / MO),
             "%.1f s" % mesures["giga"][0], "%.1f" % debit(tailles["giga"], mesures["giga"][0]),
             "", "%.1f" % (mesures["giga"][1] / 1024)],
            ["quelvar, page to a pipe unread for %d s (one run)" % PAUSE_TUBE, "%.1f MB" % mo8,
             "%.3f s" % mesures["tube"][0], "", "", "%.1f" % (mesures["tube"][1] / 1024)],
            ["quelvar (slice)", "%.2f MB" % (tailles["tranche"] / MO), "%.3f s" % mesures["qt"][0],
             "%.1f" % debit(tailles["tranche"], mesures["qt"][0]), "", ""],
        ]
        for nom, titre, taille in (("u1", "quelvar --utf8", "c1"),
                                   ("l1", "quelvar (UTF-8 text)", "lourd"),
                                   ("lu", "quelvar --utf8 (UTF-8 text)", "lourd")):
            t = min(temps_utf8[nom])
            lignes.append([titre, "%.1f MB" % (tailles[taille] / MO), "%.3f s" % t,
                           "%.1f" % debit(tailles[taille], t), "", ""])
        rapport_utf8 = min(temps_utf8["u1"]) / mesures["q1"][0]
        for nom, m in pairs.items():
            lignes.append([nom + " (slice)", "%.2f MB" % (tailles["tranche"] / MO),
                           "%.3f s" % m[0], "%.2f" % d_pairs[nom], "1x" if d_pairs[nom] ==
                           meilleur_pair else "%.2fx" % (d_pairs[nom] / meilleur_pair), ""])
        tableau = Tableau(["Run", "Input", "Best wall time", "MB/s", "vs fastest peer",
                           "Peak MiB"], lignes)

        t_petit = petit[0] * 1e3
        rapport_nu = mesures["q1"][0] / nu
        croissance = mesures["q8"][0] / mesures["q1"][0]
        plafond = 3 * tailles["c8"] / MIO + 16
        ok = lambda c: "met" if c else "**missed**"
        cibles = Tableau(["Target", "Reached", ""], [
            ["quelvar >= 50x the fastest peer (12 MB)",
             rapport_pair(d_q1), ok(meilleur_pair and d_q1 >= 50 * meilleur_pair)],
            ["quelvar <= 1.5x the bare algorithm", "%.2fx" % rapport_nu, ok(rapport_nu <= 1.5)],
            ["8x corpus <= 9x the time of 1x", "%.2fx" % croissance, ok(croissance <= 9)],
            ["quelvar --utf8 <= 1.15x the default mode (12 MB)", "%.2fx" % rapport_utf8,
             ok(rapport_utf8 <= 1.15)],
            ["peak memory (8x) <= 3x input + 16 MiB = %.0f MiB" % plafond,
             "%.1f MiB" % (mesures["q8"][1] / 1024), ok(mesures["q8"][1] / 1024 <= plafond)],
            ["peak memory (1 GB, lines under 1 MB) <= 64 MiB",
             "%.1f MiB" % (mesures["giga"][1] / 1024), ok(mesures["giga"][1] / 1024 <= 64)],
            ["5 KB file, start to exit, <= 5 ms",
             "%.2f ms (median %.2f, %d runs)" % (t_petit, statistics.median(petit[2]) * 1e3,
                                                 len(petit[2])),
             ok(t_petit <= 5)],
        ])
        complet = parts["complet"]
        part = lambda s: "%.3f s" % s
        moins = lambda s: "%.0f%%" % (100 * (complet - s) / complet)
        decomposition = Tableau(["Bare algorithm", "Best time", "Saved"], [
            ["whole (variants interleaved)", part(complet), ""],
            ["HTML not kept, only its length counted", part(parts["sans_html"]),
             moins(parts["sans_html"])],
            ["translator that copies each byte as it is", part(parts["traducteur_nul"]),
             moins(parts["traducteur_nul"])],
            ["validator that refuses every word", part(parts["validateur_nul"]),
             moins(parts["validateur_nul"])],
            ["both, HTML not kept: the cut and its calls", part(parts["squelette"]),
             moins(parts["squelette"])],
        ])
        micro_tableau = Tableau(["Program", "Benchmark", "ns per iteration", "MB/s"], [
            [p, nom, "%.1f" % ns, "%.0f" % (o / MO) if o else ""] for p, nom, ns, o in micro])

        texte = "\n\n".join([
            "Throughput (best of %d runs, the peers best of %d; peers on a %.2f MB slice of the "
            "corpus):" % (n, n_pairs, tailles["tranche"] / MO), tableau, "Targets:", cibles,
            "Where the bare algorithm's time goes (12 MB corpus, best of %d runs of each variant; "
            "the stand-in components are still called once per byte and per word):" %
            n_decompose, decomposition,
            "What waiting costs: the processor time of quelvar while its source or its page's "
            "reader is slow (its threads sleep once idle, docs/ARCHITECTURE.md):", attente,
            "Per-call costs (Google Benchmark, best of 3 repetitions; banc_flux iterates over a whole 16 MB file):", micro_tableau])
        print("\n" + texte)

        if options.rapport:
            png = os.path.join(os.path.dirname(options.rapport), "performance.png")
            graphique = Graphique(
                [("cat", debit(tailles["c1"], mesures["cat"][0])),
                 ("bare algorithm", debit(tailles["c1"], nu)), ("quelvar 1x", d_q1),
                 ("quelvar 8x", debit(tailles["c8"], mesures["q8"][0]))] +
                sorted(d_pairs.items(), key=lambda x: -x[1]), png, rep)
            with open(options.rapport, "w") as f:
                f.write(RAPPORT % {
                    "date": datetime.date.today().isoformat(),
                    "machine": "%s, %d processors, load average %.1f at start" %
                               (Processeur(), os.cpu_count(), charge[0]),
                    "fichiers": corpus["fichiers"], "mo1": mo1, "pause": PAUSE_TUBE,
                    "texte": texte,
                    "graphique": "![Throughputs](%s)\n\n" % os.path.basename(png)
                                 if graphique else "",
                })
            print("\nWrote " + options.rapport, file=sys.stderr)


def Processeur():
    try:
        for ligne in open("/proc/cpuinfo"):
            if ligne.startswith("model name"):
                return ligne.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.machine()


RAPPORT = """# Performance

Measured on %(date)s: %(machine)s. Regenerate with `bench/mesurer.sh`.

The corpus is the C++ standard library headers that g++ 12 installs under
/usr/include/c++/12 (%(fichiers)d files, concatenated in path order, %(mo1).1f MB),
and the same text eight times over. `quelvar` runs as a whole process on real
files, with the component server registered in a temporary registry. The bare
algorithm is the same text cut by `ExtraireJeton` in one thread, with the
server's objects called directly and the HTML kept in memory: the floor the
pipeline adds to. Its runs (each the best of three cuts in one process)
take turns with those of `quelvar` on the same corpus and on the 8x corpus,
as many of each, so that a slow spell of the machine falls on all three; in the
same turns run `quelvar --utf8` on the corpus, and both modes on the UTF-8
text: the corpus with every comment line's words replaced by French, Greek
and Chinese in turn (bench/mesurer_utf8.py, which also measures those alone),
the two servers registered. `cat` of the corpus into a file is the I/O floor. Each page
of `quelvar` on the 12 MB corpus is checked byte for byte against the bare
algorithm's HTML.

Every time is the best of several runs, since the machine may be shared;
peak memory is the highest seen. MB/s are decimal megabytes per second.
The 1 GB run is the corpus repeated to just over 1 GiB, in the temporary
directory and removed after, and the pipe run the 8x corpus with its page
written to a pipe that is read only after %(pause)d s, as a slow reader
would: one run each, for their peak memory.

%(graphique)s%(texte)s

## Where the time goes, and what was done about it

Profiled with `perf record` on the 12 MB corpus. The pipeline makes, per
token, one `Emporter` of the source buffer (while the reader runs), one
`Ajouter` to the HTML buffer and one `Sleep(0)`, and the writer drains the
HTML buffer as fast as it can; each of those takes a kernel mutex. These
calls and the page are kept exactly; what lies under them was made cheaper:

- Where the threads run: spread over the machine, every hand-over moved the
  mutex's and the buffer's cache lines between processors, and that traffic
  set the pace (about 3 s for the corpus). The threads of `CreateThread` now
  share the processor of their first creator (plateforme/src/noyau/fil.cc),
  where those lines stay in one cache.
- `Sleep(0)` yields for real once in 1024 calls instead of 64: on a shared
  processor each real yield is a switch between the pipeline's threads.
- The kernel mutex's uncontended acquisition and the handle table's
  per-thread cache hit are inline (27 to 17 ns for a wait and a release).
- The writer does not enter the output stream for an empty drain.
- `EstMotCle` no longer copies the word, and refuses a word whose length or
  first byte no keyword has before searching the sorted list; `Traduire`
  copies its few bytes inline; the module tables are checked inline.
- `ExtraireJeton` gathers the byte texts of a token in a local block, copies
  white-space runs at once, and adds colour mark-up in place instead of
  copying the token.

Before these changes, on the same machine: `quelvar` took 1.2 to 3.2 s on
the 12 MB corpus (3.6 to 10 MB/s, its threads spread over the processors),
the bare algorithm 0.33 s (35 MB/s).

A second round found the writer spending a quarter of the shared
processor on empty drains (about one per token: each thread kept the
processor for 1024 `Sleep(0)` calls, and the writer's are four times
quicker than the processing thread's), and the mutex pair costing 18 ns
where a bare compare-and-swap pair costs 11:

- `Sleep(0)` yields at once when a thread's calls come as fast as empty
  polls: eight in a row at under three times the cheapest poll each on
  average (an uncontended wait and release and a `Sleep(0)`, measured by
  the layer on the running machine when first needed, so the split holds
  on other processors and under the sanitizers), and still once in 1024
  calls otherwise. A yield that found no other thread ready makes the next
  one wait for twice as many empty windows, so a thread alone with its
  polls pays no system call every few calls. The writer now takes about 6%%
  of the processor instead of 25%%, the processing thread keeps it for
  1024 tokens at a time. (plateforme/src/noyau/cession.cc)
- The mutex release is a plain store instead of a compare-and-swap: the
  "someone may sleep" mark moved out of the owner word, and the barrier
  that a release and a sleeper each need between their store and their
  load is, where the system offers membarrier(2), paid entirely by the
  sleeper (plateforme/src/noyau/barriere.h). A contended hand-over costs
  more for it (BM_MutexPingPong), which the converter never meets.
- `WaitForSingleObject` and `ReleaseMutex` on a free mutex of the thread's
  handle cache run without a stack frame or thread-local checks (the
  thread-locals are constinit), everything else out of line; `Mutex`'s
  wait and release are inline. 18 to about 11 ns for the pair.

Peak memory rose with it (8x corpus: 129 to 183 MiB, within the bound):
the reader, no longer kept waiting behind the writer's polls, runs further
ahead of the processing thread, and the source text it has read waits in
memory. `BM_Sleep0` is a loop of nothing but `Sleep(0)`, an empty poll:
alone on its processor it now yields as rarely as before.

Before this second round, on the same machine: `quelvar` took 0.51 to
0.54 s on the 12 MB corpus (2.4x the bare algorithm), the mutex pair 17.9
ns, `Sleep(0)` alone 2.7 ns.

A third round, on a machine where the bare algorithm took 0.25 s and
`quelvar` 0.35 s (1.45 to 1.6x), went after what the profile still showed
under the per-token calls:

- The highlighter's block copies a token's few bytes with 1-, 2- and
  4-byte moves that match the translator's stores, so that its loads are
  forwarded from them (an 8-byte load over a 1-byte store had stalled on
  every character); the translator reads a compact table published once,
  and returns at once for the common case, without a stack frame.
- `EstMotCle` searches only among the keywords of the word's first byte,
  and refuses a word whose length no keyword of that byte has, from a
  per-byte mask of lengths; it compares the few bytes in place.
- `Verrou`'s acquisition and release are inline, like the calls under them.
- `Sleep(0)` reads the time counter once per 32 calls (it is slow in a
  virtual machine) and yields for real at least once in 4096 calls.
- On x86-64, the locked compare-and-swap of a mutex's acquisition cost as
  much as the rest of its two pairs per token. A mutex now has a home
  processor, the one the threads of `CreateThread` share, and a thread
  there takes the free word with a plain load and store inside a
  restartable sequence (rseq(2)), which the system starts over should the
  thread be preempted or moved between the two; the first thread that
  takes it from elsewhere ends the home for good, with a membarrier(2)
  that restarts any sequence in flight. The pair went from 14.4 to 10.7
  ns, `quelvar` on the 12 MB corpus from 0.275 to 0.242 s (taskset on
  one processor, same machine). (plateforme/src/noyau/mot_proprietaire.h)

Tried and left out: running the reader or the writer on another processor
than the processing thread. Pinned threads that wait on a mutex held
across processors fell into a convoy (each release handed the mutex to a
sleeper, 15 to 30 s for the corpus), and with spinning allowed the cache
lines passed between processors on every token still made it slower than
one shared processor (0.37 to 2.4 s against 0.33 s).

A fourth round, on a noisier machine (the bare algorithm between 0.18 and
0.33 s from one run to the next, `quelvar` between 0.27 and 1.2 s, with
the same binaries; hence best times, and A/B runs interleaved):

- The processing thread's pending text is a block grown with realloc: for
  a block that large the C library moves its pages instead of copying
  them, where a string copied everything at each doubling (peak memory on
  the 12 MB corpus 27.8 to 17.4 MiB, on the 8x corpus 120 to 86 MiB).
- The text-mode output turns LF into CR LF sixteen bytes at a time.
- `WaitForSingleObject` and `ReleaseMutex` on a free mutex of the
  thread's home processor call nothing out of line (a thread's first
  mutex, a mutex off its home, recursion and sleepers go the full way),
  so they save no registers and set up no frame: 11.1 to 9.2 ns for the
  pair, and `quelvar` pinned to one processor 0.276 to 0.270 s (first
  quartile of 30 interleaved runs).
- `Sleep(0)` sets up no frame either (a nonzero time sleeps out of line),
  the shared buffer's contents are a block whose short appends, most
  tokens, are copied inline instead of through memcpy, and every call into
  the shared libraries goes through the GOT (`-fno-plt`) instead of a PLT
  stub: `Sleep(0)` alone 4.0 to 3.0 ns, `Ajouter` 14.8 to 12.3 ns, and
  `quelvar` pinned to one processor 0.286 to 0.273 s (best of 30
  interleaved runs), then 0.258 to 0.254 s for the GOT calls.
- For the 5 KB file, which is mostly start-up: the registry keeps its
  prepared statements for the process (31 statements parsed per run to
  3), and the streams' blocks are left uninitialised, so that a small
  file faults in only the pages it uses (316 to 262 page faults).

Tried and left out: keeping the reader just ahead of the processing
thread (a real yield every 256 lines) so that the source waiting in memory
stays small. The page faults of the 12 MB run fell from about 3,400 to
330, but the switches between the threads rose 2.7 times, and the run took
17%% longer.

A fifth round looked at the bare algorithm itself: 50 times the fastest
peer means `quelvar` at about 65 MB/s, more than the bare algorithm
reaches today, so no work under the pipeline alone can get there.
`algorithme_nu --decomposer` times the bare algorithm without some of its
parts (the table above, its variants taking turns in one process, where
the C library reuses the memory of one run for the next). A translator
that copies each byte as it is saves nothing measurable: `Traduire` costs
no more than its call. A validator that refuses every word saves under a
tenth in that round's runs, much of it mark-up no longer written. Keeping
the 17.5 MB of HTML in one string, piece after piece, was 17 to 23%%. What is
left, some 0.1 s, is the cut itself with its one call per byte and per
word and one string per token, which the interfaces fix. Tried on that
and left out, each against the code before it in interleaved runs:

- Fewer mispredicted branches: white space scanned sixteen bytes at a
  time, the loop over a token's bytes finding the token's end as it goes,
  the tokens' strings filled with 16-byte copies. The mispredictions that
  cachegrind simulates fell by a third (2.69 to 1.82 million on a 2 MB
  slice); the time did not move (median of 20 runs: 0.181 against
  0.182 s).
- The tokens' strings written in place (`resize_and_overwrite`) rather
  than through the constructor's memcpy: no change.
- The validator refusing a word on its first byte before counting its
  length (half the words of the corpus start with a byte that starts no
  keyword): no change.
- Huge pages for the pending text: `quelvar` 5%% slower.
- Threads made on the common processor, by narrowing the creator's own
  affinity for the creation, instead of moved there once started: three
  migrations per run down to one, the 5 KB file no faster.

For the 5 KB file, whose time is mostly the process's start and end:

- `Sleep(0)`'s costs are measured once, by the first `CreateThread`
  before it makes its thread. Each pipeline thread used to measure them at
  its first window of polls, all three at once on their shared processor:
  they took turns through sixteen measuring yields each, some fifty
  switches at every start, and what was to be a yield to nobody came out
  as a hand-over to the others. That wrong measure had also been what kept
  the processing thread from yielding when its quickest stretches of
  tokens passed for polls; measured right, some 12 MB runs switched 9,000
  to 27,000 times instead of about 1,750 (and even before, about one run
  in fifty switched 9,000 times). A window of calls now counts as polls
  under twice the cheapest poll instead of three times: an empty drain
  (one mutex pair) still does, the converter's quickest token (two pairs
  and its own work) no longer does. The 5 KB file makes about 20 switches
  instead of 60 and takes 0.2 to 0.3 ms less (median of 80 interleaved
  runs, 5.88 against 6.10 ms); the 12 MB corpus is unchanged, with no run
  of sixteen above 1,910 switches. Left out on the way: measuring once
  but keeping the three-times split (the 9,000 to 27,000 switches),
  measuring with four yields instead of sixteen (one 12 MB run in twelve
  switched 17,000 times), and two other yardsticks for a useful yield
  (the shortest hand-over seen times four, twelve yields to nobody).
- A connection to the registry sets itself up for writing (synchronous
  writes, a kept journal) before its first write only, not as it opens: a
  process that only reads, as the converter does, makes ten system calls
  fewer.
- The build tree's programs no longer look for their libraries in the
  current directory (see cmake/Installation.cmake: a safety fault,
  mended), which also spares each start 19 failed file opens.

What remains, per token, is the processing thread's two mutex pairs, its
`Sleep(0)` and the appends, plus the reader's and the writer's own work
(the text-mode streams, the kernel's copies), which the bare algorithm
does not do and which, on the one processor the threads share, adds to
the time instead of overlapping it: about 0.07 to 0.09 s against the bare
algorithm's 0.17 to 0.19 s on this machine, so the 1.5x target leaves
little to spare (1.39x in the fifth round's last three runs of 20, up to
1.6x before the fourth round). In place, the mutex pair costs about twice what it
costs alone (19 against 9 ns), with the rest of the token's work between
its halves. The 5 KB file is mostly the process's start and end (about
1.8 ms for a `quelvar` that only prints its usage, against 1.2 ms for
`/bin/true`), its threads and the component's loading, of which the
registry's first opening (SQLite's own start, its schema, four
transactions) takes about 0.6 ms. Its best time is near the 5 ms mark and
moves with the machine: 3.84 ms in a quiet spell of the fifth round's day,
5.15 ms in a slower one the same day (the bare algorithm then took
0.19 s instead of 0.17 s), with medians of 5.5 to 7 ms. The 50x target asks for 50 times
the fastest peer, whose own figure moves between 0.7 and 1.4 MB/s from
run to run and machine to machine: at about 37 to 49 MB/s in the fifth
round's runs, `quelvar` was 28 to 38 times `highlight`.

A sixth round bounded the memory, which had grown with the input: the
reader now waits, polling with `Sleep(0)`, while the source buffer holds
more than 2 MiB, and the processing thread leaves the source buffer alone
while its pending text is over that, and waits before an append while the
HTML buffer is (docs/ARCHITECTURE.md). The limit was chosen by runs taking
turns with the converter before the change, on the 12 MB corpus (30 to 40
of each) and the 94 MB one (6 of each), at limits from 256 KiB to 16 MiB:
the time did not move beyond the machine's noise at any of them (94 MB,
median processor time: 3.76 s before, 3.62 s at 2 MiB, 3.98 s at 4 MiB,
3.81 s at 8 MiB), but the switches between the threads grew as the limit
fell (12 MB: 1,700 before and at 4 MiB, 2,100 at 2 MiB, 14,000 at 256 KiB),
and the peak with it rose (94 MB: 19 MiB at 2 MiB, 31 at 4, 58 at 8, 93 at
16). At 2 MiB, against the converter before, taking turns: 12 MB corpus
0.397 against 0.388 s best, 0.407 against 0.406 s median (20 runs each),
94 MB 3.02 against 3.03 s best processor time; peak 16 MiB against 23, 18
against 97; 1 GB (one run each) 17.5 MiB against 1,036 MiB, 43 s against
56 s; the 94 MB corpus written to a pipe left unread for 4 s 18 MiB against
290 MiB. The page faults of the 94 MB run fell from 24,000 to 4,200, since
the pending text no longer grows to the size of the file. Whether the
buffer's length is read under its mutex or from an atomic kept beside it:
the atomic, 0.9 ns a read against 14.7 ns (`BM_Taille`,
`BM_TailleSousMutex`), once per token.

## Running it

`bench/mesurer.sh [REPETITIONS]` (default 15) installs what is missing with
apt-get (highlight, source-highlight, python3-pygments, gnuplot-nox, Google
Benchmark), builds a release tree of its own in build-mesure/, assembles the
corpus in a temporary directory, registers the server in a temporary
registry there, prints the tables and rewrites this page and its chart. It
is not part of the test suite. The 5 KB conversion against empty programs
and highlight, in runs that take turns: `bench/mesurer_demarrage.py
--binaires TREE [--avant OTHER_TREE]`. The micro-benchmarks alone:
`build-mesure/banc_convertisseur`, `build-mesure/banc_noyau`,
`build-mesure/banc_flux`; the bare algorithm without some of its parts:
`build-mesure/algorithme_nu --decomposer FILE`.
"""

if __name__ == "__main__":
    try:
        main()
    except Echec as e:
        print("mesurer: " + str(e), file=sys.stderr)
        sys.exit(1)
