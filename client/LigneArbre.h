// The tree mode's command line: "quelvar [page options] [-j N] [-I DIR]...
// --arbre SOURCE_DIR PAGE_DIR".
#ifndef CLIENT_LIGNE_ARBRE_H_
#define CLIENT_LIGNE_ARBRE_H_

#include <string>
#include <vector>

#include "client/Programme.h"

struct LigneArbre {
  LigneCommande page;  // the page options; its paths are not used
  // The page options as given, sorted: what the manifest compares from one
  // run to the next.
  std::vector<std::string> options_page;
  int taches = 0;                       // -j; 0 for the processors the process may use
  std::vector<std::string> inclusions;  // -I, in order
  std::string source;
  std::string pages;
};

// The most pipelines -j may ask for.
constexpr int kTachesMax = 1024;

// Whether argv asks for the tree mode: one of its arguments is "--arbre".
bool DemandeArbre(int argc, char** argv);

// Fills *ligne and returns true when argv is page options (LireOptionPage,
// each at most once), "-j N" (or "-jN", N from 1 to kTachesMax) and "-I DIR"
// (or "-IDIR"), in any order, then "--arbre" and exactly two paths; false
// otherwise.
// REQUIRES: argv holds argc pointers.
bool LireLigneArbre(int argc, char** argv, LigneArbre* ligne);

#endif  // CLIENT_LIGNE_ARBRE_H_
