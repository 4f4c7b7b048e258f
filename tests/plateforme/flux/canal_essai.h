// A channel over bytes in memory for the stream tests: reads come cut in
// blocks of chosen sizes, writes can be cut short, and a failure or EINTR
// can be planted where a real file could not show one.
#ifndef TESTS_PLATEFORME_FLUX_CANAL_ESSAI_H_
#define TESTS_PLATEFORME_FLUX_CANAL_ESSAI_H_

#include <errno.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "plateforme/flux_texte.h"

namespace essai {

// What the channel saw, shared with the test, since the stream owns the
// channel itself.
struct TemoinCanal {
  std::string ecrit;
  size_t lectures = 0;
  size_t ecritures = 0;
  size_t lectures_apres_fin = 0;  // reads asked after the data ran out
  bool ferme = false;
};

// Owned by the stream under test; one thread.
class CanalEssai : public plateforme::CanalOctets {
 public:
  explicit CanalEssai(std::string donnees = {}, std::vector<size_t> blocs = {})
      : donnees_(std::move(donnees)), blocs_(std::move(blocs)) {}

  // Reads fail with err once position bytes have been delivered.
  CanalEssai& EchouerLectureA(size_t position, int err) {
    echec_lecture_ = position;
    err_lecture_ = err;
    return *this;
  }
  // Writes fail with err once octets bytes have been taken.
  CanalEssai& EchouerEcritureApres(size_t octets, int err) {
    echec_ecriture_ = octets;
    err_ecriture_ = err;
    return *this;
  }
  // Each write takes at most n bytes.
  CanalEssai& LimiterEcritures(size_t n) {
    limite_ecriture_ = n;
    return *this;
  }
  // Every other call fails with EINTR.
  CanalEssai& Interrompre() {
    interrompre_ = true;
    return *this;
  }
  CanalEssai& EchouerFermeture(int err) {
    err_fermeture_ = err;
    return *this;
  }
  std::shared_ptr<TemoinCanal> temoin() const { return temoin_; }

  ssize_t Lire(char* tampon, size_t n) override {
    ++temoin_->lectures;
    if (Interrompu()) return -1;
    if (position_ >= echec_lecture_) {
      errno = err_lecture_;
      return -1;
    }
    if (position_ == donnees_.size()) ++temoin_->lectures_apres_fin;
    size_t taille = std::min({n, donnees_.size() - position_, echec_lecture_ - position_});
    if (!blocs_.empty()) taille = std::min(taille, blocs_[bloc_++ % blocs_.size()]);
    donnees_.copy(tampon, taille, position_);
    position_ += taille;
    return static_cast<ssize_t>(taille);
  }

  ssize_t Ecrire(const char* tampon, size_t n) override {
    ++temoin_->ecritures;
    if (Interrompu()) return -1;
    if (temoin_->ecrit.size() >= echec_ecriture_) {
      errno = err_ecriture_;
      return -1;
    }
    size_t taille = std::min({n, limite_ecriture_, echec_ecriture_ - temoin_->ecrit.size()});
    temoin_->ecrit.append(tampon, taille);
    return static_cast<ssize_t>(taille);
  }

  int Fermer() override {
    temoin_->ferme = true;
    return err_fermeture_;
  }

 private:
  bool Interrompu() {
    if (!interrompre_ || (bascule_ = !bascule_) == false) return false;
    errno = EINTR;
    return true;
  }

  std::string donnees_;
  std::vector<size_t> blocs_;  // sizes of successive reads, in a cycle
  size_t bloc_ = 0;
  size_t position_ = 0;
  size_t echec_lecture_ = static_cast<size_t>(-1);
  int err_lecture_ = 0;
  size_t echec_ecriture_ = static_cast<size_t>(-1);
  int err_ecriture_ = 0;
  size_t limite_ecriture_ = static_cast<size_t>(-1);
  int err_fermeture_ = 0;
  bool interrompre_ = false;
  bool bascule_ = false;
  std::shared_ptr<TemoinCanal> temoin_ = std::make_shared<TemoinCanal>();
};

}  // namespace essai

#endif  // TESTS_PLATEFORME_FLUX_CANAL_ESSAI_H_
