#include "client/CopieEnPlace.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace {

constexpr size_t kMorceau = size_t{1} << 16;

// What fallocate answers where the file system reserves no room (or has no
// such call): the copy goes on without the reservation.
bool SansReservation(int erreur) {
  return erreur == EOPNOTSUPP || erreur == ENOSYS || erreur == EINVAL;
}

}  // namespace

ResultatCopie CopierEnPlace(int nouvelle, int page) {
  ResultatCopie resultat;
  struct stat etat;
  if (::fstat(nouvelle, &etat) != 0) {
    resultat.erreur = errno;
    return resultat;
  }
  const off_t taille = etat.st_size;
  if (taille > 0) {
    int reserve;
    do {
      reserve = ::fallocate(page, FALLOC_FL_KEEP_SIZE, 0, taille);
    } while (reserve != 0 && errno == EINTR);
    if (reserve != 0 && !SansReservation(errno)) {
      resultat.erreur = errno;
      return resultat;
    }
  }
  std::vector<char> tampon(kMorceau);
  for (off_t position = 0; position < taille;) {
    const ssize_t lu = ::pread(nouvelle, tampon.data(), tampon.size(), position);
    if (lu < 0 && errno == EINTR) continue;
    if (lu <= 0) {
      resultat.erreur = lu < 0 ? errno : EIO;  // shorter than it was: cannot be
      return resultat;
    }
    for (ssize_t ecrit = 0; ecrit < lu;) {
      const ssize_t n =
          ::pwrite(page, tampon.data() + ecrit, static_cast<size_t>(lu - ecrit), position + ecrit);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        resultat.erreur = n < 0 ? errno : EIO;
        return resultat;
      }
      resultat.touchee = true;
      ecrit += n;
    }
    position += lu;
  }
  resultat.touchee = true;
  int fin;
  do {
    fin = ::ftruncate(page, taille);
  } while (fin != 0 && errno == EINTR);
  if (fin != 0) {
    resultat.erreur = errno;
    return resultat;
  }
  do {
    fin = ::fsync(page);
  } while (fin != 0 && errno == EINTR);
  // EINVAL: a file system that has nothing to flush.
  if (fin != 0 && errno != EINVAL) resultat.erreur = errno;
  return resultat;
}
