/*
 * Creates the validator object and hands out its interface pointer, each successful query adding
 * one reference in ObjetCompte. CreerInstance relies on that same query for its result and for
 * *ppv.
 */
#include "server/ValidationMotsCles.h"

#include <new>

HRESULT STDMETHODCALLTYPE ValidationMotsCles::QueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IValidationMotsCles) {
    *ppv = static_cast<IValidationMotsCles*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE ValidationMotsCles::AddRef() { return ObjetCompte::AddRef(); }

ULONG STDMETHODCALLTYPE ValidationMotsCles::Release() { return ObjetCompte::Release(); }

HRESULT ValidationMotsCles::CreerInstance(IUnknown* outer, REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  if (outer != nullptr) return CLASS_E_NOAGGREGATION;
  ValidationMotsCles* objet = new (std::nothrow) ValidationMotsCles;
  if (objet == nullptr) return E_OUTOFMEMORY;
  const HRESULT hr = objet->QueryInterface(riid, ppv);
  // Must follow the query: released earlier, the object would be gone before its use. Here it
  // survives only if QueryInterface added the caller's reference.
  objet->Release();
  return hr;
}
