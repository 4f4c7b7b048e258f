#include "client/Programme.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

#include "client/Arbre.h"
#include "client/Echecs.h"
#include "client/Fichiers.h"
#include "client/FilEcriture.h"
#include "client/FilLecture.h"
#include "client/FilTraitement.h"
#include "client/PageProvisoire.h"
#include "client/ParametresFil.h"
#include "client/ParametresTraitement.h"
#include "client/TamponPartage.h"
#include "plateforme/langue.h"

namespace {

constexpr int kNombreFils = 3;

// What a pipeline thread is started with: its routine and record, and the
// flag that tells it, before it begins, that the start-up was abandoned and
// it must touch nothing. Owned by the entry point, alive until every thread
// that was resumed has ended.
struct Lancement {
  LPTHREAD_START_ROUTINE routine;
  LPVOID parametre;
  const std::atomic<bool>* abandon;
};

DWORD WINAPI Demarrer(LPVOID parametre) {
  auto* lancement = static_cast<Lancement*>(parametre);
  if (lancement->abandon->load(std::memory_order_acquire)) return 0;
  return lancement->routine(lancement->parametre);
}

// The system's own text, the same in every language.
void Usage(const char* programme, std::ostream& erreurs) {
  erreurs << "Usage: " << programme << " FichEntree.cpp FichSortie.html\n";
  erreurs.flush();
  erreurs << "Produit une version HTML (2e param) d'un fichier CPP (1er param)\n";
  erreurs.flush();
}

// An argument that begins with "--" is an option, never a path; a path
// that begins with a single '-' stays a path, as it always was.
bool EstOption(const char* argument) { return std::strncmp(argument, "--", 2) == 0; }

int Echec(std::ostream& erreurs, const std::string& raison) {
  erreurs << "quelvar: " << raison << '\n';
  erreurs.flush();
  return 1;
}

}  // namespace

std::string ExecuterPipeline(ServicesFils& fils, ParametresFil& lecture, ParametresFil& ecriture,
                             ParametresTraitement& traitement, std::ostream& erreurs) {
  std::atomic<bool> abandon{false};
  Lancement lancements[kNombreFils] = {{FilLecture, &lecture, &abandon},
                                       {FilEcriture, &ecriture, &abandon},
                                       {FilTraitement, &traitement, &abandon}};
  HANDLE poignees[kNombreFils] = {nullptr, nullptr, nullptr};
  std::string echec;
  int crees = 0;
  for (; crees < kNombreFils; ++crees) {
    poignees[crees] = fils.CreerSuspendu(Demarrer, &lancements[crees]);
    if (poignees[crees] == nullptr) {
      echec = plateforme::Former(_("cannot create a thread: %s"), {RaisonNoyau(GetLastError())});
      abandon.store(true, std::memory_order_release);
      break;
    }
  }
  HANDLE repris[kNombreFils];
  DWORD nombre = 0;
  for (int i = 0; i < crees; ++i) {
    if (fils.Reprendre(poignees[i])) {
      repris[nombre++] = poignees[i];
    } else if (echec.empty()) {
      echec = plateforme::Former(_("cannot start a thread: %s"), {RaisonNoyau(GetLastError())});
      // A thread resumed before this one may already be working and wait on
      // a flag that the stuck one owes (its end, or that it will drain no
      // more); those not yet started stop at once.
      abandon.store(true, std::memory_order_release);
      lecture.termine.store(true, std::memory_order_release);
      ecriture.termine.store(true, std::memory_order_release);
      lecture.abandonne.store(true, std::memory_order_release);
      ecriture.abandonne.store(true, std::memory_order_release);
    }
  }
  if (nombre > 0 && !fils.AttendreTous(repris, nombre)) {
    // The records must outlive every thread: wait for each one alone, and
    // if even that fails, end the process rather than free them under it.
    for (DWORD i = 0; i < nombre; ++i) {
      if (WaitForSingleObject(repris[i], INFINITE) == WAIT_FAILED) {
        Echec(erreurs, _("cannot wait for the conversion threads"));
        std::_Exit(1);
      }
    }
  }
  for (int i = 0; i < crees; ++i) fils.Fermer(poignees[i]);
  return echec;
}

bool LireOptionPage(const char* argument, LigneCommande* ligne) {
  if (std::strcmp(argument, "--utf8") == 0) {
    ligne->utf8 = true;
    return true;
  }
  return false;
}

void AppliquerOptions(const LigneCommande& ligne, ParametresFil* lecture,
                      ParametresTraitement* traitement) {
  lecture->reperer_utf8 = !ligne.utf8;
  traitement->utf8 = ligne.utf8;
}

bool LireLigneCommande(int argc, char** argv, LigneCommande* ligne) {
  for (int i = 1; i < argc; ++i) {
    if (argv[i] == nullptr) return false;
  }
  int premier = 1;
  ligne->utf8 = argc > 1 && std::strcmp(argv[1], "--utf8") == 0;
  if (ligne->utf8) premier = 2;
  if (argc - premier != 2 || EstOption(argv[premier]) || EstOption(argv[premier + 1])) {
    return false;
  }
  ligne->source = argv[premier];
  ligne->page = argv[premier + 1];
  return true;
}

int ExecuterQuelvar(int argc, char** argv, ServicesFils& fils, std::ostream& erreurs) {
  const char* programme = argc > 0 && argv[0] != nullptr ? argv[0] : "quelvar";
  if (DemandeArbre(argc, argv)) {
    LigneArbre arbre;
    if (!LireLigneArbre(argc, argv, &arbre)) {
      Usage(programme, erreurs);
      return -1;
    }
    return ExecuterArbre(arbre, fils, erreurs);
  }
  LigneCommande ligne;
  if (!LireLigneCommande(argc, argv, &ligne)) {
    Usage(programme, erreurs);
    return -1;
  }
  const std::string& entree = ligne.source;
  const std::string& sortie = ligne.page;

  // Before the pipeline, so that a failure here costs no work. The page is
  // compared with the source that the reader will read, not with a path.
  SourceOuverte ouverte;
  std::string echec = OuvrirSource(entree, &ouverte);
  if (!echec.empty()) return Echec(erreurs, echec);
  PageProvisoire page(sortie);
  echec = page.Resoudre();
  if (!echec.empty()) return Echec(erreurs, echec);
  if (page.Remplacerait(ouverte.identite)) return Echec(erreurs, PageEstLaSource(entree, sortie));

  TamponPartage source;
  TamponPartage html;
  if (!source.Valide() || !html.Valide()) {
    return Echec(erreurs,
                 plateforme::Former(_("cannot create a mutex: %s"), {RaisonNoyau(GetLastError())}));
  }
  ParametresFil lecture(entree, &source);
  lecture.ouvert = std::move(ouverte.descripteur);
  ParametresFil ecriture(sortie, &html);
  if (!page.Directe()) {
    echec = page.Creer(&ecriture.ouvert);
    if (!echec.empty()) return Echec(erreurs, echec);
  }
  ParametresTraitement traitement(&lecture, &ecriture);
  AppliquerOptions(ligne, &lecture, &traitement);

  echec = ExecuterPipeline(fils, lecture, ecriture, traitement, erreurs);
  // The first failure in the order of the pipeline; the others follow from
  // it or would show once it is mended. The temporary page goes with it.
  for (const std::string* raison : {&echec, &lecture.echec, &traitement.echec, &ecriture.echec}) {
    if (!raison->empty()) return Echec(erreurs, *raison);
  }
  if (lecture.utf8_vu) {
    erreurs << "quelvar: "
            << plateforme::Former(
                   // TRANSLATORS: the source's path.
                   _("%s looks like UTF-8; quelvar --utf8 shows its characters"), {Cite(entree)})
            << '\n';
    erreurs.flush();
  }
  if (page.Directe()) return 0;
  // Again, since the page's name may have been given to the source
  // meanwhile; a link put there is replaced, never written through.
  if (page.Remplacerait(ouverte.identite)) return Echec(erreurs, PageEstLaSource(entree, sortie));
  echec = page.Valider();
  if (!echec.empty()) return Echec(erreurs, echec);
  return 0;
}
