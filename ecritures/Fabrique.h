/* The class factory of one of the server's classes: an IClassFactory object
 * with its own reference count and the function that makes the class's
 * objects, counted among the module's objects while it lives, so that the
 * module stays loaded under a factory still held. Its methods are safe from
 * any thread. */
#ifndef ECRITURES_FABRIQUE_H_
#define ECRITURES_FABRIQUE_H_

#include "Classes.h"
#include "plateforme/com.h"

/* A new factory of the objects that creer makes, asked for riid: S_OK with
 * the caller holding the only reference; E_NOINTERFACE with NULL in *ppv for riid other than
 * IID_IUnknown and IID_IClassFactory; E_OUTOFMEMORY with *ppv unwritten. REQUIRES: ppv is not NULL.
 */
HRESULT CreerFabrique(CreationObjet creer, REFIID riid, void** ppv);

#endif /* ECRITURES_FABRIQUE_H_ */
