/*
 * Implements CreateEventA and SetEvent over an object with one signalled flag. SetEvent finds the
 * object through the handle table, raises the flag and wakes the arbiter's sleepers; Prendre reads
 * the flag and, for an automatic event, lowers it.
 */
#include "noyau/evenement.h"

#include "noyau/arbitre.h"
#include "noyau/table_poignees.h"
#include "plateforme/noyau.h"

namespace plateforme::noyau {

ObjetEvenement::ObjetEvenement(Remise remise, EtatInitial etat)
    : Objet(TypeObjet::kEvenement),
      manuel_(remise == Remise::kManuelle),
      signale_(etat == EtatInitial::kSignale) {}

void ObjetEvenement::Signaler() {
  Arbitre& arbitre = Arbitre::Instance();
  std::lock_guard<std::mutex> verrou(arbitre.verrou());
  // Signals are not counted: after two SetEvent calls on an automatic event, one Prendre returns
  // true and the next false.
  if (signale_) return;
  signale_ = true;
  arbitre.Reveiller();
}

// Takes no lock itself: the caller must hold the arbiter's, or two waiters could both consume one
// automatic signal.
bool ObjetEvenement::Prendre() {
  const bool pris = signale_;
  if (!manuel_) signale_ = false;
  return pris;
}

}  // namespace plateforme::noyau

using plateforme::noyau::ObjetEvenement;
using plateforme::noyau::TablePoignees;
using plateforme::noyau::TypeObjet;

namespace {

BOOL Appliquer(HANDLE hEvent, void (ObjetEvenement::*action)()) {
  TablePoignees::Reference ref = TablePoignees::Instance().Trouver(hEvent);
  // The downcast is valid because objet is asked for kEvenement.
  auto* evenement = static_cast<ObjetEvenement*>(ref.objet(TypeObjet::kEvenement));
  if (evenement == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  (evenement->*action)();
  return TRUE;
}

}  // namespace

extern "C" {

HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES, BOOL bManualReset, BOOL bInitialState,
                           LPCSTR lpName) {
  // Any nonzero BOOL counts as true, so 2 also selects manual reset.
  const auto remise = bManualReset != FALSE ? ObjetEvenement::Remise::kManuelle
                                            : ObjetEvenement::Remise::kAutomatique;
  const auto etat = bInitialState != FALSE ? ObjetEvenement::EtatInitial::kSignale
                                           : ObjetEvenement::EtatInitial::kBaisse;
  return TablePoignees::Instance().Creer(lpName, [&] { return new ObjetEvenement(remise, etat); });
}

BOOL WINAPI SetEvent(HANDLE hEvent) { return Appliquer(hEvent, &ObjetEvenement::Signaler); }

}  // extern "C"
