#include "client/Fichiers.h"

#include <sys/stat.h>

#include "client/Echecs.h"
#include "plateforme/flux_texte.h"

std::string VerifierEntree(const std::string& entree) {
  // A named pipe is left to the reader's one open: an open here would meet
  // the pipe's writer, and a writer done before the reader opened would
  // have its text thrown away when this end closed, leaving the reader
  // waiting for another.
  struct stat etat;
  if (stat(entree.c_str(), &etat) == 0 && S_ISFIFO(etat.st_mode)) return std::string();
  plateforme::FluxTexteEntree flux;
  if (flux.Ouvrir(entree)) return std::string();
  return "cannot read " + Cite(entree) + ": " + Raison(flux.Erreur());
}

bool MemeFichier(const std::string& entree, const std::string& sortie) {
  struct stat a, b;
  // stat follows links: both ends of any link chain meet on one inode.
  if (stat(entree.c_str(), &a) != 0 || stat(sortie.c_str(), &b) != 0) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}
