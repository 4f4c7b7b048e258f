/* The four entry points of Ecritures.so, the server of the translator of
 * characters and the keyword validator of C++23 (Classes.h); the only
 * symbols the module exports. */
#ifndef ECRITURES_EXPORTS_H_
#define ECRITURES_EXPORTS_H_

#include "plateforme/types.h"

#define ECRITURES_EXPORT PLATEFORME_EXTERN_C __attribute__((visibility("default")))

/* A class factory for a class of the table (Classes.h), asked for riid: S_OK with
 * the caller holding the only reference; CLASS_E_CLASSNOTAVAILABLE for
 * another class and E_OUTOFMEMORY when the factory cannot be allocated,
 * *ppv unwritten in both; E_NOINTERFACE with NULL in *ppv for riid other
 * than IID_IUnknown and IID_IClassFactory; E_POINTER for a null ppv. */
ECRITURES_EXPORT HRESULT STDMETHODCALLTYPE DllGetClassObject(REFCLSID rclsid, REFIID riid,
                                                             LPVOID* ppv);
/* S_OK when no object (translator, validator or factory) lives and no server lock is
 * held, else S_FALSE. */
ECRITURES_EXPORT HRESULT STDMETHODCALLTYPE DllCanUnloadNow(void);
/* Registers the table's classes under HKEY_CLASSES_ROOT: S_OK, E_FAIL or
 * E_OUTOFMEMORY (see Enregistrement.h). */
ECRITURES_EXPORT HRESULT STDMETHODCALLTYPE DllRegisterServer(void);
/* Removes what DllRegisterServer wrote: S_OK or E_FAIL. */
ECRITURES_EXPORT HRESULT STDMETHODCALLTYPE DllUnregisterServer(void);

#endif /* ECRITURES_EXPORTS_H_ */
