#include "com/appartement.h"

#include <pthread.h>

#include <atomic>

#include "plateforme/erreurs.h"

namespace plateforme::com {

namespace {

// Threads of the process now in COM.
std::atomic<int> fils_dans_com{0};

// A thread's apartment. Of trivial destruction: a thread_local with a
// destructor has it registered on the thread's first use, and the C library
// ends the process when that registration finds no memory.
struct EtatFil {
  int entrees = 0;  // successful Entrer not yet balanced
  DWORD modele = 0;
};

constinit thread_local EtatFil etat;

// A thread that ends while still in COM leaves the process count, so that
// the last CoUninitialize of the others is still recognised as the last:
// the key's value is set while the thread is inside, and its destructor
// runs when the thread ends.
void FinDeFil(void*) { fils_dans_com.fetch_sub(1); }

// The key, made by the first call; null when the system had none to give.
const pthread_key_t* CleDeFin() {
  static pthread_key_t cle;
  static const bool faite = pthread_key_create(&cle, FinDeFil) == 0;
  return faite ? &cle : nullptr;
}

}  // namespace

HRESULT Appartement::Entrer(DWORD modele) {
  if (etat.entrees > 0) {
    if (etat.modele != modele) return RPC_E_CHANGED_MODE;
    ++etat.entrees;
    return S_FALSE;
  }
  // Any non-null value will do; the key's slot may need memory.
  const pthread_key_t* cle = CleDeFin();
  if (cle == nullptr || pthread_setspecific(*cle, &etat) != 0) return E_OUTOFMEMORY;
  etat.entrees = 1;
  etat.modele = modele;
  fils_dans_com.fetch_add(1);
  return S_OK;
}

bool Appartement::Quitter() {
  if (etat.entrees == 0) return false;
  if (--etat.entrees > 0) return false;
  // The key was set by the matching Entrer: clearing it cannot fail.
  pthread_setspecific(*CleDeFin(), nullptr);
  return fils_dans_com.fetch_sub(1) == 1;
}

bool Appartement::EstDedans() { return etat.entrees > 0; }

}  // namespace plateforme::com
