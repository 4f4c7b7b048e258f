/*
 * Puts a file descriptor behind the channel interface that the text buffers read and write
 * through. The functions that open or adopt a descriptor hand it to a CanalDescripteur, which
 * closes it; the opening functions set the caller's pointer only on success.
 */
#include "flux/canal_descripteur.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plateforme {

CanalOctets::~CanalOctets() = default;

namespace flux {

CanalDescripteur::~CanalDescripteur() { Fermer(); }

ssize_t CanalDescripteur::Lire(char* tampon, size_t n) { return ::read(fd_, tampon, n); }

ssize_t CanalDescripteur::Ecrire(const char* tampon, size_t n) { return ::write(fd_, tampon, n); }

int CanalDescripteur::Fermer() {
  // A repeated call does nothing, so the destructor can follow an explicit Fermer without closing
  // a number the system has since reused.
  if (fd_ < 0) return 0;
  int resultat = ::close(fd_);
  fd_ = -1;
  // On Linux the descriptor is released even when close reports EINTR, so a
  // retry could close someone else's; EINTR itself loses no data we wrote.
  if (resultat != 0 && errno != EINTR) return errno;
  return 0;
}

std::unique_ptr<CanalOctets> Adopter(int fd) {
  try {
    return std::make_unique<CanalDescripteur>(fd);
  } catch (...) {
    ::close(fd);
    throw;
  }
}

int OuvrirEnLecture(const std::string& chemin, std::unique_ptr<CanalOctets>* canal) {
  int fd;
  do {
    fd = ::open(chemin.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  auto ouvert = std::make_unique<CanalDescripteur>(fd);
  struct stat etat;
  // errno is copied into the result before ouvert is destroyed, so the close that follows cannot
  // change the code returned.
  if (::fstat(fd, &etat) != 0) return errno;
  if (S_ISDIR(etat.st_mode)) return EISDIR;
  *canal = std::move(ouvert);
  return 0;
}

int OuvrirEnEcriture(const std::string& chemin, std::unique_ptr<CanalOctets>* canal) {
  int fd;
  do {
    fd = ::open(chemin.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  *canal = std::make_unique<CanalDescripteur>(fd);
  return 0;
}

}  // namespace flux
}  // namespace plateforme
