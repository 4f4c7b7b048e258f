// The class factory of ValidationMotsCles: CreateInstance makes a new
// component object. Made by DllGetClassObject; owned by its references.
// Used by one thread at a time.
#ifndef SERVER_FABRIQUE_VALIDATION_MOTS_CLES_H_
#define SERVER_FABRIQUE_VALIDATION_MOTS_CLES_H_

#include "bibliothèques/src/FabriqueBase.h"

class FabriqueValidationMotsCles : public FabriqueBase {
 public:
  FabriqueValidationMotsCles() = default;

  // Itself for IID_IUnknown and IID_IClassFactory; else NULL and
  // E_NOINTERFACE; E_POINTER for a null ppv.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  // ValidationMotsCles::CreerInstance(outer, riid, ppv).
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override;
  HRESULT STDMETHODCALLTYPE LockServer(BOOL fLock) override;
};

#endif  // SERVER_FABRIQUE_VALIDATION_MOTS_CLES_H_
