#include "client/PlacePage.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <vector>

#include "client/Echecs.h"
#include "plateforme/confiance.h"
#include "plateforme/erreurs.h"
#include "plateforme/langue.h"

namespace {

// As the system's own path lookup: a longer chain is a loop.
constexpr int kLiensMax = 40;
// The file system of /proc (linux/magic.h).
constexpr long kProc = 0x9fa0;

std::string Echec(const std::string& chemin, int erreur) {
  return plateforme::Former(_("cannot create %s: %s"), {Cite(chemin), Raison(erreur)});
}

std::string Change(const std::string& chemin) {
  return plateforme::Former(_("cannot replace %s: it changed while it was being looked up"),
                            {Cite(chemin)});
}

// Why VerifierLienA would not have the link followed.
std::string Refus(const std::string& chemin, LONG code) {
  switch (code) {
    case ERROR_UNTRUSTED_MOUNT_POINT: {
      std::vector<char> phrase(4096);
      while (RaisonDernierRefusA(phrase.data(), static_cast<DWORD>(phrase.size())) ==
                 phrase.size() &&
             phrase.size() < (size_t{1} << 20)) {
        phrase.resize(phrase.size() * 2);
      }
      return plateforme::Former(_("cannot write %s: %s"), {Cite(chemin), phrase.data()});
    }
    case ERROR_FILE_NOT_FOUND:
    case ERROR_INVALID_PARAMETER:  // no longer a link
      return Change(chemin);
    case ERROR_ACCESS_DENIED:
      return Echec(chemin, EACCES);
    default:
      return plateforme::Former(_("cannot create %s: %s"), {Cite(chemin), RaisonNoyau(code)});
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

// The directory chemin, from base. One that may be searched and written but
// not listed still takes a new file; only its listing and fsync are lost.
Descripteur OuvrirRepertoire(int base, const std::string& chemin) {
  int fd = ::openat(base, chemin.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 && errno == EACCES)
    fd = ::openat(base, chemin.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  return Descripteur(fd);
}

// The text of the link open as lien (O_PATH | O_NOFOLLOW). False, with
// errno set, when it cannot be read.
bool LireLien(int lien, std::string* cible) {
  std::string texte(256, '\0');
  for (;;) {
    const ssize_t lu = ::readlinkat(lien, "", texte.data(), texte.size());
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

bool SurProc(int repertoire) {
  struct statfs systeme;
  return ::fstatfs(repertoire, &systeme) == 0 && systeme.f_type == kProc;
}

}  // namespace

std::string CheminDuDescripteur(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

int RouvrirPage(const PlacePage& place, int options) {
  const int fd = ::open(CheminDuDescripteur(place.fichier.Get()).c_str(), options | O_CLOEXEC);
  if (fd >= 0 || errno != ENOENT || !place.repertoire.Valide()) return fd;
  Descripteur nomme(
      ::openat(place.repertoire.Get(), place.nom.c_str(), options | O_NOFOLLOW | O_CLOEXEC));
  struct stat etat;
  if (!nomme.Valide() || ::fstat(nomme.Get(), &etat) != 0) return -1;
  if (etat.st_dev != place.etat.st_dev || etat.st_ino != place.etat.st_ino) {
    errno = ESTALE;
    return -1;
  }
  return nomme.Liberer();
}

int AccesPage(const PlacePage& place, int mode) {
  const int resultat =
      ::faccessat(AT_FDCWD, CheminDuDescripteur(place.fichier.Get()).c_str(), mode, AT_EACCESS);
  if (resultat == 0 || errno != ENOENT || !place.repertoire.Valide()) return resultat;
  return ::faccessat(place.repertoire.Get(), place.nom.c_str(), mode,
                     AT_EACCESS | AT_SYMLINK_NOFOLLOW);
}

std::string TrouverPage(const std::string& chemin, PlacePage* place) {
  if (chemin.empty()) return Echec(chemin, ENOENT);
  std::string repertoire, nom;
  Separer(chemin, &repertoire, &nom);
  Descripteur dossier = OuvrirRepertoire(AT_FDCWD, repertoire);
  for (int liens = 0;; ++liens) {
    if (!dossier.Valide()) return Echec(chemin, errno);
    if (nom.empty()) return Echec(chemin, EISDIR);
    Descripteur fichier(::openat(dossier.Get(), nom.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat etat;
    if (!fichier.Valide()) {
      if (errno != ENOENT) return Echec(chemin, errno);
      // A new page, or the end of a link that leads nowhere.
      place->nature = PlacePage::Nature::kNouvelle;
      place->repertoire = std::move(dossier);
      place->nom = std::move(nom);
      return std::string();
    }
    if (::fstat(fichier.Get(), &etat) != 0) return Echec(chemin, errno);
    if (!S_ISLNK(etat.st_mode)) {
      place->nature =
          S_ISREG(etat.st_mode) ? PlacePage::Nature::kFichier : PlacePage::Nature::kAutre;
      place->repertoire = std::move(dossier);
      place->nom = std::move(nom);
      place->fichier = std::move(fichier);
      place->etat = etat;
      return std::string();
    }
    if (liens == kLiensMax) return Echec(chemin, ELOOP);
    if (const LONG code = VerifierLienA(dossier.Get(), nom.c_str()); code != ERROR_SUCCESS) {
      return Refus(chemin, code);
    }
    if (SurProc(dossier.Get())) {
      // Its text may name no file ("pipe:[N]") or another one ("... (deleted)"):
      // what it leads to is the system's to say, and only the file itself
      // is known, not a directory of it.
      Descripteur vise(::openat(dossier.Get(), nom.c_str(), O_PATH | O_CLOEXEC));
      if (!vise.Valide() || ::fstat(vise.Get(), &etat) != 0) return Echec(chemin, errno);
      place->nature =
          S_ISREG(etat.st_mode) ? PlacePage::Nature::kFichier : PlacePage::Nature::kAutre;
      place->fichier = std::move(vise);
      place->etat = etat;
      return std::string();
    }
    std::string cible;
    if (!LireLien(fichier.Get(), &cible)) return Echec(chemin, errno);
    if (cible.empty()) return Echec(chemin, ENOENT);
    Separer(cible, &repertoire, &nom);
    // A relative text is read from the link's own directory.
    dossier = OuvrirRepertoire(dossier.Get(), repertoire);
  }
}
