// The block buffer under FluxTexteSortie.
#ifndef PLATEFORME_FLUX_TAMPON_SORTIE_H_
#define PLATEFORME_FLUX_TAMPON_SORTIE_H_

#include <memory>
#include <streambuf>

#include "plateforme/flux_texte.h"

namespace plateforme {

// Gathers text in a block-sized put area, so that the ostream writes bytes
// without a virtual call; when the block is full or flushed it is converted
// (LF to CR LF) into a second buffer and written to the channel whole, short
// writes and EINTR included. Large writes are converted straight from the
// caller's bytes. After the first failure nothing more reaches the channel.
//
// Owned by its FluxTexteSortie; it owns the channel. One thread at a time.
class FluxTexteSortie::Tampon final : public std::streambuf {
 public:
  Tampon() = default;
  Tampon(const Tampon&) = delete;
  Tampon& operator=(const Tampon&) = delete;

  // Starts writing to canal in blocks of taille_bloc bytes, with no error
  // recorded; a null canal leaves the buffer detached. Any channel attached
  // before is detached first.
  void Attacher(std::unique_ptr<CanalOctets> canal, size_t taille_bloc);
  // Writes what is pending and closes the channel, if any. Returns false
  // when this or an earlier write, or the close, failed.
  bool Detacher();
  bool EstAttache() const { return canal_ != nullptr; }
  // Records err as the error when it is the first.
  void NoterErreur(int err);
  int Erreur() const { return erreur_; }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  // Writes the put area and empties it. Returns false on failure.
  bool Vider();
  // Converts texte[0, n) and writes all of it. Returns false on failure.
  bool EcrireConverti(const char* texte, size_t n);
  bool EcrireTout(const char* brut, size_t n);

  std::unique_ptr<CanalOctets> canal_;
  // Left uninitialised: only the bytes written are touched, so that a
  // small file costs no page faults for the whole of its blocks.
  std::unique_ptr<char[]> texte_;  // the put area, plus one byte for overflow's
  std::unique_ptr<char[]> brut_;   // the converted block, twice as large
  size_t taille_bloc_ = 0;
  int erreur_ = 0;
};

}  // namespace plateforme

#endif  // PLATEFORME_FLUX_TAMPON_SORTIE_H_
