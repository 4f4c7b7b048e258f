// A file descriptor owned by one object, closed when the object ends: the
// files the checks of trust open and hand on (a directory held while the
// walk goes down from it, the registry opened for its first read).
#ifndef PLATEFORME_CONFIANCE_DESCRIPTEUR_H_
#define PLATEFORME_CONFIANCE_DESCRIPTEUR_H_

#include <unistd.h>

#include <utility>

namespace plateforme::confiance {

// Owns one descriptor, or none (-1). Movable, not copyable; not
// thread-safe.
class Descripteur {
 public:
  Descripteur() = default;
  explicit Descripteur(int fd) : fd_(fd) {}
  ~Descripteur() { Fermer(); }
  Descripteur(Descripteur&& autre) noexcept : fd_(std::exchange(autre.fd_, -1)) {}
  Descripteur& operator=(Descripteur&& autre) noexcept {
    if (this != &autre) {
      Fermer();
      fd_ = std::exchange(autre.fd_, -1);
    }
    return *this;
  }
  Descripteur(const Descripteur&) = delete;
  Descripteur& operator=(const Descripteur&) = delete;

  int fd() const { return fd_; }
  bool Valide() const { return fd_ >= 0; }

 private:
  void Fermer() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

  int fd_ = -1;
};

}  // namespace plateforme::confiance

#endif  // PLATEFORME_CONFIANCE_DESCRIPTEUR_H_
