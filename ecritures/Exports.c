/*
 * Forwards each entry point of the module to the function that does its work; only the class
 * request tests its arguments first, the null ppv before the class identifier.
 */
#include "Exports.h"

#include "Compteurs.h"
#include "Enregistrement.h"
#include "Fabrique.h"
#include "shared/contrat.h"

HRESULT STDMETHODCALLTYPE DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
  if (ppv == NULL) return E_POINTER;
  if (!IsEqualGUID(rclsid, &CLSID_TraductionUnicodeHtml)) return CLASS_E_CLASSNOTAVAILABLE;
  return CreerFabrique(riid, ppv);
}

HRESULT STDMETHODCALLTYPE DllCanUnloadNow(void) { return CompteursNuls() ? S_OK : S_FALSE; }

HRESULT STDMETHODCALLTYPE DllRegisterServer(void) { return EnregistrerTraduction(); }

HRESULT STDMETHODCALLTYPE DllUnregisterServer(void) { return DesenregistrerTraduction(); }
