/*
 * Ties one successful CoInitializeEx to one CoUninitialize.
 */
#include "bibliothèques/src/ChargeurCOM.h"

#include "plateforme/com.h"

ChargeurCOM::ChargeurCOM(const ModeDemarrage& mode) {
  DWORD modele;
  switch (mode) {
    case Appartement:
      modele = COINIT_APARTMENTTHREADED;
      break;
    case MultiFil:
      modele = COINIT_MULTITHREADED;
      break;
    default:
      throw ModeDemarrageInvalide();
  }
  // S_FALSE counts as success and is balanced by the destructor, which does not run after a throw.
  if (FAILED(CoInitializeEx(nullptr, modele))) throw ErreurChargement();
}

ChargeurCOM::~ChargeurCOM() { CoUninitialize(); }
