// A kernel event with manual or automatic reset.
//
// Its state changes only under the arbiter's lock, and every change that
// signals it wakes the sleepers; an automatic event is reset by the one
// wait that it satisfies. Owned by the handle table; thread-safe.
#ifndef PLATEFORME_NOYAU_EVENEMENT_H_
#define PLATEFORME_NOYAU_EVENEMENT_H_

#include "noyau/objet.h"

namespace plateforme::noyau {

class ObjetEvenement : public Objet {
 public:
  // How the event is reset, and its state when made.
  enum class Remise { kAutomatique, kManuelle };
  enum class EtatInitial { kBaisse, kSignale };

  ObjetEvenement(Remise remise, EtatInitial etat);

  void Signaler();

  bool EstPret() const override { return signale_; }
  bool Prendre() override;

 private:
  const bool manuel_;
  bool signale_;  // under the arbiter's lock
};

}  // namespace plateforme::noyau

#endif  // PLATEFORME_NOYAU_EVENEMENT_H_
