// What the steps of one tree run share: the command line, the two trees
// (their descriptors and their names as the user spelled them), the walk's
// result, the console, and one record per file that gets a page.
//
// Owned by the tree's entry point (client/Arbre.cc) for the whole run. The
// steps that run on several threads (AnalyseArbre, Ordonnanceur) give each
// record to one thread at a time; everything else is read-only while they
// run.
#ifndef CLIENT_CONTEXTE_ARBRE_H_
#define CLIENT_CONTEXTE_ARBRE_H_

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "client/AnalyseSource.h"
#include "client/ArbreSource.h"
#include "client/Console.h"
#include "client/Descripteur.h"
#include "client/LigneArbre.h"
#include "client/LotPages.h"
#include "client/Manifeste.h"

// One file that gets a page.
struct TravailArbre {
  uint32_t fichier = 0;  // in arbre.Fichiers()
  EtatSource etat;       // as the walk found it, or as it was read
  AnalyseSource analyse;
  bool lu = false;         // analyse is known (read now or from the manifest)
  bool repris = false;     // analyse was moved out of the old manifest's record
  bool illisible = false;  // it could not be read: no page, no links to it
  // Per include name, the path of the file whose page it links to, or "".
  std::vector<std::string> cibles;
  // The plan: whether a page is there (a regular file), and whether this
  // run writes it.
  bool page_existe = false;
  bool a_convertir = false;
  // What became of it.
  bool converti = false;
  bool echoue = false;
  bool utf8_vu = false;  // the reader saw UTF-8 (default mode)
  // Where a byte 0x1A ended the text while the file went on, -1 when it
  // did not (ParametresFil::fin_texte).
  int64_t fin_texte = -1;
  EtatPage page;  // of the page written
};

struct ContexteArbre {
  ContexteArbre(const LigneArbre& ligne, std::ostream& erreurs, bool terminal)
      : ligne(ligne), erreurs(erreurs), console(erreurs, terminal) {}

  const LigneArbre& ligne;
  std::ostream& erreurs;
  Console console;
  Descripteur racine;  // SOURCE_DIR
  Descripteur pages;   // PAGE_DIR
  // The page directory as page titles spell it: PAGE_DIR without its last
  // slashes.
  std::string titre_pages;
  ArbreSource arbre;
  Manifeste ancien;
  // Whether the old manifest's records were made with the options and the
  // version of this run (else every page is made again).
  bool ancien_valable = false;
  std::vector<TravailArbre> travaux;  // by folder, then by name
  // travail[i]: the index in travaux of file i of the tree, or -1.
  std::vector<int32_t> travail;
  int taches = 1;
  std::atomic<bool> echec{false};  // something failed: exit 1

  // The source's path and its page's, as the messages and titles name them.
  std::string CheminSource(const std::string& relatif) const;
  std::string CheminPage(const std::string& relatif) const;
  // The file nom of PAGE_DIR, as the messages name it.
  std::string CheminDansPages(const std::string& nom) const;
  const std::string& Relatif(const TravailArbre& t) const {
    return arbre.Fichiers()[t.fichier].chemin;
  }
  // Says raison (once per failure) and marks the run failed.
  void Echouer(const std::string& raison);
};

#endif  // CLIENT_CONTEXTE_ARBRE_H_
