/*
 * Builds class factory objects that each carry one creation function, so the code here knows
 * nothing of the class being made. CreerFabrique holds a first reference while QueryInterface
 * takes the caller's, and CreateInstance later hands riid and ppv to the stored function. The
 * factory counts as a module object from its creation until its last Release.
 */
#include "Fabrique.h"

#include <stdatomic.h>
#include <stdlib.h>

#include "Compteurs.h"

typedef struct Fabrique {
  IClassFactory interface; /* first, so that both addresses agree */
  atomic_ulong references;
  CreationObjet creer;
} Fabrique;

static HRESULT STDMETHODCALLTYPE QueryInterface(IClassFactory* This, REFIID riid, void** ppv) {
  if (ppv == NULL) return E_POINTER;
  if (IsEqualGUID(riid, &IID_IUnknown) || IsEqualGUID(riid, &IID_IClassFactory)) {
    This->lpVtbl->AddRef(This);
    *ppv = This;
    return S_OK;
  }
  *ppv = NULL;
  return E_NOINTERFACE;
}

static ULONG STDMETHODCALLTYPE AddRef(IClassFactory* This) {
  Fabrique* f = (Fabrique*)This;
  return (ULONG)(atomic_fetch_add(&f->references, 1) + 1);
}

static ULONG STDMETHODCALLTYPE Release(IClassFactory* This) {
  Fabrique* f = (Fabrique*)This;
  const unsigned long reste = atomic_fetch_sub(&f->references, 1) - 1;
  /* Decided on the value this subtraction returned, not on a second read: when two threads release
     at 2, one gets 1 and the other 0, so only one frees. */
  if (reste == 0) {
    free(f);
    CompteurObjetsMoins();
  }
  return (ULONG)reste;
}

static HRESULT STDMETHODCALLTYPE CreateInstance(IClassFactory* This, IUnknown* pUnkOuter,
                                                REFIID riid, void** ppv) {
  if (ppv == NULL) return E_POINTER;
  if (pUnkOuter != NULL) {
    *ppv = NULL;
    return CLASS_E_NOAGGREGATION;
  }
  return ((Fabrique*)This)->creer(riid, ppv);
}

static HRESULT STDMETHODCALLTYPE LockServer(IClassFactory* This, BOOL fLock) {
  (void)This;
  if (fLock) {
    CompteurVerrousPlus();
  } else {
    CompteurVerrousMoins();
  }
  return S_OK;
}

static const IClassFactoryVtbl kTable = {QueryInterface, AddRef, Release, CreateInstance,
                                         LockServer};

HRESULT CreerFabrique(CreationObjet creer, REFIID riid, void** ppv) {
  Fabrique* f = malloc(sizeof *f);
  if (f == NULL) return E_OUTOFMEMORY;
  f->interface.lpVtbl = &kTable;
  atomic_init(&f->references, 1);
  f->creer = creer;
  CompteurObjetsPlus();
  const HRESULT hr = QueryInterface(&f->interface, riid, ppv);
  /* Gives up the creator's own reference: after success the count goes from 2 to 1, after
     E_NOINTERFACE from 1 to 0, which frees the factory. */
  Release(&f->interface);
  return hr;
}
