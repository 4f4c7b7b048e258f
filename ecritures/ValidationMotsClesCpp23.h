/* The keyword validator of C++23: one IValidationMotsCles object, its own
 * reference count, counted among the module's objects while it lives. Its
 * methods are safe from any thread. */
#ifndef ECRITURES_VALIDATION_MOTS_CLES_CPP23_H_
#define ECRITURES_VALIDATION_MOTS_CLES_CPP23_H_

#include "shared/contrat.h"

/* A new validator asked for riid. S_OK with the caller holding the only
 * reference; E_NOINTERFACE with NULL in *ppv for riid other than IID_IUnknown
 * and IID_IValidationMotsCles; E_OUTOFMEMORY with NULL in *ppv.
 * REQUIRES: ppv is not NULL. */
HRESULT CreerValidationMotsClesCpp23(REFIID riid, void** ppv);

#endif /* ECRITURES_VALIDATION_MOTS_CLES_CPP23_H_ */
