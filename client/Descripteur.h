// A file descriptor together with the duty to close it.
//
// Owned by whoever holds the object; it moves, never copies. Not
// thread-safe: one owner at a time, which may hand it to another thread
// before that thread starts.
#ifndef CLIENT_DESCRIPTEUR_H_
#define CLIENT_DESCRIPTEUR_H_

#include <errno.h>
#include <unistd.h>

#include <utility>

class Descripteur {
 public:
  Descripteur() = default;
  // REQUIRES: fd is open, or -1; ownership passes to the object.
  explicit Descripteur(int fd) : fd_(fd) {}
  ~Descripteur() { Fermer(); }
  Descripteur(Descripteur&& autre) noexcept : fd_(autre.Remettre()) {}
  Descripteur& operator=(Descripteur&& autre) noexcept {
    if (this != &autre) {
      Fermer();
      fd_ = autre.Remettre();
    }
    return *this;
  }
  Descripteur(const Descripteur&) = delete;
  Descripteur& operator=(const Descripteur&) = delete;

  bool Valide() const { return fd_ >= 0; }
  // The descriptor itself, or -1; the object keeps it.
  int Numero() const { return fd_; }
  // Hands the descriptor over to the caller, who closes it; -1 is left.
  int Remettre() { return std::exchange(fd_, -1); }
  // Closes it, if open. Returns 0 or the errno value of close; EINTR counts
  // as success, since Linux releases the descriptor even then.
  int Fermer() {
    if (fd_ < 0) return 0;
    const int resultat = ::close(std::exchange(fd_, -1));
    return resultat != 0 && errno != EINTR ? errno : 0;
  }

 private:
  int fd_ = -1;
};

#endif  // CLIENT_DESCRIPTEUR_H_
