/*
 * Passes interface queries to RepondreFabrique and lock requests to FabriqueBase, while
 * CreateInstance hands its arguments unchanged to the component's static CreerInstance and returns
 * that HRESULT as it is.
 */
#include "server/FabriqueTraductionAsciiHtml.h"

#include "server/TraductionAsciiHtml.h"

HRESULT STDMETHODCALLTYPE FabriqueTraductionAsciiHtml::QueryInterface(REFIID riid, void** ppv) {
  return RepondreFabrique(riid, ppv);
}

HRESULT STDMETHODCALLTYPE FabriqueTraductionAsciiHtml::CreateInstance(IUnknown* outer, REFIID riid,
                                                                      void** ppv) {
  return TraductionAsciiHtml::CreerInstance(outer, riid, ppv);
}

HRESULT STDMETHODCALLTYPE FabriqueTraductionAsciiHtml::LockServer(BOOL fLock) {
  return FabriqueBase::LockServer(fLock);
}
