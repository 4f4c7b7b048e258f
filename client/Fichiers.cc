/*
 * Opens the source and the non-regular page, and reports failures as translated text, an empty
 * string meaning success. Each descriptor stays in a local owner until every check has passed, so
 * an early return closes it and leaves the caller's object unchanged.
 */
#include "client/Fichiers.h"

#include <errno.h>
#include <fcntl.h>

#include "client/Echecs.h"
#include "plateforme/langue.h"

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
  // A failed stat is not reported here: the open below meets the error and gives its errno.
  if (::stat(entree.c_str(), &etat) == 0 && S_ISFIFO(etat.st_mode)) {
    source->identite = IdentiteFichier::De(etat);
    return std::string();
  }
  Descripteur fd(OuvrirSansInterruption(entree, O_RDONLY));
  int erreur = 0;
  if (!fd.Valide() || ::fstat(fd.Numero(), &etat) != 0) {
    erreur = errno;
  } else if (S_ISDIR(etat.st_mode)) {
    // Opening a directory with O_RDONLY succeeds, so it has to be refused here.
    erreur = EISDIR;
  }
  if (erreur != 0)
    return plateforme::Former(_("cannot read %s: %s"), {Cite(entree), Raison(erreur)});
  source->identite = IdentiteFichier::De(etat);
  source->descripteur = std::move(fd);
  return std::string();
}

std::string OuvrirPageDirecte(const std::string& chemin, Descripteur* descripteur) {
  // O_NOCTTY keeps a terminal given as the page from becoming the controlling terminal.
  Descripteur fd(OuvrirSansInterruption(chemin, O_WRONLY | O_NOCTTY));
  struct stat etat;
  if (!fd.Valide() || ::fstat(fd.Numero(), &etat) != 0) {
    // Saved at once, before building the message can change errno.
    const int erreur = errno;
    return plateforme::Former(_("cannot create %s: %s"), {Cite(chemin), Raison(erreur)});
  }
  if (S_ISREG(etat.st_mode)) {
    return plateforme::Former(_("cannot write %s: it became a regular file while the conversion "
                                "started; it was left as it is"),
                              {Cite(chemin)});
  }
  *descripteur = std::move(fd);
  return std::string();
}

std::string PageEstLaSource(const std::string& entree, const std::string& sortie) {
  return plateforme::Former(_("%s is the source file %s; it would be overwritten"),
                            {Cite(sortie), Cite(entree)});
}
