/*
 * Connects the module's four entry points to the code behind them and keeps no state of its own. A
 * class request finds its table row, whose creation function goes into a new factory, so
 * DllGetClassObject treats each class alike.
 */
#include "Exports.h"

#include "Classes.h"
#include "Compteurs.h"
#include "Enregistrement.h"
#include "Fabrique.h"

HRESULT STDMETHODCALLTYPE DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
  if (ppv == NULL) return E_POINTER;
  const ClasseServie* classe = ClasseServieDe(rclsid);
  if (classe == NULL) return CLASS_E_CLASSNOTAVAILABLE;
  return CreerFabrique(classe->creer, riid, ppv);
}

HRESULT STDMETHODCALLTYPE DllCanUnloadNow(void) { return CompteursNuls() ? S_OK : S_FALSE; }

HRESULT STDMETHODCALLTYPE DllRegisterServer(void) { return EnregistrerClasses(); }

HRESULT STDMETHODCALLTYPE DllUnregisterServer(void) { return DesenregistrerClasses(); }
