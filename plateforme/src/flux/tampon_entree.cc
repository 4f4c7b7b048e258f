#include "flux/tampon_entree.h"

#include <errno.h>

#include <algorithm>
#include <cstring>

#include "flux/conversion.h"

namespace plateforme {

namespace {
// Bounds the block so that counts always fit the int of the get area.
constexpr size_t kBlocMaximal = size_t{1} << 30;
}  // namespace

void FluxTexteEntree::Tampon::Attacher(std::unique_ptr<CanalOctets> canal, size_t taille_bloc) {
  Detacher();
  erreur_ = 0;
  lus_ = 0;
  fin_texte_ = -1;
  if (canal == nullptr) return;
  taille_bloc_ = std::clamp<size_t>(taille_bloc, 1, kBlocMaximal);
  bloc_ = std::make_unique_for_overwrite<char[]>(taille_bloc_ + 1);
  canal_ = std::move(canal);
  fin_ = false;
}

void FluxTexteEntree::Tampon::Detacher() {
  if (canal_ != nullptr) canal_->Fermer();  // nothing read is lost by a failed close
  canal_.reset();
  bloc_.reset();
  setg(nullptr, nullptr, nullptr);
  cr_en_attente_ = false;
  fin_ = true;
}

void FluxTexteEntree::Tampon::NoterErreur(int err) {
  if (erreur_ == 0) erreur_ = err != 0 ? err : EIO;
}

bool FluxTexteEntree::Tampon::Remplir() {
  while (!fin_) {
    char* const debut = bloc_.get();
    size_t deja = 0;
    if (cr_en_attente_) {
      debut[0] = flux::kCr;
      deja = 1;
    }
    ssize_t lu;
    do {
      lu = canal_->Lire(debut + deja, taille_bloc_);
    } while (lu < 0 && errno == EINTR);
    if (lu < 0) {
      NoterErreur(errno);
      fin_ = true;
      cr_en_attente_ = false;
      setg(nullptr, nullptr, nullptr);
      flux_->setstate(std::ios::badbit);
      return false;
    }
    const size_t brut = static_cast<size_t>(std::min<ssize_t>(lu, taille_bloc_));
    const off_t debut_brut = lus_;  // where debut + deja lies in the channel
    lus_ += static_cast<off_t>(brut);
    size_t n = deja + brut;
    if (lu == 0) fin_ = true;
    if (const void* marque = std::memchr(debut + deja, flux::kFinTexte, brut)) {
      const size_t avant = static_cast<size_t>(static_cast<const char*>(marque) - (debut + deja));
      n = deja + avant;
      fin_ = true;
      if (avant + 1 < brut || SuiteApresFinTexte()) {
        fin_texte_ = debut_brut + static_cast<off_t>(avant);
      }
    }
    n = flux::ReduireCrLf(debut, n);
    cr_en_attente_ = !fin_ && n > 0 && debut[n - 1] == flux::kCr;
    if (cr_en_attente_) --n;
    if (n > 0) {
      setg(debut, debut, debut + n);
      return true;
    }
  }
  return false;
}

bool FluxTexteEntree::Tampon::SuiteApresFinTexte() {
  char octet;
  ssize_t lu;
  do {
    lu = canal_->Lire(&octet, 1);
  } while (lu < 0 && errno == EINTR);
  return lu != 0;
}

FluxTexteEntree::Tampon::int_type FluxTexteEntree::Tampon::underflow() {
  if (gptr() < egptr() || Remplir()) return traits_type::to_int_type(*gptr());
  return traits_type::eof();
}

std::streamsize FluxTexteEntree::Tampon::xsgetn(char* s, std::streamsize n) {
  std::streamsize fait = 0;
  while (fait < n) {
    if (gptr() == egptr() && !Remplir()) break;
    std::streamsize morceau = std::min<std::streamsize>(egptr() - gptr(), n - fait);
    std::memcpy(s + fait, gptr(), morceau);
    setg(eback(), gptr() + morceau, egptr());
    fait += morceau;
  }
  return fait;
}

}  // namespace plateforme
