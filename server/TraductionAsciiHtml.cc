/*
 * Creates the translator object and answers its interface queries, with lifetime left to
 * ObjetCompte's reference count. CreerInstance goes through QueryInterface, so an unsupported riid
 * fails there too.
 */
#include "server/TraductionAsciiHtml.h"

#include <new>

HRESULT STDMETHODCALLTYPE TraductionAsciiHtml::QueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_ITraductionAsciiHtml) {
    *ppv = static_cast<ITraductionAsciiHtml*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE TraductionAsciiHtml::AddRef() { return ObjetCompte::AddRef(); }

ULONG STDMETHODCALLTYPE TraductionAsciiHtml::Release() { return ObjetCompte::Release(); }

HRESULT TraductionAsciiHtml::CreerInstance(IUnknown* outer, REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  if (outer != nullptr) return CLASS_E_NOAGGREGATION;
  TraductionAsciiHtml* objet = new (std::nothrow) TraductionAsciiHtml;
  if (objet == nullptr) return E_OUTOFMEMORY;
  const HRESULT hr = objet->QueryInterface(riid, ppv);
  // Gives up the creation reference: after a successful query the count falls from 2 to 1, the
  // caller's; after a refusal it reaches 0.
  objet->Release();
  return hr;
}
