/*
 * Runs the conversions of a tree: Executer gathers the marked items, gives each worker a Poste
 * with a pipeline already started, and lets the workers draw slices of a_faire_ until none is
 * left. Convertir takes one file from its source to a whole page and hands that page to lot_;
 * Noter then writes what each commit made of it into contexte_.travaux. The workers share the
 * atomic counters, and arret_ keeps them from starting another file. The progress thread reads
 * those counters and the items' paths. The batch is emptied only after every worker has been
 * joined, so the last outcomes are noted by one thread.
 */
#include "client/Ordonnanceur.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <new>
#include <thread>

#include "client/Echecs.h"
#include "client/LiensPage.h"
#include "client/OuvertureSansLien.h"
#include "client/ParametresFil.h"
#include "client/ParametresTraitement.h"
#include "client/PipelinePermanent.h"
#include "client/Programme.h"
#include "client/TamponPartage.h"
#include "plateforme/langue.h"

namespace {

// How often a terminal's progress line is redrawn.
constexpr auto kIntervalle = std::chrono::milliseconds(100);

}  // namespace

// What one worker keeps from one file to the next: the directories it has
// open on both sides, where its pipelines run, and the commits it made.
struct Ordonnanceur::Poste {
  // A missing directory is an error on the source side (false) and is made on the page side
  // (true).
  Poste(int racine, int pages, ServicesFils& fils)
      : sources(racine, false), pages(pages, true), pipeline(fils) {}
  RepertoireCourant sources;
  RepertoireCourant pages;
  PipelinePermanent pipeline;
  // Emptied by Noter after each file; an exception between the commit and Noter can leave entries,
  // which Executer notes at the end.
  std::vector<PageFaite> faites;
};

// An entry finds its item by faite.indice, not by the file in hand, so one call can settle several
// files. The list is emptied at the end so that no commit is counted twice.
void Ordonnanceur::Noter(std::vector<PageFaite>& faites) {
  for (const PageFaite& faite : faites) {
    TravailArbre& t = contexte_.travaux[faite.indice];
    if (faite.erreur == 0) {
      t.converti = true;
      t.page = faite.etat;
      continue;
    }
    t.echoue = true;
    const std::string page = contexte_.CheminPage(contexte_.Relatif(t));
    contexte_.Echouer(
        faite.sur_source
            ? plateforme::Former(_("cannot replace %s: it is a file of the source tree"),
                                 {Cite(page)})
            : plateforme::Former(_("cannot replace %s: %s"), {Cite(page), Raison(faite.erreur)}));
  }
  faites.clear();
}

// The source is compared with t.etat twice, before the page is created and after the pipeline has
// run, and the page goes to the batch only when both agree. Each failure marks the item echoue and
// returns before Ajouter.
void Ordonnanceur::Convertir(Poste& poste, size_t indice) {
  TravailArbre& t = contexte_.travaux[indice];
  const std::string& relatif = contexte_.Relatif(t);
  const std::string chemin_source = contexte_.CheminSource(relatif);
  const std::string chemin_page = contexte_.CheminPage(relatif);
  const auto echouer = [&](const std::string& raison) {
    t.echoue = true;
    contexte_.Echouer(raison);
  };
  const auto lecture_refusee = [&](int erreur) {
    echouer(plateforme::Former(_("cannot read %s: %s"), {Cite(chemin_source), Raison(erreur)}));
  };
  const auto page_refusee = [&](int erreur) {
    echouer(plateforme::Former(_("cannot create %s: %s"), {Cite(chemin_page), Raison(erreur)}));
  };
  const auto changee = [&] {
    echouer(plateforme::Former(
        _("%s changed while it was being converted; its page was left as it was"),
        {Cite(chemin_source)}));
  };

  // The errno read on the next line is right even when the directory's failure is an old one:
  // Ouvrir sets it again from its cache.
  const auto source = poste.sources.Ouvrir(RepertoireDe(relatif));
  if (source == nullptr) return lecture_refusee(errno);
  Descripteur fichier = OuvrirFichierSansLien(source->Numero(), std::string(NomDe(relatif)));
  struct stat etat;
  if (!fichier.Valide() || ::fstat(fichier.Numero(), &etat) != 0) return lecture_refusee(errno);
  // The include names were found in the file as it was then.
  if (!(EtatSource::De(etat) == t.etat)) return changee();
  // A second descriptor on the same open file, because fichier is moved into lecture below and the
  // last fstat still needs one. It follows the file itself, whatever its path has come to name.
  Descripteur controle(::fcntl(fichier.Numero(), F_DUPFD_CLOEXEC, 0));
  if (!controle.Valide()) return lecture_refusee(errno);

  const auto repertoire = poste.pages.Ouvrir(RepertoireDe(relatif));
  // etat is reused here for the page's directory, whose st_dev Creer takes; the source's own state
  // is already checked.
  if (repertoire == nullptr || ::fstat(repertoire->Numero(), &etat) != 0)
    return page_refusee(errno);
  PageArbre page;
  if (const int erreur =
          LotPages::Creer(repertoire, etat.st_dev, std::string(NomDe(relatif)) + ".html", &page);
      erreur != 0) {
    return page_refusee(erreur);
  }
  // The writer gets a duplicate to own, while page keeps its descriptor for the batch.
  Descripteur copie(::fcntl(page.Fichier(), F_DUPFD_CLOEXEC, 0));
  if (!copie.Valide()) return page_refusee(errno);

  ParametresFil lecture(chemin_source, &poste.pipeline.Source());
  lecture.ouvert = std::move(fichier);
  ParametresFil ecriture(chemin_page, &poste.pipeline.Html());
  ecriture.ouvert = std::move(copie);
  ParametresTraitement traitement(&lecture, &ecriture);
  AppliquerOptions(contexte_.ligne.page, &lecture, &ecriture, &traitement);
  traitement.composants = &composants_;
  std::vector<LienPage> liens;
  // cibles and inclusions go by the same index, and a name that led to no file gets no link. A
  // name at 10 of length 7 gives the range 10 to 17, its end one past the last position.
  for (size_t i = 0; i < t.cibles.size(); ++i) {
    if (t.cibles[i].empty()) continue;
    const Inclusion& inclusion = t.analyse.inclusions[i];
    liens.push_back(
        {inclusion.debut, inclusion.debut + inclusion.longueur, UrlRelative(relatif, t.cibles[i])});
  }
  // traitement holds only a pointer to this local, which therefore has to live until Executer
  // returns.
  LiensPage decoration(std::move(liens));
  traitement.decoration = &decoration;

  poste.pipeline.Executer(lecture, ecriture, traitement);
  // Reading comes first, then processing, then writing, and the first reason found is the only one
  // told for the file.
  for (const std::string* raison : {static_cast<const std::string*>(&lecture.echec),
                                    static_cast<const std::string*>(&traitement.echec),
                                    static_cast<const std::string*>(&ecriture.echec)}) {
    if (raison->empty()) continue;
    if (raison == &traitement.echec && traitement.echec_commun) {
      // Every file would say the same: told once, and the run stops.
      t.echoue = true;
      // exchange returns the old value, so one worker alone finds false and tells the reason; the
      // others only record that the run failed.
      if (!arret_.exchange(true)) {
        contexte_.Echouer(*raison);
      } else {
        contexte_.echec = true;
      }
      return;
    }
    return echouer(*raison);
  }
  // The links rest on positions found in the earlier reading, so a link left unplaced counts as a
  // change just as a different state does.
  if (!decoration.Complets() || ::fstat(controle.Numero(), &etat) != 0 ||
      !(EtatSource::De(etat) == t.etat)) {
    return changee();
  }
  t.utf8_vu = lecture.utf8_vu;
  t.fin_texte = lecture.fin_texte;
  // Counts source bytes, not page bytes; relaxed order is enough for a figure that is only
  // displayed.
  octets_.fetch_add(t.etat.taille, std::memory_order_relaxed);
  // Being handed over is not yet being converted: that mark waits for the entry Noter gets once
  // the page is committed.
  lot_.Ajouter(indice, std::move(page), &poste.faites);
  Noter(poste.faites);
}

void Ordonnanceur::Travailler(Poste& poste) {
  // About eight slices per task, each of 1 to 16 files. With 4 tasks, 10 files give 10/32 = 0,
  // raised to 1; 100 give 3; 1000 give 31, cut to 16.
  const size_t longueur =
      std::clamp<size_t>(a_faire_.size() / (static_cast<size_t>(contexte_.taches) * 8), 1, 16);
  for (;;) {
    // Each fetch_add reserves a range no other worker gets. suivant_ may run past the end, hence
    // the test below and the min that cuts the last slice.
    const size_t debut = suivant_.fetch_add(longueur);
    if (debut >= a_faire_.size()) return;
    for (size_t i = debut; i < std::min(a_faire_.size(), debut + longueur); ++i) {
      if (arret_.load()) return;
      courant_.store(a_faire_[i] + 1, std::memory_order_relaxed);
      try {
        // An exception leaving a thread's function would end the process, so running out of memory
        // is caught here, file by file, and the worker goes on.
        Convertir(poste, a_faire_[i]);
      } catch (const std::bad_alloc&) {
        TravailArbre& t = contexte_.travaux[a_faire_[i]];
        t.echoue = true;
        contexte_.Echouer(plateforme::Former(_("out of memory while converting %s"),
                                             {Cite(contexte_.CheminSource(contexte_.Relatif(t)))}));
      }
      // Failed files count too, so the progress line can reach its total.
      faits_.fetch_add(1, std::memory_order_relaxed);
    }
  }
}

std::string Ordonnanceur::Progression(double secondes) const {
  const size_t courant = courant_.load(std::memory_order_relaxed);
  char debit[32];
  // Decimal megabytes: 5,000,000 bytes in 2 seconds show as 2.5. The test avoids dividing by zero
  // at the start.
  std::snprintf(debit, sizeof debit, "%.1f",
                secondes > 0 ? static_cast<double>(octets_.load()) / 1e6 / secondes : 0.0);
  std::string nom;
  if (courant > 0) nom = Cite(contexte_.Relatif(contexte_.travaux[courant - 1]));
  // Kept short enough for a narrow terminal: the end of the path shows.
  constexpr size_t kNomMax = 48;
  // A name of 60 bytes keeps its last 45, from offset 15, which with the three dots makes 48.
  if (nom.size() > kNomMax) nom = "..." + nom.substr(nom.size() - kNomMax + 3);
  // TRANSLATORS: files done, files in all, megabytes per second, the file.
  return plateforme::Former(
      _("%1$s/%2$s files, %3$s MB/s, %4$s"),
      {std::to_string(faits_.load()), std::to_string(a_faire_.size()), debit, nom});
}

// Meant for one call per object: a_faire_ is appended to and suivant_ is not reset.
void Ordonnanceur::Executer() {
  for (size_t i = 0; i < contexte_.travaux.size(); ++i) {
    if (contexte_.travaux[i].a_convertir) a_faire_.push_back(i);
  }
  if (!a_faire_.empty()) {
    size_t nombre = std::min(a_faire_.size(), static_cast<size_t>(std::max(1, contexte_.taches)));
    // Every pipeline's threads are made here, before the workers start: the
    // kernel layer measures its Sleep(0) policy as the first thread is made,
    // which wants the process as quiet as it can be.
    std::vector<std::unique_ptr<Poste>> postes;
    std::string echec;
    for (size_t i = 0; i < nombre; ++i) {
      auto poste =
          std::make_unique<Poste>(contexte_.racine.Numero(), contexte_.pages.Numero(), fils_);
      // echec is told only if no pipeline started at all; otherwise the run goes on with those
      // already in postes.
      echec = poste->pipeline.Demarrer();
      // Fewer pipelines at once, as long as there is one.
      if (!echec.empty()) break;
      postes.push_back(std::move(poste));
    }
    if (postes.empty()) {
      // Every file would meet it: told once.
      for (size_t i : a_faire_) contexte_.travaux[i].echoue = true;
      arret_.store(true);
      contexte_.Echouer(echec);
      return;
    }
    nombre = postes.size();
    std::vector<std::thread> fils;
    // Starts at 1 because the first Poste belongs to the calling thread. The threads hold plain
    // pointers into postes, which outlives their joins.
    for (size_t i = 1; i < nombre; ++i) {
      try {
        fils.emplace_back([this, poste = postes[i].get()] { Travailler(*poste); });
      } catch (const std::system_error&) {
        break;  // fewer pipelines at once
      }
    }
    const auto depart = std::chrono::steady_clock::now();
    // The calling thread works too; on a terminal another draws.
    std::mutex mutex;
    std::condition_variable fin;
    std::thread dessin;
    bool dessiner = contexte_.console.Terminal();
    std::atomic<bool> termine{false};
    if (dessiner) {
      try {
        dessin = std::thread([&] {
          // The lock is held except inside wait_for, so termine cannot change between the loop's
          // test and the wait.
          std::unique_lock<std::mutex> verrou(mutex);
          while (!termine.load()) {
            const std::chrono::duration<double> ecoule = std::chrono::steady_clock::now() - depart;
            contexte_.console.Progression(Progression(ecoule.count()));
            fin.wait_for(verrou, kIntervalle);
          }
        });
      } catch (const std::system_error&) {
        dessiner = false;
      }
    }
    Travailler(*postes[0]);
    for (std::thread& f : fils) f.join();
    if (dessiner) {
      {
        // Setting termine under the mutex means the notification cannot fall just before the wait,
        // which would cost a whole kIntervalle.
        std::lock_guard<std::mutex> verrou(mutex);
        termine.store(true);
        fin.notify_all();
      }
      // Joined before the line is erased, or a last redraw could put it back.
      dessin.join();
      contexte_.console.Effacer();
    }
    for (auto& poste : postes) Noter(poste->faites);
  }
  std::vector<PageFaite> faites;
  // Reached with nothing to convert and after a common failure too: pages already handed over are
  // still committed.
  lot_.Vider(&faites);
  Noter(faites);
}
