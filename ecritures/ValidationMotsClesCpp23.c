/*
 * Offers the word look-up of MotsClesCpp23 as a reference-counted component object.
 * CreerValidationMotsClesCpp23 allocates it with one reference, has QueryInterface add the
 * caller's, then releases its own. EstMotCle uses no field of the object, so its calls share only
 * constant tables; after creation the reference count is the one field that changes, and it does
 * so atomically.
 */
#include "ValidationMotsClesCpp23.h"

#include <stdatomic.h>
#include <stdlib.h>

#include "Compteurs.h"
#include "MotsClesCpp23.h"

typedef struct Validation {
  IValidationMotsCles interface; /* first, so that both addresses agree */
  atomic_ulong references;
} Validation;

static HRESULT STDMETHODCALLTYPE QueryInterface(IValidationMotsCles* This, REFIID riid,
                                                void** ppv) {
  if (ppv == NULL) return E_POINTER;
  if (IsEqualGUID(riid, &IID_IUnknown) || IsEqualGUID(riid, &IID_IValidationMotsCles)) {
    This->lpVtbl->AddRef(This);
    *ppv = This;
    return S_OK;
  }
  *ppv = NULL;
  return E_NOINTERFACE;
}

static ULONG STDMETHODCALLTYPE AddRef(IValidationMotsCles* This) {
  Validation* v = (Validation*)This;
  return (ULONG)(atomic_fetch_add(&v->references, 1) + 1);
}

static ULONG STDMETHODCALLTYPE Release(IValidationMotsCles* This) {
  Validation* v = (Validation*)This;
  const unsigned long reste = atomic_fetch_sub(&v->references, 1) - 1;
  /* Only the call that brings the count down to 0 sees 0 here, so the object is freed and taken
     off the module's count once. */
  if (reste == 0) {
    free(v);
    CompteurObjetsMoins();
  }
  return (ULONG)reste;
}

/* As Oustrane's validator answers: *trouve written whenever it can be, a
 * null word refused with E_POINTER. */
static HRESULT STDMETHODCALLTYPE EstMotCle(IValidationMotsCles* This, const char* mot,
                                           BYTE* trouve) {
  (void)This;
  if (trouve == NULL) return E_POINTER;
  *trouve = 0;
  /* Must come before the look-up, which reads mot[0] without a check. */
  if (mot == NULL) return E_POINTER;
  *trouve = EstMotCleCpp23(mot) ? 1 : 0;
  return S_OK;
}

static const IValidationMotsClesVtbl kTable = {QueryInterface, AddRef, Release, EstMotCle};

HRESULT CreerValidationMotsClesCpp23(REFIID riid, void** ppv) {
  *ppv = NULL;
  Validation* v = malloc(sizeof *v);
  /* *ppv already holds NULL at this point, unlike in CreerFabrique, which leaves it unwritten when
     malloc fails. */
  if (v == NULL) return E_OUTOFMEMORY;
  v->interface.lpVtbl = &kTable;
  atomic_init(&v->references, 1);
  CompteurObjetsPlus();
  const HRESULT hr = QueryInterface(&v->interface, riid, ppv);
  Release(&v->interface);
  return hr;
}
