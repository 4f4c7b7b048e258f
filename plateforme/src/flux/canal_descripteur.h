// The default channel of the text streams: a file descriptor.
#ifndef PLATEFORME_FLUX_CANAL_DESCRIPTEUR_H_
#define PLATEFORME_FLUX_CANAL_DESCRIPTEUR_H_

#include <memory>
#include <string>

#include "plateforme/flux_texte.h"

namespace plateforme::flux {

// A CanalOctets over a file descriptor that it owns and closes (in Fermer, or
// at the latest when it ends). Each call is one system call; EINTR is passed
// back to the stream buffer, which retries. One thread at a time.
class CanalDescripteur final : public CanalOctets {
 public:
  // REQUIRES: fd is open; ownership passes to the channel.
  explicit CanalDescripteur(int fd) : fd_(fd) {}
  ~CanalDescripteur() override;
  CanalDescripteur(const CanalDescripteur&) = delete;
  CanalDescripteur& operator=(const CanalDescripteur&) = delete;

  ssize_t Lire(char* tampon, size_t n) override;
  ssize_t Ecrire(const char* tampon, size_t n) override;
  int Fermer() override;

 private:
  int fd_;  // -1 once closed
};

// A channel over fd, which the caller opened; ownership passes to the
// channel. Throws std::bad_alloc, with fd closed, when memory runs out.
// REQUIRES: fd is open.
std::unique_ptr<CanalOctets> Adopter(int fd);

// Opens chemin for reading. Returns 0 and sets *canal, or the errno value of
// the failure; a directory is refused with EISDIR here rather than at the
// first read.
int OuvrirEnLecture(const std::string& chemin, std::unique_ptr<CanalOctets>* canal);

// Creates chemin, or truncates it, for writing, with mode 0666 less the
// umask. Returns 0 and sets *canal, or the errno value of the failure.
int OuvrirEnEcriture(const std::string& chemin, std::unique_ptr<CanalOctets>* canal);

}  // namespace plateforme::flux

#endif  // PLATEFORME_FLUX_CANAL_DESCRIPTEUR_H_
