/*
 * Collects written text in texte_, expands it into brut_ and sends it to the channel. Flushes, a
 * full put area and the final Detacher go through Vider, then EcrireConverti and EcrireTout. The
 * first error stays in erreur_ until the next Attacher and makes EcrireConverti refuse further
 * text, so output never resumes after a gap.
 */
#include "flux/tampon_sortie.h"

#include <errno.h>

#include <algorithm>
#include <cstring>

#include "flux/conversion.h"

namespace plateforme {

namespace {
// Bounds the block so that counts always fit the int of the put area.
constexpr size_t kBlocMaximal = size_t{1} << 30;
}  // namespace

void FluxTexteSortie::Tampon::Attacher(std::unique_ptr<CanalOctets> canal, size_t taille_bloc) {
  Detacher();
  erreur_ = 0;
  if (canal == nullptr) return;
  taille_bloc_ = std::clamp<size_t>(taille_bloc, 1, kBlocMaximal);
  texte_ = std::make_unique_for_overwrite<char[]>(taille_bloc_ + 1);
  // The worst case is a block of LFs plus the spare byte, each becoming two bytes: with blocks of
  // 4, 5 bytes of text need 10.
  brut_ = std::make_unique_for_overwrite<char[]>(2 * (taille_bloc_ + 1));
  setp(texte_.get(), texte_.get() + taille_bloc_);
  canal_ = std::move(canal);
}

bool FluxTexteSortie::Tampon::Detacher() {
  // Without a channel the recorded outcome is repeated, so closing twice still reports a lost
  // write.
  if (canal_ == nullptr) return erreur_ == 0;
  Vider();
  NoterErreur(canal_->Fermer());
  canal_.reset();
  setp(nullptr, nullptr);
  texte_.reset();
  brut_.reset();
  return erreur_ == 0;
}

void FluxTexteSortie::Tampon::NoterErreur(int err) {
  if (erreur_ == 0) erreur_ = err;
}

bool FluxTexteSortie::Tampon::EcrireTout(const char* brut, size_t n) {
  while (n > 0) {
    ssize_t ecrit = canal_->Ecrire(brut, n);
    if (ecrit < 0 && errno == EINTR) continue;
    if (ecrit <= 0) {
      // A channel that writes nothing without an error would loop forever.
      int err = ecrit < 0 ? errno : EIO;
      NoterErreur(err != 0 ? err : EIO);
      return false;
    }
    size_t fait = std::min(static_cast<size_t>(ecrit), n);
    brut += fait;
    n -= fait;
  }
  return true;
}

bool FluxTexteSortie::Tampon::EcrireConverti(const char* texte, size_t n) {
  if (erreur_ != 0) return false;
  if (n == 0) return true;
  return EcrireTout(brut_.get(), flux::EtendreLf(texte, n, brut_.get()));
}

bool FluxTexteSortie::Tampon::Vider() {
  size_t n = pptr() - pbase();
  // Emptied before the write and whatever its outcome: after a failure the pending text is
  // dropped, and overflow still finds room for its byte.
  setp(texte_.get(), texte_.get() + taille_bloc_);
  return EcrireConverti(texte_.get(), n);
}

FluxTexteSortie::Tampon::int_type FluxTexteSortie::Tampon::overflow(int_type c) {
  if (canal_ == nullptr) {
    NoterErreur(EBADF);
    return traits_type::eof();
  }
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);  // the spare byte past epptr()
    pbump(1);
  }
  return Vider() ? traits_type::not_eof(c) : traits_type::eof();
}

std::streamsize FluxTexteSortie::Tampon::xsputn(const char* s, std::streamsize n) {
  if (n <= 0) return 0;
  if (canal_ == nullptr) {
    NoterErreur(EBADF);
    return 0;
  }
  size_t reste = static_cast<size_t>(n);
  if (reste <= static_cast<size_t>(epptr() - pptr())) {
    std::memcpy(pptr(), s, reste);
    pbump(static_cast<int>(reste));
    return n;
  }
  // With blocks of 4 and 1 byte pending, a write of 10 exceeds the 3 free: the pending byte goes
  // out first to keep the order, two blocks of 4 are converted from s, and the last 2 wait in the
  // put area.
  if (!Vider()) return 0;
  // Whole blocks go from the caller's bytes to the converted block directly.
  while (reste >= taille_bloc_) {
    if (!EcrireConverti(s, taille_bloc_)) return n - static_cast<std::streamsize>(reste);
    s += taille_bloc_;
    reste -= taille_bloc_;
  }
  std::memcpy(pptr(), s, reste);
  pbump(static_cast<int>(reste));
  return n;
}

int FluxTexteSortie::Tampon::sync() {
  if (canal_ == nullptr) return 0;
  return Vider() ? 0 : -1;
}

}  // namespace plateforme
