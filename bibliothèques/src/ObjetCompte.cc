/*
 * Ties the module count to object lifetime: the last Release runs the destructor, which gives the
 * unit back.
 */
#include "bibliothèques/src/ObjetCompte.h"

#include "bibliothèques/src/CompteurModule.h"

ObjetCompte::ObjetCompte() : compte(1) { CompteurModule::Instance().Incrementer(); }

ObjetCompte::~ObjetCompte() { CompteurModule::Instance().Decrementer(); }

ULONG STDMETHODCALLTYPE ObjetCompte::AddRef() { return static_cast<ULONG>(++compte); }

ULONG STDMETHODCALLTYPE ObjetCompte::Release() {
  // Read before delete this, which ends compte.
  const LONG reste = --compte;
  if (reste == 0) delete this;
  return static_cast<ULONG>(reste);
}
