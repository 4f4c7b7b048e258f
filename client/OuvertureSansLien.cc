/*
 * Walks a path with openat, each component relative to the descriptor of the one before, so a
 * directory renamed or replaced during the walk cannot divert it. RepertoireDe and NomDe split a
 * path for the two opening functions, and RepertoireCourant remembers the last walk, failed or
 * not. Reasons travel in errno, which callers have to read before any other call.
 */
#include "client/OuvertureSansLien.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

int OuvrirComposant(int parent, const std::string& nom) {
  int fd;
  do {
    fd = ::openat(parent, nom.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

// "a/b.h" gives "a" and "b.h" gives "". The view points into chemin's own characters and must not
// outlive them.
std::string_view RepertoireDe(std::string_view chemin) {
  const size_t barre = chemin.rfind('/');
  return barre == std::string_view::npos ? std::string_view() : chemin.substr(0, barre);
}

std::string_view NomDe(std::string_view chemin) {
  const size_t barre = chemin.rfind('/');
  return barre == std::string_view::npos ? chemin : chemin.substr(barre + 1);
}

Descripteur OuvrirRepertoireSansLien(int racine, std::string_view chemin, bool creer) {
  // Works on a duplicate, since courant is replaced at each step and the caller's racine has to
  // stay open.
  Descripteur courant(::fcntl(racine, F_DUPFD_CLOEXEC, 0));
  if (!courant.Valide()) return courant;
  size_t debut = 0;
  while (debut < chemin.size()) {
    size_t fin = chemin.find('/', debut);
    if (fin == std::string_view::npos) fin = chemin.size();
    const std::string nom(chemin.substr(debut, fin - debut));
    debut = fin + 1;
    // Doubled, leading or trailing slashes count for nothing: "a//b" is "a/b".
    if (nom.empty()) continue;
    int fd = OuvrirComposant(courant.Numero(), nom);
    if (fd < 0 && errno == ENOENT && creer) {
      // Made by another thread meanwhile is as good as made here.
      if (::mkdirat(courant.Numero(), nom.c_str(), 0777) != 0 && errno != EEXIST) {
        return Descripteur();
      }
      // Opened by the same rules as before, so a link that took the name meanwhile is still
      // refused.
      fd = OuvrirComposant(courant.Numero(), nom);
    }
    if (fd < 0) {
      // Giving up courant closes a descriptor, which may change errno, so the reason is put aside
      // first.
      const int erreur = errno;
      courant = Descripteur();
      errno = erreur;
      return courant;
    }
    courant = Descripteur(fd);
  }
  return courant;
}

Descripteur OuvrirFichierSansLien(int repertoire, const std::string& nom) {
  int fd;
  do {
    fd = ::openat(repertoire, nom.c_str(),
                  O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  Descripteur fichier(fd);
  if (!fichier.Valide()) return fichier;
  struct stat etat;
  if (::fstat(fd, &etat) != 0) return Descripteur();
  // The type is asked of the open descriptor, not of the name, so it is that of the very file
  // returned.
  if (!S_ISREG(etat.st_mode)) {
    fichier = Descripteur();
    errno = S_ISDIR(etat.st_mode) ? EISDIR : EINVAL;
    return fichier;
  }
  // Reads of a regular file do not wait anyway; the flag only kept the
  // open from waiting on a pipe.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fichier;
}

// A failure is remembered like a success, and errno is set either way, to 0 when the directory is
// open.
std::shared_ptr<Descripteur> RepertoireCourant::Ouvrir(std::string_view chemin) {
  if (connu_ && chemin == chemin_) {
    errno = erreur_;
    return repertoire_;
  }
  Descripteur fd = OuvrirRepertoireSansLien(racine_, chemin, creer_);
  erreur_ = fd.Valide() ? 0 : errno;
  // A new Descripteur rather than a change to the old one: whoever still shares the previous
  // directory keeps it open.
  repertoire_ = fd.Valide() ? std::make_shared<Descripteur>(std::move(fd)) : nullptr;
  chemin_.assign(chemin);
  connu_ = true;
  errno = erreur_;
  return repertoire_;
}
