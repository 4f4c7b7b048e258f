/*
 * Implements the translator object, which holds a method table pointer and a reference count but
 * no translation state, so Traduire ignores This. Traduire checks its arguments, then has
 * TexteDuPoint fill the caller's buffer and return the length. Creation keeps a temporary
 * reference while QueryInterface judges riid; dropping it frees the object if riid was refused.
 */
#include "TraductionUnicodeHtml.h"

#include <stdatomic.h>
#include <stdlib.h>
#include <string.h>

#include "Compteurs.h"
#include "TableEcritures.h"

typedef struct Traduction {
  ITraductionUnicodeHtml interface; /* first, so that both addresses agree */
  atomic_ulong references;
} Traduction;

static HRESULT STDMETHODCALLTYPE QueryInterface(ITraductionUnicodeHtml* This, REFIID riid,
                                                void** ppv) {
  if (ppv == NULL) return E_POINTER;
  if (IsEqualGUID(riid, &IID_IUnknown) || IsEqualGUID(riid, &IID_ITraductionUnicodeHtml)) {
    This->lpVtbl->AddRef(This);
    *ppv = This;
    return S_OK;
  }
  *ppv = NULL;
  return E_NOINTERFACE;
}

static ULONG STDMETHODCALLTYPE AddRef(ITraductionUnicodeHtml* This) {
  Traduction* t = (Traduction*)This;
  return (ULONG)(atomic_fetch_add(&t->references, 1) + 1);
}

static ULONG STDMETHODCALLTYPE Release(ITraductionUnicodeHtml* This) {
  Traduction* t = (Traduction*)This;
  /* The atomic subtraction returns the count before it, hence the - 1; a single Release sees zero,
     and that one frees the object. */
  const unsigned long reste = atomic_fetch_sub(&t->references, 1) - 1;
  if (reste == 0) {
    free(t);
    CompteurObjetsMoins();
  }
  return (ULONG)reste;
}

static HRESULT STDMETHODCALLTYPE Traduire(ITraductionUnicodeHtml* This, DWORD point,
                                          TexteHtml* texte) {
  (void)This;
  /* Surrogates are not characters, and 0x10FFFF is the last code point; the test upholds
     TexteDuPoint's precondition and leaves texte unwritten on refusal. */
  if (texte == NULL || point > 0x10FFFFu || (point >= 0xD800u && point <= 0xDFFFu)) {
    return E_INVALIDARG;
  }
  texte->longueur = TexteDuPoint(point, texte->caracteres);
  return S_OK;
}

static const ITraductionUnicodeHtmlVtbl kTable = {QueryInterface, AddRef, Release, Traduire};

HRESULT CreerTraductionUnicodeHtml(REFIID riid, void** ppv) {
  *ppv = NULL;
  Traduction* t = malloc(sizeof *t);
  if (t == NULL) return E_OUTOFMEMORY;
  t->interface.lpVtbl = &kTable;
  atomic_init(&t->references, 1);
  CompteurObjetsPlus();
  const HRESULT hr = QueryInterface(&t->interface, riid, ppv);
  Release(&t->interface);
  return hr;
}
