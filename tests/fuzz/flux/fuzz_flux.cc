// Fuzzes the text-mode streams through their channel seam. The reader gets
// the input's bytes cut in arbitrary blocks (CR and LF of a pair often in two
// blocks, EINTR in between) and is read by lines, by chunks or by bytes; what
// it delivers must equal a one-pass decoding of the same bytes. The writer is
// fed in arbitrary pieces over a channel taking arbitrary short writes; what
// reaches the channel must equal a one-pass encoding.
#include <errno.h>

#include <algorithm>
#include <memory>
#include <string>

#include "fuzz/support/Entree.h"
#include "fuzz/support/Verifier.h"
#include "plateforme/flux_texte.h"

namespace {

// CR LF reads as LF, a CR alone stays, 0x1A ends the input.
std::string Decoder(const std::string& brut) {
  std::string texte;
  for (size_t i = 0; i < brut.size() && brut[i] != '\x1A'; ++i) {
    if (brut[i] == '\r' && i + 1 < brut.size() && brut[i + 1] == '\n') continue;
    texte += brut[i];
  }
  return texte;
}

// Every LF written becomes CR LF.
std::string Encoder(const std::string& texte) {
  std::string brut;
  for (char c : texte) {
    if (c == '\n') brut += '\r';
    brut += c;
  }
  return brut;
}

// Sizes in [1, max] from a small generator, so the cuts depend on the input.
class Tailles {
 public:
  Tailles(uint32_t graine, size_t max) : etat_(graine | 1), max_(max) {}
  size_t Suivante() {
    etat_ ^= etat_ << 13;
    etat_ ^= etat_ >> 17;
    etat_ ^= etat_ << 5;
    return 1 + etat_ % max_;
  }

 private:
  uint32_t etat_;
  size_t max_;
};

// Bytes in memory, handed out (or taken) a few at a time; one call in
// `interruption` fails with EINTR when that is not 0. Owned by the stream.
class CanalDecoupe : public plateforme::CanalOctets {
 public:
  CanalDecoupe(std::string donnees, Tailles tailles, uint32_t interruption,
               std::shared_ptr<std::string> ecrit)
      : donnees_(std::move(donnees)),
        tailles_(tailles),
        interruption_(interruption),
        ecrit_(std::move(ecrit)) {}

  ssize_t Lire(char* tampon, size_t n) override {
    if (Interrompu()) return -1;
    size_t taille = std::min({n, tailles_.Suivante(), donnees_.size() - position_});
    donnees_.copy(tampon, taille, position_);
    position_ += taille;
    return static_cast<ssize_t>(taille);
  }
  ssize_t Ecrire(const char* tampon, size_t n) override {
    VERIFIER(n > 0);
    if (Interrompu()) return -1;
    size_t taille = std::min(n, tailles_.Suivante());
    ecrit_->append(tampon, taille);
    return static_cast<ssize_t>(taille);
  }
  int Fermer() override { return 0; }

 private:
  bool Interrompu() {
    if (interruption_ == 0 || ++appels_ % interruption_ != 0) return false;
    errno = EINTR;
    return true;
  }

  std::string donnees_;
  size_t position_ = 0;
  Tailles tailles_;
  uint32_t interruption_;
  uint32_t appels_ = 0;
  std::shared_ptr<std::string> ecrit_;
};

constexpr size_t kTaillesBloc[] = {1, 2, 3, 7, 16, 64, 4096, 1 << 16};

void Lecture(fuzz::Entree& entree, uint8_t maniere, size_t bloc, Tailles canal,
             uint32_t interruption) {
  Tailles lectures(entree.Octet() | 0x100, 1 + entree.Nombre(80));
  const std::string brut = entree.Reste();
  plateforme::FluxTexteEntree flux(
      std::make_unique<CanalDecoupe>(brut, canal, interruption, nullptr), bloc);
  std::string lu;
  std::string ligne;
  std::string morceau;
  while (flux) {
    switch (maniere == 3 ? lectures.Suivante() % 3 : maniere) {
      case 0:  // as the converter's reader does
        if (std::getline(flux, ligne)) {
          lu += ligne;
          // The newline is restored unless the input ended without one.
          if (!flux.eof()) lu += '\n';
        }
        break;
      case 1:
        morceau.assign(lectures.Suivante(), '\0');
        flux.read(morceau.data(), static_cast<std::streamsize>(morceau.size()));
        lu.append(morceau.data(), static_cast<size_t>(flux.gcount()));
        break;
      default:
        if (int c = flux.get(); c != std::char_traits<char>::eof()) lu += static_cast<char>(c);
        break;
    }
  }
  VERIFIER(flux.eof());
  VERIFIER(!flux.bad());
  VERIFIER(flux.Erreur() == 0);
  VERIFIER(lu == Decoder(brut));
  // Nothing comes after the end, even when asked again.
  flux.clear();
  VERIFIER(flux.get() == std::char_traits<char>::eof());
}

void Ecriture(fuzz::Entree& entree, size_t bloc, Tailles canal, uint32_t interruption) {
  Tailles morceaux(entree.Octet() | 0x100, 1 + entree.Nombre(200));
  const std::string texte = entree.Reste();
  auto ecrit = std::make_shared<std::string>();
  {
    plateforme::FluxTexteSortie flux(std::make_unique<CanalDecoupe>("", canal, interruption, ecrit),
                                     bloc);
    for (size_t fait = 0; fait < texte.size();) {
      size_t n = std::min(morceaux.Suivante(), texte.size() - fait);
      if (n == 1) {
        flux.put(texte[fait]);
      } else {
        flux.write(texte.data() + fait, static_cast<std::streamsize>(n));
      }
      if (morceaux.Suivante() % 7 == 0) flux.flush();
      fait += n;
    }
    VERIFIER(flux.Fermer());
    VERIFIER(flux.Erreur() == 0);
  }
  VERIFIER(*ecrit == Encoder(texte));
}

}  // namespace

CIBLE_FUZZ(const uint8_t* donnees, size_t taille) {
  fuzz::Entree entree(donnees, taille);
  uint8_t choix = entree.Octet();
  size_t bloc = kTaillesBloc[entree.Nombre(8)];
  Tailles canal(entree.Octet() | 0x10000, 1 + entree.Nombre(40));
  uint32_t interruption = (choix & 0x10) ? 2 + entree.Nombre(5) : 0;
  if (choix & 0x80) {
    Ecriture(entree, bloc, canal, interruption);
  } else {
    Lecture(entree, choix & 3, bloc, canal, interruption);
  }
  return 0;
}
