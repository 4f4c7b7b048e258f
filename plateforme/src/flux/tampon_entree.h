// The block buffer under FluxTexteEntree.
#ifndef PLATEFORME_FLUX_TAMPON_ENTREE_H_
#define PLATEFORME_FLUX_TAMPON_ENTREE_H_

#include <ios>
#include <memory>
#include <streambuf>

#include "plateforme/flux_texte.h"

namespace plateforme {

// Reads raw blocks from a channel and decodes each in place (CR LF to LF,
// 0x1A ends the input), so that the get area always holds decoded text and
// the istream reads bytes from it without a virtual call. A CR that ends a
// block is held back until the next block tells whether an LF follows it.
//
// Owned by its FluxTexteEntree, which it puts in the bad state when a read
// fails; it owns the channel. One thread at a time.
class FluxTexteEntree::Tampon final : public std::streambuf {
 public:
  // REQUIRES: flux outlives the buffer.
  explicit Tampon(std::ios* flux) : flux_(flux) {}
  Tampon(const Tampon&) = delete;
  Tampon& operator=(const Tampon&) = delete;

  // Starts reading from canal with raw blocks of taille_bloc bytes, with no
  // error recorded; a null canal leaves the buffer detached. Any channel
  // attached before is closed first.
  void Attacher(std::unique_ptr<CanalOctets> canal, size_t taille_bloc);
  // Closes the channel, if any, and empties the buffer; the recorded error
  // stays.
  void Detacher();
  bool EstAttache() const { return canal_ != nullptr; }
  // Records err as the error when it is the first.
  void NoterErreur(int err);
  int Erreur() const { return erreur_; }
  // As FluxTexteEntree::PositionFinTexte.
  off_t PositionFinTexte() const { return fin_texte_; }

 protected:
  int_type underflow() override;
  std::streamsize xsgetn(char* s, std::streamsize n) override;

 private:
  // Reads the next raw block into bloc_ and decodes it. Returns false once
  // there is nothing more to deliver (end, 0x1A, failure or no channel).
  bool Remplir();
  // Whether the channel holds anything after a 0x1A that was the last byte
  // of its block: one more read of one byte, which a failure answers yes
  // to (the rest, if any, is not shown either way).
  bool SuiteApresFinTexte();

  std::ios* const flux_;
  std::unique_ptr<CanalOctets> canal_;
  // One held-back CR, then one raw block; left uninitialised, so that only
  // the bytes read are touched.
  std::unique_ptr<char[]> bloc_;
  size_t taille_bloc_ = 0;
  bool cr_en_attente_ = false;
  bool fin_ = true;  // nothing more will come from the channel
  int erreur_ = 0;
  // Raw bytes taken from the channel since it was attached.
  off_t lus_ = 0;
  off_t fin_texte_ = -1;
};

}  // namespace plateforme

#endif  // PLATEFORME_FLUX_TAMPON_ENTREE_H_
