#include "server/Exports.h"

#include "bibliothèques/src/CompteurModule.h"
#include "bibliothèques/src/Enregistrement.h"
#include "server/ChainesEnregistrement.h"
#include "server/ObjetsModule.h"
#include "server/TraductionAsciiHtml.h"
#include "server/ValidationMotsCles.h"
#include "shared/contrat.h"

HRESULT STDMETHODCALLTYPE DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
  if (ppv == nullptr) return E_POINTER;
  if (!ObjetsModulePrets()) return E_OUTOFMEMORY;
  FabriqueBase* fabrique = nullptr;
  if (rclsid == CLSID_ValidationMotsCles) {
    fabrique = FabriqueValidationMotsCles::Allouer();
  } else if (rclsid == CLSID_TraductionAsciiHtml) {
    fabrique = FabriqueTraductionAsciiHtml::Allouer();
  } else {
    return CLASS_E_CLASSNOTAVAILABLE;
  }
  if (fabrique == nullptr) return E_OUTOFMEMORY;
  const HRESULT hr = fabrique->QueryInterface(riid, ppv);
  fabrique->Release();
  return hr;
}

HRESULT STDMETHODCALLTYPE DllCanUnloadNow(void) {
  if (!ObjetsModulePrets()) return S_OK;
  return CompteurModule::Instance().EstNul() ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE DllRegisterServer(void) {
  if (!ObjetsModulePrets()) return E_OUTOFMEMORY;
  const ChainesEnregistrement& c = ChainesEnregistrement::Instance();
  const HRESULT hr =
      EnregistrerServeur(c.nomModule, CLSID_ValidationMotsCles, c.nomConvivialValidation,
                         c.progIdIndependantValidation, c.progIdValidation, nullptr);
  if (FAILED(hr)) return hr;
  return EnregistrerServeur(c.nomModule, CLSID_TraductionAsciiHtml, c.nomConvivialTraduction,
                            c.progIdIndependantTraduction, c.progIdTraduction, nullptr);
}

HRESULT STDMETHODCALLTYPE DllUnregisterServer(void) {
  if (!ObjetsModulePrets()) return E_OUTOFMEMORY;
  const ChainesEnregistrement& c = ChainesEnregistrement::Instance();
  const HRESULT hr = DesenregistrerServeur(CLSID_ValidationMotsCles, c.progIdIndependantValidation,
                                           c.progIdValidation);
  if (FAILED(hr)) return hr;
  return DesenregistrerServeur(CLSID_TraductionAsciiHtml, c.progIdIndependantTraduction,
                               c.progIdTraduction);
}
