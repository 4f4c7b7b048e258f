#include "client/Programme.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

#include "client/Arbre.h"
#include "client/CompteLignes.h"
#include "client/Echecs.h"
#include "client/Fichiers.h"
#include "client/FilEcriture.h"
#include "client/FilLecture.h"
#include "client/FilTraitement.h"
#include "client/Interruption.h"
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

// Starts the three threads and waits for those that ran. Returns an empty
// string, or why the threads could not all be started; in that case those
// that were resumed are told to stop at once or find the flags they wait on
// set, and have ended too.
[[nodiscard]] std::string ExecuterPipeline(ServicesFils& fils, ParametresFil& lecture,
                                           ParametresFil& ecriture,
                                           ParametresTraitement& traitement,
                                           std::ostream& erreurs) {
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
      lecture.Abandonner();
      ecriture.Abandonner();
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

// What the user should know of a page that was written: the lines on
// erreurs, each after "quelvar: ", for a source that looks like UTF-8 in
// the default mode and for a text that a byte 0x1A ended before the file.
void Indiquer(std::ostream& erreurs, const std::string& entree, const ParametresFil& lecture) {
  if (lecture.utf8_vu) {
    erreurs << "quelvar: "
            << plateforme::Former(
                   // TRANSLATORS: the source's path.
                   _("%s looks like UTF-8; quelvar --utf8 shows its characters"), {Cite(entree)})
            << '\n';
    erreurs.flush();
  }
  if (lecture.fin_texte >= 0) {
    erreurs << "quelvar: "
            << plateforme::Former(
                   // TRANSLATORS: the source's path, then the offset of the byte 0x1A, counted
                   // from 0 at the start of the file.
                   _("%1$s: the text ends at byte offset %2$s, at a byte 0x1A (the end mark of "
                     "text files); the rest of the file is not shown"),
                   {Cite(entree), std::to_string(lecture.fin_texte)})
            << '\n';
    erreurs.flush();
  }
}

}  // namespace

OptionPage LireOptionPage(const char* argument, LigneCommande* ligne) {
  const struct {
    const char* nom;
    bool* drapeau;
  } options[] = {{"--utf8", &ligne->utf8},
                 {"--lignes", &ligne->rendu.lignes},
                 {"--syntaxe", &ligne->rendu.syntaxe},
                 {"--html5", &ligne->rendu.html5}};
  for (const auto& option : options) {
    if (std::strcmp(argument, option.nom) != 0) continue;
    if (*option.drapeau) return OptionPage::Repetee;
    *option.drapeau = true;
    return OptionPage::Lue;
  }
  return OptionPage::Aucune;
}

void AppliquerOptions(const LigneCommande& ligne, ParametresFil* lecture, ParametresFil* ecriture,
                      ParametresTraitement* traitement) {
  lecture->reperer_utf8 = !ligne.utf8;
  ecriture->html5 = ligne.rendu.html5;
  traitement->utf8 = ligne.utf8;
  traitement->rendu = ligne.rendu;
  if (ligne.rendu.lignes) traitement->rendu.largeur = LargeurDesNumeros(lecture->ouvert.Numero());
}

bool LireLigneCommande(int argc, char** argv, LigneCommande* ligne) {
  for (int i = 1; i < argc; ++i) {
    if (argv[i] == nullptr) return false;
  }
  int premier = 1;
  for (; premier < argc && EstOption(argv[premier]); ++premier) {
    if (LireOptionPage(argv[premier], ligne) != OptionPage::Lue) return false;
  }
  if (argc - premier != 2 || EstOption(argv[premier + 1])) return false;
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

  // Before the records that point to it, so that it outlives them.
  Interruption interruption;
  TamponPartage source;
  TamponPartage html;
  if (!source.Valide() || !html.Valide()) {
    return Echec(erreurs,
                 plateforme::Former(_("cannot create a mutex: %s"), {RaisonNoyau(GetLastError())}));
  }
  ParametresFil lecture(entree, &source);
  lecture.interruption = &interruption;
  lecture.ouvert = std::move(ouverte.descripteur);
  ParametresFil ecriture(sortie, &html);
  echec = page.Creer(&ecriture.ouvert);
  if (!echec.empty()) return Echec(erreurs, echec);
  ParametresTraitement traitement(&lecture, &ecriture);
  AppliquerOptions(ligne, &lecture, &ecriture, &traitement);

  echec = ExecuterPipeline(fils, lecture, ecriture, traitement, erreurs);
  // The first failure in the order of the pipeline; the others follow from
  // it or would show once it is mended. The temporary page goes with it.
  for (const std::string* raison : {&echec, &lecture.echec, &traitement.echec, &ecriture.echec}) {
    if (raison->empty()) continue;
    // A reader of the page that left (| head) wanted no more: a filter
    // says nothing then.
    if (raison == &ecriture.echec && ecriture.page_fermee) return kPageSansLecteur;
    return Echec(erreurs, *raison);
  }
  if (!page.Directe()) {
    // Again, since the page's name may have been given to the source
    // meanwhile; a link put there is replaced, never written through.
    if (page.Remplacerait(ouverte.identite)) return Echec(erreurs, PageEstLaSource(entree, sortie));
    echec = page.Valider();
    if (!echec.empty()) return Echec(erreurs, echec);
  }
  // Once the page is in place, so that a failure stays one line.
  Indiquer(erreurs, entree, lecture);
  return 0;
}
