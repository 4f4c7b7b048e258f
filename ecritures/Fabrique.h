/* The class factory of the character translator: an IClassFactory object
 * with its own reference count, counted among the module's objects while it
 * lives, so that the module stays loaded under a factory still held. Its
 * methods are safe from any thread. */
#ifndef ECRITURES_FABRIQUE_H_
#define ECRITURES_FABRIQUE_H_

#include "plateforme/com.h"

/* A new factory asked for riid: S_OK with the caller holding the only
 * reference; E_NOINTERFACE with NULL in *ppv for riid other than IID_IUnknown
 * and IID_IClassFactory; E_OUTOFMEMORY with *ppv unwritten.
 * REQUIRES: ppv is not NULL. */
HRESULT CreerFabrique(REFIID riid, void** ppv);

#endif /* ECRITURES_FABRIQUE_H_ */
