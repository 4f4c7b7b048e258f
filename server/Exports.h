// The four entry points of the server, with C linkage; the only symbols the
// module exports.
#ifndef SERVER_EXPORTS_H_
#define SERVER_EXPORTS_H_

#include "plateforme/types.h"

#define OUSTRANE_EXPORT PLATEFORME_EXTERN_C __attribute__((visibility("default")))

// A class factory for a class of Composants(), asked for riid: S_OK with the
// caller holding the only reference; CLASS_E_CLASSNOTAVAILABLE for another
// class, E_OUTOFMEMORY when the factory cannot be allocated, *ppv unwritten
// in both; E_NOINTERFACE with NULL in *ppv for riid other than IID_IUnknown
// and IID_IClassFactory; E_POINTER for a null ppv.
OUSTRANE_EXPORT HRESULT STDMETHODCALLTYPE DllGetClassObject(REFCLSID rclsid, REFIID riid,
                                                            LPVOID* ppv);
// S_OK when no component object lives and no server lock is held, else
// S_FALSE.
OUSTRANE_EXPORT HRESULT STDMETHODCALLTYPE DllCanUnloadNow(void);
// Registers the components under HKEY_CLASSES_ROOT, one after the other in
// the order of Composants(): S_OK, or E_FAIL from the first that failed (the
// later ones are not attempted: the translator, when the validator failed).
OUSTRANE_EXPORT HRESULT STDMETHODCALLTYPE DllRegisterServer(void);
// Removes the registrations in the same order: S_OK, or E_FAIL from the
// first that failed (the later ones are left: the translator's keys, when the
// validator's removal failed).
OUSTRANE_EXPORT HRESULT STDMETHODCALLTYPE DllUnregisterServer(void);

#endif  // SERVER_EXPORTS_H_
