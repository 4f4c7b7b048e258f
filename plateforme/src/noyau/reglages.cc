/*
 * Parses the environment once, in a function-local static that concurrent first callers share.
 */
#include "noyau/reglages.h"

#include <cstdlib>

namespace plateforme::noyau {

const Reglages& ReglagesProcessus() {
  static const Reglages reglages = LireReglages(std::getenv(kVariable));
  return reglages;
}

}  // namespace plateforme::noyau
