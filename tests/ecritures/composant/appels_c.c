/*
 * Forwards each call through the function table the object itself points to, passing the object as
 * the explicit first argument that C++ would supply as this, and returns the callee's result
 * unchanged. The pointer given must be non-null and already of the interface named in the body,
 * since void* converts without any check.
 */
#include "appels_c.h"

HRESULT AppelQueryInterface(void* objet, const IID* iid, void** ppv) {
  IUnknown* u = objet;
  return u->lpVtbl->QueryInterface(u, iid, ppv);
}

ULONG AppelAddRef(void* objet) {
  IUnknown* u = objet;
  return u->lpVtbl->AddRef(u);
}

ULONG AppelRelease(void* objet) {
  IUnknown* u = objet;
  return u->lpVtbl->Release(u);
}

HRESULT AppelCreateInstance(void* fabrique, void* externe, const IID* iid, void** ppv) {
  IClassFactory* f = fabrique;
  return f->lpVtbl->CreateInstance(f, externe, iid, ppv);
}

HRESULT AppelLockServer(void* fabrique, BOOL verrou) {
  IClassFactory* f = fabrique;
  return f->lpVtbl->LockServer(f, verrou);
}

HRESULT AppelTraduire(void* traduction, DWORD point, TexteHtml* texte) {
  ITraductionUnicodeHtml* t = traduction;
  return t->lpVtbl->Traduire(t, point, texte);
}

HRESULT AppelEstMotCle(void* validation, const char* mot, BYTE* trouve) {
  IValidationMotsCles* v = validation;
  return v->lpVtbl->EstMotCle(v, mot, trouve);
}
