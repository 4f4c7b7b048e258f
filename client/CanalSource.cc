#include "client/CanalSource.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

namespace {

class CanalSource final : public plateforme::CanalOctets {
 public:
  // REQUIRES: abandon outlives the channel; reveil is -1 or stays open as
  // long.
  CanalSource(Descripteur source, bool attendre, const std::atomic<bool>* abandon, int reveil)
      : source_(std::move(source)), attendre_(attendre), abandon_(abandon), reveil_(reveil) {}

  ssize_t Lire(char* tampon, size_t n) override {
    for (;;) {
      if (abandon_->load(std::memory_order_acquire)) {
        errno = ECANCELED;
        return -1;
      }
      if (attendre_) {
        pollfd attente[2] = {{source_.Get(), POLLIN, 0}, {reveil_, POLLIN, 0}};
        // EINTR goes back to the stream, which asks again.
        if (::poll(attente, 2, -1) < 0) return -1;
        if (attente[1].revents != 0) {
          errno = ECANCELED;
          return -1;
        }
      }
      const ssize_t lu = ::read(source_.Get(), tampon, n);
      // Another process that shares the terminal may have taken the bytes
      // that poll saw: wait again rather than block where no wake-up reaches.
      if (lu < 0 && attendre_ && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
      return lu;
    }
  }

  ssize_t Ecrire(const char*, size_t) override {
    errno = EBADF;
    return -1;
  }

  int Fermer() override { return source_.Fermer(); }

 private:
  Descripteur source_;
  // Whether a read may wait for bytes that never come: it then waits in
  // poll, on a descriptor made non-blocking.
  const bool attendre_;
  const std::atomic<bool>* const abandon_;  // not owned
  const int reveil_;                        // not owned
};

}  // namespace

int OuvrirCanalSource(ParametresFil& fil, std::unique_ptr<plateforme::CanalOctets>* canal) {
  Descripteur source = std::move(fil.ouvert);
  if (!source.Valide()) {
    int fd;
    do {
      fd = ::open(fil.chemin.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return errno;
    source = Descripteur(fd);
  }
  struct stat etat;
  if (::fstat(source.Get(), &etat) != 0) return errno;
  if (S_ISDIR(etat.st_mode)) return EISDIR;
  const bool attendre = !S_ISREG(etat.st_mode) && !S_ISBLK(etat.st_mode);
  // Only this run's own open file description: the entry point and the
  // code above open the source by its path, never through a descriptor
  // they were given.
  const int options = ::fcntl(source.Get(), F_GETFL);
  if (options < 0) return errno;
  const int voulues = attendre ? options | O_NONBLOCK : options & ~O_NONBLOCK;
  if (voulues != options && ::fcntl(source.Get(), F_SETFL, voulues) != 0) return errno;
  const int reveil = fil.interruption != nullptr ? fil.interruption->Evenement() : -1;
  *canal = std::make_unique<CanalSource>(std::move(source), attendre, &fil.abandonne, reveil);
  return 0;
}
