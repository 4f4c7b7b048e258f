/* Calls on the server's objects made from C, through the C view of the
 * contract (lpVtbl tables), for the tests of Ecritures.so: every object is
 * passed as an untyped pointer, since the C++ test sees the other view. */
#ifndef TESTS_ECRITURES_COMPOSANT_APPELS_C_H_
#define TESTS_ECRITURES_COMPOSANT_APPELS_C_H_

#include "shared/contrat.h"

PLATEFORME_DEBUT_C

/* IUnknown's three slots, on any of the server's objects. */
HRESULT AppelQueryInterface(void* objet, const IID* iid, void** ppv);
ULONG AppelAddRef(void* objet);
ULONG AppelRelease(void* objet);
/* IClassFactory's two slots, on a factory. */
HRESULT AppelCreateInstance(void* fabrique, void* externe, const IID* iid, void** ppv);
HRESULT AppelLockServer(void* fabrique, BOOL verrou);
/* ITraductionUnicodeHtml's slot, on a translator. */
HRESULT AppelTraduire(void* traduction, DWORD point, TexteHtml* texte);
/* IValidationMotsCles's slot, on a validator. */
HRESULT AppelEstMotCle(void* validation, const char* mot, BYTE* trouve);

PLATEFORME_FIN_C

#endif /* TESTS_ECRITURES_COMPOSANT_APPELS_C_H_ */
