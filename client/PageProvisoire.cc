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

// Names taken by others (or guessed) before one is free.
constexpr int kEssaisMax = 100;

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
  ::unlinkat(place_.repertoire.Get(), nom_provisoire_.c_str(), 0);
  // Only now: a signal that came before the removal still removes it.
  OublierProvisoire();
}

std::string PageProvisoire::Echec(const char* modele, int erreur) const {
  return plateforme::Former(modele, {Cite(chemin_), Raison(erreur)});
}

std::string PageProvisoire::OuvrirDirecte(Descripteur* ecriture) {
  // The very file that was looked up, not its path again; without waiting
  // for a pipe's reader, which the writer alone may wait for.
  Descripteur fd(::open(CheminDuDescripteur(place_.fichier.Get()).c_str(),
                        O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.Valide()) {
    // A named pipe with no reader yet, or what cannot be opened at all: the
    // writer opens the path and tells.
    if (errno == ENXIO) return std::string();
    return Echec(_("cannot create %s: %s"), errno);
  }
  const int options = ::fcntl(fd.Get(), F_GETFL);
  if (options < 0 || ::fcntl(fd.Get(), F_SETFL, options & ~O_NONBLOCK) != 0)
    return Echec(_("cannot create %s: %s"), errno);
  *ecriture = std::move(fd);
  return std::string();
}

std::string PageProvisoire::Resoudre() {
  if (std::string echec = TrouverPage(chemin_, &place_); !echec.empty()) return echec;
  directe_ = place_.nature == PlacePage::Nature::kAutre;
  if (place_.nature != PlacePage::Nature::kFichier) return std::string();
  // A page the user may not write stays protected, as it was when it was
  // written in place, though a rename would not need the right.
  if (::faccessat(AT_FDCWD, CheminDuDescripteur(place_.fichier.Get()).c_str(), W_OK, AT_EACCESS) !=
      0) {
    return Echec(_("cannot create %s: %s"), errno);
  }
  existe_ = true;
  attributs_ = AttributsPage::De(place_.fichier.Get(), place_.etat);
  return std::string();
}

bool PageProvisoire::Remplacerait(const IdentiteFichier& identite) const {
  if (directe_) return identite.Est(place_.etat);
  // Not through a link: the rename would replace the link, not its target.
  struct stat etat;
  return ::fstatat(place_.repertoire.Get(), place_.nom.c_str(), &etat, AT_SYMLINK_NOFOLLOW) == 0 &&
         identite.Est(etat);
}

std::string PageProvisoire::Creer(Descripteur* ecriture) {
  if (directe_) return OuvrirDirecte(ecriture);
  int erreur = EEXIST;
  {
    SignauxRetenus retenus;
    for (int essai = 0; essai < kEssaisMax && (erreur == EEXIST || erreur == EINTR); ++essai) {
      std::string nom = NomProvisoire();
      // Kept from others until its mode is set, when it replaces a page.
      const int fd =
          ::openat(place_.repertoire.Get(), nom.c_str(),
                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, existe_ ? 0600 : 0666);
      if (fd < 0) {
        erreur = errno;
        continue;
      }
      provisoire_ = Descripteur(fd);
      nom_provisoire_ = std::move(nom);
      RetenirProvisoire(place_.repertoire.Get(), nom_provisoire_);
      erreur = 0;
    }
  }
  // The page's directory must take a new file, even to replace a page.
  if (erreur != 0)
    return Echec(existe_ ? _("cannot replace %s: %s") : _("cannot create %s: %s"), erreur);
  // Where the page cannot keep all it had (another user's page, a group
  // the user is not in), it keeps what the system lets the user give it.
  if (existe_) attributs_.Donner(provisoire_.Get());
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
  if (::renameat(place_.repertoire.Get(), nom_provisoire_.c_str(), place_.repertoire.Get(),
                 place_.nom.c_str()) != 0) {
    return Echec(_("cannot replace %s: %s"), errno);
  }
  OublierProvisoire();
  nom_provisoire_.clear();
  // The new name on disk as well. The page is in place already: a failure
  // here leaves nothing to undo or to tell.
  ::fsync(place_.repertoire.Get());
  return std::string();
}
