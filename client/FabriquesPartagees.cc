/*
 * Caches one class factory per class identifier and creates each component through it, all under
 * one mutex.
 */
#include "client/FabriquesPartagees.h"

#include "plateforme/com.h"

FabriquesPartagees::~FabriquesPartagees() {
  for (const Fabrique& f : fabriques_) {
    // Unlock first: the call needs the reference that Release gives up.
    f.fabrique->LockServer(FALSE);
    f.fabrique->Release();
  }
}

HRESULT FabriquesPartagees::Creer(const CLSID& clsid, IUnknown** inconnu) {
  *inconnu = nullptr;
  std::lock_guard<std::mutex> verrou(mutex_);
  IClassFactory* fabrique = nullptr;
  for (const Fabrique& f : fabriques_) {
    if (f.clsid == clsid) fabrique = f.fabrique;
  }
  if (fabrique == nullptr) {
    void* obtenue = nullptr;
    const HRESULT hr =
        CoGetClassObject(clsid, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, &obtenue);
    if (FAILED(hr)) return hr;
    if (obtenue == nullptr) return E_POINTER;
    fabrique = static_cast<IClassFactory*>(obtenue);
    // push_back may throw; the new reference is then released, and no server lock has been taken
    // yet.
    try {
      fabriques_.push_back({clsid, fabrique});
    } catch (...) {
      fabrique->Release();
      return E_OUTOFMEMORY;
    }
    fabrique->LockServer(TRUE);
  }
  // Still under mutex_, so creations run one at a time.
  return fabrique->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(inconnu));
}
