#include "client/PageProvisoire.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "client/CopieEnPlace.h"
#include "client/Echecs.h"
#include "client/RestesProvisoires.h"
#include "client/Signaux.h"
#include "plateforme/langue.h"

namespace {

// Names taken by others (or guessed), or files taken by another run's
// clean-up, before one is ours.
constexpr int kEssaisMax = 100;

// What openat answers for O_TMPFILE where the file system, or the kernel,
// has no unnamed files.
bool SansFichierAnonyme(int erreur) {
  return erreur == EOPNOTSUPP || erreur == EISDIR || erreur == EINVAL;
}

// Where a page written in place is converted first.
std::string RepertoireTemporaire() {
  const char* tmpdir = std::getenv("TMPDIR");
  return tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
}

}  // namespace

PageProvisoire::~PageProvisoire() { Abandonner(); }

void PageProvisoire::Abandonner() {
  provisoire_.Fermer();
  if (nom_provisoire_.empty()) return;
  ::unlinkat(place_.repertoire.Get(), nom_provisoire_.c_str(), 0);
  nom_provisoire_.clear();
  // Only now: a signal that came before the removal still removes it.
  OublierProvisoire();
}

std::string PageProvisoire::Echec(const char* modele, int erreur) const {
  return plateforme::Former(modele, {Cite(chemin_), Raison(erreur)});
}

std::string PageProvisoire::Resoudre() {
  if (std::string echec = TrouverPage(chemin_, &place_); !echec.empty()) return echec;
  if (place_.nature == PlacePage::Nature::kAutre) {
    maniere_ = Maniere::kDirecte;
    return std::string();
  }
  if (place_.nature == PlacePage::Nature::kNouvelle) return std::string();
  // A page the user may not write stays protected, as it was when it was
  // written in place, though a rename would not need the right.
  if (AccesPage(place_, W_OK) != 0) return Echec(_("cannot create %s: %s"), errno);
  existe_ = true;
  attributs_ = AttributsPage::De(place_.fichier.Get(), place_.etat);
  // Known only by what the system's link leads to: no directory to put a
  // new file in.
  if (!place_.repertoire.Valide()) maniere_ = Maniere::kEnPlace;
  return std::string();
}

bool PageProvisoire::Remplacerait(const IdentiteFichier& identite) const {
  if (maniere_ != Maniere::kRemplacee) return identite.Est(place_.etat);
  // Not through a link: the rename would replace the link, not its target.
  struct stat etat;
  return ::fstatat(place_.repertoire.Get(), place_.nom.c_str(), &etat, AT_SYMLINK_NOFOLLOW) == 0 &&
         identite.Est(etat);
}

std::string PageProvisoire::Creer(Descripteur* ecriture) {
  switch (maniere_) {
    case Maniere::kDirecte:
      return OuvrirDirecte(ecriture);
    case Maniere::kEnPlace:
      return CreerEnPlace(ecriture);
    case Maniere::kRemplacee:
      break;
  }
  return CreerRemplacante(ecriture);
}

std::string PageProvisoire::OuvrirDirecte(Descripteur* ecriture) {
  // The very file that was looked up, not its path again; without waiting
  // for a pipe's reader, which the writer alone may wait for.
  Descripteur fd(RouvrirPage(place_, O_WRONLY | O_NOCTTY | O_NONBLOCK));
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

int PageProvisoire::CreerAnonyme(int repertoire, int options, mode_t mode) {
  Descripteur fd(::openat(repertoire, ".", O_TMPFILE | options | O_CLOEXEC, mode));
  if (!fd.Valide()) return errno;
  // Linked through /proc/self/fd once complete: without /proc, it could
  // not be.
  struct stat etat;
  if (::stat(CheminDuDescripteur(fd.Get()).c_str(), &etat) != 0) return EOPNOTSUPP;
  // Held before it has a name, so that no other run ever takes it for one
  // left behind.
  Tenir(fd.Get());
  provisoire_ = std::move(fd);
  return 0;
}

int PageProvisoire::CreerNomme(int repertoire, int options, mode_t mode, std::string* nom) {
  SignauxRetenus retenus;
  int erreur = EEXIST;
  for (int essai = 0;
       essai < kEssaisMax && (erreur == EEXIST || erreur == EINTR || erreur == EAGAIN); ++essai) {
    *nom = NomProvisoire();
    Descripteur fd(::openat(repertoire, nom->c_str(),
                            options | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!fd.Valide()) {
      erreur = errno;
      continue;
    }
    RetenirProvisoire(repertoire, *nom);
    // Another run's clean-up may have found it before it was held: it then
    // holds it, or has removed it; it is its to remove.
    const int tenu = Tenir(fd.Get());
    struct stat ouvert, nomme;
    if (tenu == EAGAIN || tenu == EACCES || ::fstat(fd.Get(), &ouvert) != 0 ||
        ouvert.st_nlink == 0 ||
        ::fstatat(repertoire, nom->c_str(), &nomme, AT_SYMLINK_NOFOLLOW) != 0 ||
        !IdentiteFichier::De(ouvert).Est(nomme)) {
      OublierProvisoire();
      erreur = EAGAIN;
      continue;
    }
    provisoire_ = std::move(fd);
    return 0;
  }
  return erreur;
}

std::string PageProvisoire::CreerRemplacante(Descripteur* ecriture) {
  const int repertoire = place_.repertoire.Get();
  // What killed runs left in this directory, before this run adds its own.
  RetirerRestes(repertoire);
  // Kept from others until its mode is set, when it replaces a page.
  const mode_t mode = existe_ ? 0600 : 0666;
  int erreur = CreerAnonyme(repertoire, O_WRONLY, mode);
  if (SansFichierAnonyme(erreur)) {
    std::string nom;
    erreur = CreerNomme(repertoire, O_WRONLY, mode, &nom);
    if (erreur == 0) nom_provisoire_ = std::move(nom);
  }
  // A directory that takes no new file from the user: the page itself may.
  if (existe_ && (erreur == EACCES || erreur == EPERM)) return PasserEnPlace(erreur, ecriture);
  if (erreur != 0)
    return Echec(existe_ ? _("cannot replace %s: %s") : _("cannot create %s: %s"), erreur);
  // A new file that cannot be what the page was (another user's page, a
  // group the user is not in) does not replace it: the page is written
  // in place and keeps them all.
  if (existe_ && !attributs_.Donner(provisoire_.Get())) {
    Abandonner();
    return PasserEnPlace(EPERM, ecriture);
  }
  const int copie = ::fcntl(provisoire_.Get(), F_DUPFD_CLOEXEC, 0);
  if (copie < 0) return Echec(_("cannot create %s: %s"), errno);
  *ecriture = Descripteur(copie);
  return std::string();
}

std::string PageProvisoire::PasserEnPlace(int pourquoi, Descripteur* ecriture) {
  // As the kernel's protected_regular refuses to open it for writing:
  // another user's page in a sticky directory, unless the directory's
  // owner's, may have been put there for this run to write into.
  struct stat dossier;
  if (::fstat(place_.repertoire.Get(), &dossier) != 0)
    return Echec(_("cannot replace %s: %s"), errno);
  const uid_t proprietaire = place_.etat.st_uid;
  if ((dossier.st_mode & S_ISVTX) != 0 && proprietaire != ::geteuid() &&
      proprietaire != dossier.st_uid) {
    return Echec(_("cannot replace %s: %s"), pourquoi);
  }
  maniere_ = Maniere::kEnPlace;
  return CreerEnPlace(ecriture);
}

std::string PageProvisoire::CreerEnPlace(Descripteur* ecriture) {
  // The very file that was looked up.
  page_ = Descripteur(RouvrirPage(place_, O_WRONLY | O_NOCTTY));
  if (!page_.Valide()) return Echec(_("cannot write %s: %s"), errno);
  const std::string ailleurs = RepertoireTemporaire();
  Descripteur repertoire(::open(ailleurs.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!repertoire.Valide() && errno == EACCES)
    repertoire = Descripteur(::open(ailleurs.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  int erreur = repertoire.Valide() ? CreerAnonyme(repertoire.Get(), O_RDWR, 0600) : errno;
  if (SansFichierAnonyme(erreur)) {
    std::string nom;
    erreur = CreerNomme(repertoire.Get(), O_RDWR, 0600, &nom);
    if (erreur == 0) {
      // Nothing else needs its name: a file without one goes with the run.
      ::unlinkat(repertoire.Get(), nom.c_str(), 0);
      OublierProvisoire();
    }
  }
  if (erreur != 0) {
    return plateforme::Former(
        // TRANSLATORS: %1$s is a directory, %2$s the page, %3$s the reason.
        _("cannot create a temporary file in %1$s for %2$s: %3$s"),
        {Cite(ailleurs), Cite(chemin_), Raison(erreur)});
  }
  const int copie = ::fcntl(provisoire_.Get(), F_DUPFD_CLOEXEC, 0);
  if (copie < 0) return Echec(_("cannot create %s: %s"), errno);
  *ecriture = Descripteur(copie);
  return std::string();
}

std::string PageProvisoire::Valider() {
  return maniere_ == Maniere::kEnPlace ? ValiderEnPlace() : ValiderRemplacante();
}

std::string PageProvisoire::ValiderRemplacante() {
  int resultat;
  do {
    resultat = ::fsync(provisoire_.Get());
  } while (resultat != 0 && errno == EINTR);
  // EINVAL: a file system that has nothing to flush.
  if (resultat != 0 && errno != EINVAL) return Echec(_("cannot write %s: %s"), errno);
  const int repertoire = place_.repertoire.Get();
  SignauxRetenus retenus;
  // An unnamed file gets its name only now, complete. A kill from here to
  // the rename leaves it, held by no one: the next run removes it.
  int erreur = nom_provisoire_.empty() ? EEXIST : 0;
  for (int essai = 0; essai < kEssaisMax && erreur == EEXIST; ++essai) {
    std::string nom = NomProvisoire();
    RetenirProvisoire(repertoire, nom);
    if (::linkat(AT_FDCWD, CheminDuDescripteur(provisoire_.Get()).c_str(), repertoire, nom.c_str(),
                 AT_SYMLINK_FOLLOW) == 0) {
      nom_provisoire_ = std::move(nom);
      erreur = 0;
    } else {
      erreur = errno;
      OublierProvisoire();
    }
  }
  if (erreur != 0) return Echec(_("cannot replace %s: %s"), erreur);
  if (::renameat(repertoire, nom_provisoire_.c_str(), repertoire, place_.nom.c_str()) != 0) {
    return Echec(_("cannot replace %s: %s"), errno);
  }
  OublierProvisoire();
  nom_provisoire_.clear();
  // Held until renamed, so that no other run took it for one left behind;
  // on disk already, so that nothing is lost with what closing reports.
  provisoire_.Fermer();
  // The new name on disk as well. The page is in place already: a failure
  // here leaves nothing to undo or to tell.
  ::fsync(repertoire);
  return std::string();
}

std::string PageProvisoire::ValiderEnPlace() {
  ResultatCopie copie;
  {
    // A signal that can wait waits for the copy's end, rather than leave a
    // page half new.
    SignauxRetenus retenus;
    copie = CopierEnPlace(provisoire_.Get(), page_.Get());
  }
  if (copie.erreur == 0) return std::string();
  if (!copie.touchee) return Echec(_("cannot write %s: %s"), copie.erreur);
  return Echec(_("cannot write %s in place: %s; it may now hold part of the new page"),
               copie.erreur);
}
