/*
 * Fixes a wait's deadline once on the steady clock, so that a caller looping on Dormir does not
 * restart its delay at each wake-up.
 */
#include "noyau/arbitre.h"

#include "plateforme/noyau.h"

namespace plateforme::noyau {

Echeance::Echeance(DWORD delai)
    : infinie_(delai == INFINITE),
      immediate_(delai == 0),
      moment_(std::chrono::steady_clock::now() + std::chrono::milliseconds(delai)) {}

Arbitre& Arbitre::Instance() {
  static Arbitre* const arbitre = new Arbitre;
  return *arbitre;
}

bool Arbitre::Dormir(std::unique_lock<std::mutex>& verrou, const Echeance& echeance) {
  if (echeance.Infinie()) {
    reveil_.wait(verrou);
    return true;
  }
  if (echeance.Immediate()) return false;
  // False needs both a reported timeout and a clock that has reached the deadline.
  return reveil_.wait_until(verrou, echeance.moment()) == std::cv_status::no_timeout ||
         std::chrono::steady_clock::now() < echeance.moment();
}

}  // namespace plateforme::noyau
