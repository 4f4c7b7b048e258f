#include "client/Fichiers.h"

#include <sys/stat.h>

#include "client/Echecs.h"
#include "plateforme/flux_texte.h"

std::string VerifierEntree(const std::string& entree) {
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
