/*
 * Creation goes through the component's static CreerInstance, whose HRESULT reaches the client
 * unchanged; interface queries are answered by RepondreFabrique and lock requests by FabriqueBase,
 * so no logic lives here.
 */
#include "server/FabriqueValidationMotsCles.h"

#include "server/ValidationMotsCles.h"

HRESULT STDMETHODCALLTYPE FabriqueValidationMotsCles::QueryInterface(REFIID riid, void** ppv) {
  return RepondreFabrique(riid, ppv);
}

HRESULT STDMETHODCALLTYPE FabriqueValidationMotsCles::CreateInstance(IUnknown* outer, REFIID riid,
                                                                     void** ppv) {
  return ValidationMotsCles::CreerInstance(outer, riid, ppv);
}

HRESULT STDMETHODCALLTYPE FabriqueValidationMotsCles::LockServer(BOOL fLock) {
  return FabriqueBase::LockServer(fLock);
}
