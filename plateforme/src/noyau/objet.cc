#include "noyau/objet.h"

#include "noyau/noms.h"

namespace plateforme::noyau {

Objet::~Objet() {
  // Normally gone with the last handle already; this covers an object
  // dropped before it ever got one.
  if (!nom_.empty()) EspaceNoms::Instance().Retirer(nom_, this);
}

void Objet::FermerPoignee() {
  if (poignees_.fetch_sub(1, std::memory_order_acq_rel) == 1 && !nom_.empty()) {
    EspaceNoms::Instance().Retirer(nom_, this);
  }
}

}  // namespace plateforme::noyau
