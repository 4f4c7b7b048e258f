/* The classes Ecritures.so serves, as one table: for each, its class
 * identifier, the function that makes an object of it, and the texts its
 * registration writes. DllGetClassObject serves, and DllRegisterServer and
 * DllUnregisterServer walk, whatever the table holds, in its order.
 * Constant data: safe from any thread. */
#ifndef ECRITURES_CLASSES_H_
#define ECRITURES_CLASSES_H_

#include <stddef.h>

#include "plateforme/com.h"

/* Makes a new object asked for riid: S_OK with the caller holding the only
 * reference; E_NOINTERFACE with NULL in *ppv for an interface the object
 * does not offer; E_OUTOFMEMORY with NULL in *ppv.
 * REQUIRES: ppv is not NULL. */
typedef HRESULT (*CreationObjet)(REFIID riid, void** ppv);

typedef struct ClasseServie {
  const CLSID* clsid;
  CreationObjet creer;
  /* In Windows-1252 bytes, as Oustrane's are; the system's own texts. */
  const char* nom;
  const char* progid_independant;
  const char* progid;
} ClasseServie;

/* The translator of characters first, then the keyword validator of
 * C++23: a failed registration keeps the earlier rows' keys. */
extern const ClasseServie kClassesServies[];
extern const size_t kNombreClassesServies;

/* The row of clsid, or NULL when the server does not serve it. */
const ClasseServie* ClasseServieDe(REFCLSID clsid);

#endif /* ECRITURES_CLASSES_H_ */
