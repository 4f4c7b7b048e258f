/*
 * Polls until the buffer is down to its limit, which wins over abandonment.
 */
#include "client/AttentePlace.h"

#include "plateforme/noyau.h"

bool AttendreDrainage(const ParametresFil& fil) {
  while (fil.tampon->Taille() > fil.limite) {
    if (fil.abandonne.load(std::memory_order_acquire)) return false;
    Sleep(0);
  }
  return true;
}
