/*
 * Implements the module's entry points over the component table. DllGetClassObject searches the
 * rows for a class and asks that row's factory for the interface, while the two registration
 * exports share one walk that pairs each row with its prepared texts. Each export first checks
 * ObjetsModulePrets(), before it touches the module-wide objects.
 */
#include "server/Exports.h"

#include <cstddef>
#include <span>

#include "bibliothèques/src/CompteurModule.h"
#include "bibliothèques/src/Enregistrement.h"
#include "server/ChainesEnregistrement.h"
#include "server/Composants.h"
#include "server/ObjetsModule.h"

namespace {

// Calls etape(row, texts) for each component in the table's order. The
// first failure ends the walk and is the result; else the last step's
// result, S_OK for no component. REQUIRES: ObjetsModulePrets().
template <class Etape>
HRESULT ParcourirComposants(Etape etape) {
  const std::span<const DescriptionComposant> composants = Composants();
  const ChainesEnregistrement& chaines = ChainesEnregistrement::Instance();
  HRESULT hr = S_OK;
  for (std::size_t i = 0; i < composants.size(); ++i) {
    hr = etape(composants[i], chaines.composants[i]);
    // Nothing is rolled back: if the second row fails, the first keeps what its step did.
    if (FAILED(hr)) break;
  }
  return hr;
}

}  // namespace

HRESULT STDMETHODCALLTYPE DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
  if (ppv == nullptr) return E_POINTER;
  if (!ObjetsModulePrets()) return E_OUTOFMEMORY;
  for (const DescriptionComposant& composant : Composants()) {
    if (rclsid != *composant.clsid) continue;
    FabriqueBase* fabrique = composant.allouerFabrique();
    if (fabrique == nullptr) return E_OUTOFMEMORY;
    const HRESULT hr = fabrique->QueryInterface(riid, ppv);
    // Drops the reference that came with the allocation. After a successful QueryInterface the
    // caller's own reference remains; after a failed one this frees the factory.
    fabrique->Release();
    return hr;
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT STDMETHODCALLTYPE DllCanUnloadNow(void) {
  // DllGetClassObject refuses under the same condition, so no factory was handed out that could
  // keep the module loaded.
  if (!ObjetsModulePrets()) return S_OK;
  return CompteurModule::Instance().EstNul() ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE DllRegisterServer(void) {
  if (!ObjetsModulePrets()) return E_OUTOFMEMORY;
  const std::string& nomModule = ChainesEnregistrement::Instance().nomModule;
  return ParcourirComposants([&nomModule](const DescriptionComposant& composant,
                                          const ChainesEnregistrement::Composant& textes) {
    return EnregistrerServeur(nomModule, *composant.clsid, textes.nomConvivial,
                              textes.progIdIndependant, textes.progId, composant.modeleThreads);
  });
}

HRESULT STDMETHODCALLTYPE DllUnregisterServer(void) {
  if (!ObjetsModulePrets()) return E_OUTOFMEMORY;
  // Removal needs neither the module name nor the threading model, only the class identifier and
  // both ProgIDs.
  return ParcourirComposants(
      [](const DescriptionComposant& composant, const ChainesEnregistrement::Composant& textes) {
        return DesenregistrerServeur(*composant.clsid, textes.progIdIndependant, textes.progId);
      });
}
