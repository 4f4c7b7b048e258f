// The class factory of one component class Objet: CreateInstance makes a new
// object through Objet::CreerInstance. The factories of the server's
// components differ only by that class.
//
// Made only by Allouer (DllGetClassObject calls it) and owned by its
// references; the Release that brings the count to 0 deletes it. Used by one
// thread at a time. Never copied.
#ifndef SERVER_FABRIQUE_COMPOSANT_H_
#define SERVER_FABRIQUE_COMPOSANT_H_

#include <new>

#include "bibliothèques/src/FabriqueBase.h"

template <class Objet>
class FabriqueComposant : public FabriqueBase {
 public:
  // A new factory whose one reference the caller owns; NULL when it cannot
  // be allocated.
  static FabriqueBase* Allouer() { return new (std::nothrow) FabriqueComposant; }

  // Itself for IID_IUnknown and IID_IClassFactory; else NULL and
  // E_NOINTERFACE; E_POINTER for a null ppv.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    return RepondreFabrique(riid, ppv);
  }
  // Objet::CreerInstance(outer, riid, ppv).
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    return Objet::CreerInstance(outer, riid, ppv);
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL fLock) override {
    return FabriqueBase::LockServer(fLock);
  }

 private:
  FabriqueComposant() = default;
};

#endif  // SERVER_FABRIQUE_COMPOSANT_H_
