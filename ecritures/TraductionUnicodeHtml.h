/* The character translator: one ITraductionUnicodeHtml object, its own
 * reference count, counted among the module's objects while it lives. Its
 * methods are safe from any thread. */
#ifndef ECRITURES_TRADUCTION_UNICODE_HTML_H_
#define ECRITURES_TRADUCTION_UNICODE_HTML_H_

#include "shared/contrat.h"

/* A new translator asked for riid. S_OK with the caller holding the only
 * reference; E_NOINTERFACE with NULL in *ppv for riid other than IID_IUnknown
 * and IID_ITraductionUnicodeHtml; E_OUTOFMEMORY with NULL in *ppv.
 * REQUIRES: ppv is not NULL. */
HRESULT CreerTraductionUnicodeHtml(REFIID riid, void** ppv);

#endif /* ECRITURES_TRADUCTION_UNICODE_HTML_H_ */
