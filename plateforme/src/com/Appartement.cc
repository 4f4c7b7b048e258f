#include "com/Appartement.h"

#include <atomic>

#include "plateforme/erreurs.h"

namespace plateforme::com {

namespace {

// Threads of the process now in COM.
std::atomic<int> fils_dans_com{0};

// A thread's apartment. A thread that ends while still in COM leaves the
// process count, so that the last CoUninitialize of the others is still
// recognised as the last.
struct EtatFil {
  int entrees = 0;  // successful Entrer not yet balanced
  DWORD modele = 0;
  ~EtatFil() {
    if (entrees > 0) fils_dans_com.fetch_sub(1);
  }
};

thread_local EtatFil etat;

}  // namespace

HRESULT Appartement::Entrer(DWORD modele) {
  if (etat.entrees > 0) {
    if (etat.modele != modele) return RPC_E_CHANGED_MODE;
    ++etat.entrees;
    return S_FALSE;
  }
  etat.entrees = 1;
  etat.modele = modele;
  fils_dans_com.fetch_add(1);
  return S_OK;
}

bool Appartement::Quitter() {
  if (etat.entrees == 0) return false;
  if (--etat.entrees > 0) return false;
  return fils_dans_com.fetch_sub(1) == 1;
}

bool Appartement::EstDedans() { return etat.entrees > 0; }

}  // namespace plateforme::com
