#include "client/RestesProvisoires.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "client/Descripteur.h"

namespace {

constexpr char kDebut[] = ".quelvar-";
constexpr char kFin[] = ".tmp";
constexpr size_t kChiffresHasard = 16;

bool Verrouiller(int fd, short type) {
  struct flock verrou;
  std::memset(&verrou, 0, sizeof verrou);
  verrou.l_type = type;
  verrou.l_whence = SEEK_SET;  // the whole file: start 0, length 0
  return ::fcntl(fd, F_OFD_SETLK, &verrou) == 0;
}

bool MemeFichier(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

std::string NomProvisoire() {
  uint64_t hasard = 0;
  if (::getrandom(&hasard, sizeof hasard, GRND_NONBLOCK) != sizeof hasard) {
    static std::atomic<uint64_t> compteur{0};
    hasard = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
             (++compteur << 56);
  }
  char nom[64];
  std::snprintf(nom, sizeof nom, "%s%ld-%016llx%s", kDebut, static_cast<long>(::getpid()),
                static_cast<unsigned long long>(hasard), kFin);
  return nom;
}

bool EstNomProvisoire(const char* nom) {
  if (std::strncmp(nom, kDebut, sizeof kDebut - 1) != 0) return false;
  const char* p = nom + sizeof kDebut - 1;
  const char* debut = p;
  while (*p >= '0' && *p <= '9') ++p;
  if (p == debut || *p++ != '-') return false;
  debut = p;
  while ((*p >= '0' && *p <= '9') || (*p >= 'a' && *p <= 'f')) ++p;
  return static_cast<size_t>(p - debut) == kChiffresHasard && std::strcmp(p, kFin) == 0;
}

int Tenir(int fd) { return Verrouiller(fd, F_WRLCK) ? 0 : errno; }

int RetirerRestes(int repertoire) {
  // A listing of its own: readdir moves the offset of the descriptor it
  // reads.
  const int liste = ::openat(repertoire, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (liste < 0) return 0;
  DIR* dossier = ::fdopendir(liste);
  if (dossier == nullptr) {
    ::close(liste);
    return 0;
  }
  int retires = 0;
  const uid_t moi = ::geteuid();
  while (const struct dirent* entree = ::readdir(dossier)) {
    const char* nom = entree->d_name;
    if (!EstNomProvisoire(nom)) continue;
    struct stat etat;
    if (::fstatat(repertoire, nom, &etat, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(etat.st_mode) ||
        etat.st_uid != moi) {
      continue;
    }
    // Read, or else write, whichever its mode allows: either lock meets a
    // live run's. Never blocking on a lease or a lock.
    constexpr int kOptions = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    short type = F_RDLCK;
    Descripteur fichier(::openat(repertoire, nom, O_RDONLY | kOptions));
    if (!fichier.Valide() && errno == EACCES) {
      type = F_WRLCK;
      fichier = Descripteur(::openat(repertoire, nom, O_WRONLY | kOptions));
    }
    if (!fichier.Valide() || !Verrouiller(fichier.Get(), type)) continue;
    // Held now, by this run: a run that created it a moment ago finds it
    // taken and makes another. The name must still be this file's.
    struct stat tenu, nomme;
    if (::fstat(fichier.Get(), &tenu) == 0 &&
        ::fstatat(repertoire, nom, &nomme, AT_SYMLINK_NOFOLLOW) == 0 && MemeFichier(tenu, nomme) &&
        ::unlinkat(repertoire, nom, 0) == 0) {
      ++retires;
    }
  }
  ::closedir(dossier);
  return retires;
}
