/*
 * Gives class factories their reference count, their usual interface answer and a LockServer that
 * moves the module count instead of their own.
 */
#include "bibliothèques/src/FabriqueBase.h"

#include "bibliothèques/src/CompteurModule.h"

ULONG STDMETHODCALLTYPE FabriqueBase::AddRef() { return static_cast<ULONG>(++compte); }

ULONG STDMETHODCALLTYPE FabriqueBase::Release() {
  // Kept in a local, since compte no longer exists after delete this.
  const LONG reste = --compte;
  if (reste == 0) delete this;
  return static_cast<ULONG>(reste);
}

HRESULT STDMETHODCALLTYPE FabriqueBase::LockServer(BOOL fLock) {
  if (fLock) {
    CompteurModule::Instance().Incrementer();
  } else {
    CompteurModule::Instance().Decrementer();
  }
  return S_OK;
}

HRESULT FabriqueBase::RepondreFabrique(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IClassFactory) {
    *ppv = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}
