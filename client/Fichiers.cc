#include "client/Fichiers.h"

#include <errno.h>
#include <fcntl.h>

#include "client/Echecs.h"

namespace {

int OuvrirSansInterruption(const std::string& chemin, int options) {
  int fd;
  do {
    fd = ::open(chemin.c_str(), options | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

std::string OuvrirSource(const std::string& entree, SourceOuverte* source) {
  struct stat etat;
  if (::stat(entree.c_str(), &etat) == 0 && S_ISFIFO(etat.st_mode)) {
    source->identite = IdentiteFichier::De(etat);
    return std::string();
  }
  Descripteur fd(OuvrirSansInterruption(entree, O_RDONLY));
  int erreur = 0;
  if (!fd.Valide() || ::fstat(fd.Get(), &etat) != 0) {
    erreur = errno;
  } else if (S_ISDIR(etat.st_mode)) {
    erreur = EISDIR;
  }
  if (erreur != 0) return "cannot read " + Cite(entree) + ": " + Raison(erreur);
  source->identite = IdentiteFichier::De(etat);
  source->descripteur = std::move(fd);
  return std::string();
}

std::string OuvrirPageDirecte(const std::string& chemin, Descripteur* descripteur) {
  Descripteur fd(OuvrirSansInterruption(chemin, O_WRONLY | O_NOCTTY));
  struct stat etat;
  if (!fd.Valide() || ::fstat(fd.Get(), &etat) != 0) {
    const int erreur = errno;
    return "cannot create " + Cite(chemin) + ": " + Raison(erreur);
  }
  if (S_ISREG(etat.st_mode)) {
    return "cannot write " + Cite(chemin) +
           ": it became a regular file while the conversion started; it was left as it is";
  }
  *descripteur = std::move(fd);
  return std::string();
}

std::string PageEstLaSource(const std::string& entree, const std::string& sortie) {
  return Cite(sortie) + " is the source file " + Cite(entree) + "; it would be overwritten";
}
