#include "client/LotPages.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>

#include "client/GardeSignaux.h"
#include "client/RestesProvisoires.h"

namespace {

// Names taken by others (or guessed) before one is free.
constexpr int kEssaisMax = 100;

std::string CheminProc(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

int Synchroniser(int fd) {
  int resultat;
  do {
    resultat = ::fsync(fd);
  } while (resultat != 0 && errno == EINTR);
  // EINVAL: a file system that has nothing to flush.
  return resultat != 0 && errno != EINVAL ? errno : 0;
}

int64_t Nanosecondes(const struct timespec& t) {
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

}  // namespace

EtatPage EtatPage::De(const struct stat& etat) {
  EtatPage page;
  page.peripherique = etat.st_dev;
  page.inoeud = etat.st_ino;
  page.taille = static_cast<uint64_t>(etat.st_size);
  page.modification = Nanosecondes(etat.st_mtim);
  return page;
}

PageArbre::~PageArbre() {
  if (ticket_ != 0) garde_signaux::Supprimer(ticket_);
}

PageArbre& PageArbre::operator=(PageArbre&& autre) noexcept {
  if (this != &autre) {
    if (ticket_ != 0) garde_signaux::Supprimer(ticket_);
    repertoire_ = std::move(autre.repertoire_);
    peripherique_ = autre.peripherique_;
    nom_ = std::move(autre.nom_);
    fichier_ = std::move(autre.fichier_);
    ticket_ = std::exchange(autre.ticket_, 0);
  }
  return *this;
}

LotPages::LotPages(size_t capacite, const ArbreSource& arbre)
    : capacite_(capacite < 1 ? 1 : capacite), arbre_(arbre) {}

int LotPages::Creer(std::shared_ptr<Descripteur> repertoire, dev_t peripherique,
                    const std::string& nom, PageArbre* page) {
  // Where /proc is missing, an unnamed file could never be named.
  static const bool proc = ::access("/proc/self/fd", X_OK) == 0;
  PageArbre nouvelle;
  nouvelle.repertoire_ = std::move(repertoire);
  nouvelle.peripherique_ = peripherique;
  nouvelle.nom_ = nom;
  int fd = -1;
  if (proc) {
    do {
      fd = ::openat(nouvelle.repertoire_->Numero(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
  }
  if (fd >= 0) {
    // Held before it has a name, as the one-file program holds its page, so
    // that no run's clean-up ever takes it for one a killed run left.
    Tenir(fd);
  } else {
    // A file system without unnamed files (EOPNOTSUPP, or EISDIR from an
    // older system): a named one.
    if (proc && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
    int erreur = EEXIST;
    for (int essai = 0; essai < kEssaisMax && fd < 0 && (erreur == EEXIST || erreur == EINTR);
         ++essai) {
      const std::string nom_provisoire = NomProvisoire();
      fd = garde_signaux::Creer(nouvelle.repertoire_->Numero(), nom_provisoire, 0666,
                                &nouvelle.ticket_);
      if (fd < 0) {
        erreur = errno;
        continue;
      }
      // Another run's clean-up may have found it before it was held: then
      // it is that run's, which holds or has removed it; another name.
      const int tenu = Tenir(fd);
      struct stat ouvert, nomme;
      if (tenu == EAGAIN || tenu == EACCES || ::fstat(fd, &ouvert) != 0 || ouvert.st_nlink == 0 ||
          ::fstatat(nouvelle.repertoire_->Numero(), nom_provisoire.c_str(), &nomme,
                    AT_SYMLINK_NOFOLLOW) != 0 ||
          ouvert.st_dev != nomme.st_dev || ouvert.st_ino != nomme.st_ino) {
        ::close(fd);
        fd = -1;
        garde_signaux::Oublier(nouvelle.ticket_);
        nouvelle.ticket_ = 0;
        erreur = EEXIST;
      }
    }
    if (fd < 0) return erreur;
  }
  nouvelle.fichier_ = Descripteur(fd);
  *page = std::move(nouvelle);
  return 0;
}

void LotPages::Ajouter(size_t indice, PageArbre page, std::vector<PageFaite>* faites) {
  std::vector<EnAttente> plein;
  {
    std::lock_guard<std::mutex> verrou(mutex_);
    lot_.push_back({indice, std::move(page)});
    if (lot_.size() < capacite_) return;
    plein.swap(lot_);
  }
  Engager(std::move(plein), faites);
}

void LotPages::Vider(std::vector<PageFaite>* faites) {
  std::vector<EnAttente> reste;
  {
    std::lock_guard<std::mutex> verrou(mutex_);
    reste.swap(lot_);
  }
  if (!reste.empty()) Engager(std::move(reste), faites);
}

void LotPages::Engager(std::vector<EnAttente> lot, std::vector<PageFaite>* faites) {
  // Every page's bytes on disk before any rename: one syncfs per file
  // system; where it fails, each page's own fsync.
  std::set<dev_t> synchronises;
  std::set<dev_t> refuses;
  for (const EnAttente& attente : lot) {
    const dev_t peripherique = attente.page.peripherique_;
    if (synchronises.count(peripherique) > 0 || refuses.count(peripherique) > 0) continue;
    if (::syncfs(attente.page.fichier_.Numero()) == 0) {
      synchronises.insert(peripherique);
    } else {
      refuses.insert(peripherique);
    }
  }
  for (EnAttente& attente : lot) {
    PageFaite faite;
    faite.indice = attente.indice;
    if (refuses.count(attente.page.peripherique_) > 0) {
      faite.erreur = Synchroniser(attente.page.fichier_.Numero());
    }
    if (faite.erreur == 0) Placer(attente.page, faite);
    faites->push_back(faite);
  }
}

int LotPages::Valider(PageArbre page, EtatPage* etat) {
  PageFaite faite;
  faite.erreur = Synchroniser(page.fichier_.Numero());
  if (faite.erreur == 0) Placer(page, faite);
  *etat = faite.etat;
  return faite.erreur;
}

void LotPages::Placer(PageArbre& page, PageFaite& faite) {
  const int repertoire = page.repertoire_->Numero();
  const int fichier = page.fichier_.Numero();
  struct stat avant;
  bool existe = false;
  if (::fstatat(repertoire, page.nom_.c_str(), &avant, AT_SYMLINK_NOFOLLOW) == 0) {
    existe = true;
    if (S_ISREG(avant.st_mode)) {
      if (arbre_.EstUneSource(avant)) {
        faite.sur_source = true;
        faite.erreur = EEXIST;
        return;
      }
      // A page the user may not write stays protected, as the one-file
      // program keeps it; one replaced keeps its mode.
      if (::faccessat(repertoire, page.nom_.c_str(), W_OK, AT_EACCESS) != 0) {
        faite.erreur = errno;
        return;
      }
      ::fchmod(fichier, avant.st_mode & 07777);
    }
  } else if (errno != ENOENT) {
    faite.erreur = errno;
    return;
  }
  if (page.ticket_ == 0) {
    const std::string chemin = CheminProc(fichier);
    // A new page gets its name at once; another is replaced through a
    // temporary name.
    if (!existe &&
        ::linkat(AT_FDCWD, chemin.c_str(), repertoire, page.nom_.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      existe = false;
    } else {
      if (!existe && errno != EEXIST) {
        faite.erreur = errno;
        return;
      }
      int erreur = EEXIST;
      for (int essai = 0; essai < kEssaisMax && erreur == EEXIST; ++essai) {
        erreur = garde_signaux::Lier(chemin, repertoire, NomProvisoire(), &page.ticket_);
      }
      if (erreur != 0) {
        faite.erreur = erreur;
        return;
      }
    }
  }
  if (page.ticket_ != 0) {
    faite.erreur = garde_signaux::Renommer(page.ticket_, page.nom_);
    if (faite.erreur != 0) return;  // the temporary name goes with the page
    page.ticket_ = 0;
  }
  struct stat apres;
  if (::fstat(fichier, &apres) == 0) faite.etat = EtatPage::De(apres);
}
