// The common base of the class factories: a reference count starting at 1
// and LockServer on the module count. Factories themselves do not count in
// the module count.
//
// A factory is owned by its references; the Release that brings the count to
// 0 deletes it. The count is not guarded: each factory is used by one thread
// at a time. Never copied.
#ifndef BIBLIOTHEQUES_FABRIQUE_BASE_H_
#define BIBLIOTHEQUES_FABRIQUE_BASE_H_

#include "plateforme/com.h"

class FabriqueBase : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override = 0;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override = 0;
  // Takes (fLock non-zero) or gives back one unit of the module count;
  // always S_OK. Nothing tracks who took a lock, so calls need not balance.
  HRESULT STDMETHODCALLTYPE LockServer(BOOL fLock) override;
  virtual ~FabriqueBase() = default;

  FabriqueBase(const FabriqueBase&) = delete;
  FabriqueBase& operator=(const FabriqueBase&) = delete;

 protected:
  FabriqueBase() : compte(1) {}

  // The usual answer of a factory: itself for IID_IUnknown and
  // IID_IClassFactory (with a reference added), else NULL and E_NOINTERFACE.
  // A null ppv gives E_POINTER.
  HRESULT RepondreFabrique(REFIID riid, void** ppv);

 private:
  LONG compte;
};

#endif  // BIBLIOTHEQUES_FABRIQUE_BASE_H_
