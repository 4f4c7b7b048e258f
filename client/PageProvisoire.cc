#include "client/PageProvisoire.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>

#include "client/Echecs.h"
#include "client/Signaux.h"
#include "plateforme/langue.h"

namespace {

// As the system's own path lookup: a longer chain is a loop.
constexpr int kLiensMax = 40;
// Names taken by others (or guessed) before one is free.
constexpr int kEssaisMax = 100;

// The target of the symbolic link at chemin. False, with errno set, when it
// cannot be read.
bool LireLien(const std::string& chemin, std::string* cible) {
  std::string texte(256, '\0');
  for (;;) {
    const ssize_t lu = ::readlink(chemin.c_str(), texte.data(), texte.size());
    if (lu < 0) return false;
    if (static_cast<size_t>(lu) < texte.size()) {
      texte.resize(static_cast<size_t>(lu));
      *cible = texte;
      return true;
    }
    // Possibly cut: try again with room to spare.
    if (texte.size() >= (size_t{1} << 16)) {
      errno = ENAMETOOLONG;
      return false;
    }
    texte.resize(texte.size() * 2);
  }
}

// chemin's directory and last component, as the system reads them.
void Separer(const std::string& chemin, std::string* repertoire, std::string* nom) {
  const size_t barre = chemin.rfind('/');
  // Assigned by count and position: g++ 12 mistakes the assignment of a
  // literal here for an overlapping copy (-Wrestrict).
  if (barre == std::string::npos) {
    repertoire->assign(1, '.');
    *nom = chemin;
  } else {
    repertoire->assign(chemin, 0, barre == 0 ? 1 : barre);
    nom->assign(chemin, barre + 1);
  }
}

// A name that no other run picks: the process and 64 random bits. The
// leading dot keeps it out of ordinary listings; the exclusive creation,
// not the name, is what makes it safe.
std::string NomProvisoire() {
  uint64_t hasard = 0;
  if (::getrandom(&hasard, sizeof hasard, GRND_NONBLOCK) != sizeof hasard) {
    static uint64_t compteur = 0;
    hasard = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
             (++compteur << 56);
  }
  char nom[64];
  std::snprintf(nom, sizeof nom, ".quelvar-%ld-%016llx.tmp", static_cast<long>(::getpid()),
                static_cast<unsigned long long>(hasard));
  return nom;
}

}  // namespace

PageProvisoire::~PageProvisoire() {
  if (nom_provisoire_.empty()) return;
  ::unlinkat(repertoire_.Get(), nom_provisoire_.c_str(), 0);
  // Only now: a signal that came before the removal still removes it.
  OublierProvisoire();
}

std::string PageProvisoire::Echec(const char* modele, int erreur) const {
  return plateforme::Former(modele, {Cite(chemin_), Raison(erreur)});
}

std::string PageProvisoire::Change() const {
  return plateforme::Former(_("cannot replace %s: it changed while it was being looked up"),
                            {Cite(chemin_)});
}

std::string PageProvisoire::Resoudre() {
  struct stat etat;
  // What the path leads to now; the file found at the end of the links
  // must be that one.
  IdentiteFichier attendue;
  if (::stat(chemin_.c_str(), &etat) == 0) {
    if (!S_ISREG(etat.st_mode)) {
      directe_ = true;
      return std::string();
    }
    attendue = IdentiteFichier::De(etat);
  } else if (errno != ENOENT) {
    return Echec(_("cannot create %s: %s"), errno);
  }
  std::string cible = chemin_;
  for (int liens = 0;; ++liens) {
    struct stat lien;
    if (::lstat(cible.c_str(), &lien) != 0) {
      if (errno == ENOENT) break;  // a new page, or the end of a dangling link
      return Echec(_("cannot create %s: %s"), errno);
    }
    if (!S_ISLNK(lien.st_mode)) break;
    if (liens == kLiensMax) return Echec(_("cannot create %s: %s"), ELOOP);
    std::string suite;
    if (!LireLien(cible, &suite)) return Echec(_("cannot create %s: %s"), errno);
    if (suite.empty()) return Echec(_("cannot create %s: %s"), ENOENT);
    if (suite[0] == '/') {
      cible = suite;
    } else {
      std::string repertoire, nom;
      Separer(cible, &repertoire, &nom);
      cible = repertoire + "/" + suite;
    }
  }
  std::string repertoire;
  Separer(cible, &repertoire, &nom_);
  if (nom_.empty()) return Echec(_("cannot create %s: %s"), EISDIR);
  int fd = ::open(repertoire.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A directory that may be searched and written but not listed still
  // takes the temporary file; only its fsync is lost.
  if (fd < 0 && errno == EACCES) fd = ::open(repertoire.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Echec(_("cannot create %s: %s"), errno);
  repertoire_ = Descripteur(fd);

  if (::fstatat(fd, nom_.c_str(), &etat, AT_SYMLINK_NOFOLLOW) == 0) {
    if (!S_ISREG(etat.st_mode) || (attendue.connue && !attendue.Est(etat))) {
      return Change();
    }
    // A page the user may not write stays protected, as it was when it
    // was written in place, though a rename would not need the right.
    if (::faccessat(fd, nom_.c_str(), W_OK, AT_EACCESS) != 0)
      return Echec(_("cannot create %s: %s"), errno);
    existe_ = true;
    mode_ = etat.st_mode & 07777;
    groupe_ = etat.st_gid;
  } else if (errno != ENOENT) {
    return Echec(_("cannot create %s: %s"), errno);
  } else if (attendue.connue) {
    return Change();
  }
  return std::string();
}

bool PageProvisoire::Remplacerait(const IdentiteFichier& identite) const {
  struct stat etat;
  if (directe_) return ::stat(chemin_.c_str(), &etat) == 0 && identite.Est(etat);
  // Not through a link: the rename would replace the link, not its target.
  return ::fstatat(repertoire_.Get(), nom_.c_str(), &etat, AT_SYMLINK_NOFOLLOW) == 0 &&
         identite.Est(etat);
}

std::string PageProvisoire::Creer(Descripteur* ecriture) {
  int erreur = EEXIST;
  {
    SignauxRetenus retenus;
    for (int essai = 0; essai < kEssaisMax && (erreur == EEXIST || erreur == EINTR); ++essai) {
      std::string nom = NomProvisoire();
      // Kept from others until its mode is set, when it replaces a page.
      const int fd =
          ::openat(repertoire_.Get(), nom.c_str(),
                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, existe_ ? 0600 : 0666);
      if (fd < 0) {
        erreur = errno;
        continue;
      }
      provisoire_ = Descripteur(fd);
      nom_provisoire_ = std::move(nom);
      RetenirProvisoire(repertoire_.Get(), nom_provisoire_);
      erreur = 0;
    }
  }
  // The page's directory must take a new file, even to replace a page.
  if (erreur != 0)
    return Echec(existe_ ? _("cannot replace %s: %s") : _("cannot create %s: %s"), erreur);
  if (existe_) {
    // The group first: changing it may clear the set-group-ID bit. Either
    // may be refused (a group the user is not in); the page then has the
    // user's group, or a narrower mode, never a wider one.
    struct stat etat;
    if (::fstat(provisoire_.Get(), &etat) == 0 && etat.st_gid != groupe_ &&
        ::fchown(provisoire_.Get(), static_cast<uid_t>(-1), groupe_) != 0) {
      // Kept the user's group.
    }
    if (::fchmod(provisoire_.Get(), mode_) != 0) {
      // Kept 0600.
    }
  }
  const int copie = ::fcntl(provisoire_.Get(), F_DUPFD_CLOEXEC, 0);
  if (copie < 0) return Echec(_("cannot create %s: %s"), errno);
  *ecriture = Descripteur(copie);
  return std::string();
}

std::string PageProvisoire::Valider() {
  int resultat;
  do {
    resultat = ::fsync(provisoire_.Get());
  } while (resultat != 0 && errno == EINTR);
  // EINVAL: a file system that has nothing to flush.
  if (resultat != 0 && errno != EINVAL) return Echec(_("cannot write %s: %s"), errno);
  if (const int erreur = provisoire_.Fermer(); erreur != 0)
    return Echec(_("cannot write %s: %s"), erreur);
  if (::renameat(repertoire_.Get(), nom_provisoire_.c_str(), repertoire_.Get(), nom_.c_str()) !=
      0) {
    return Echec(_("cannot replace %s: %s"), errno);
  }
  OublierProvisoire();
  nom_provisoire_.clear();
  // The new name on disk as well. The page is in place already: a failure
  // here leaves nothing to undo or to tell.
  ::fsync(repertoire_.Get());
  return std::string();
}
