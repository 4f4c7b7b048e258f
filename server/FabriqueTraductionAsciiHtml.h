// The class factory of TraductionAsciiHtml: CreateInstance makes a new
// component object. Made by DllGetClassObject; owned by its references.
// Used by one thread at a time.
#ifndef SERVER_FABRIQUE_TRADUCTION_ASCII_HTML_H_
#define SERVER_FABRIQUE_TRADUCTION_ASCII_HTML_H_

#include "bibliothèques/src/FabriqueBase.h"

class FabriqueTraductionAsciiHtml : public FabriqueBase {
 public:
  FabriqueTraductionAsciiHtml() = default;

  // Itself for IID_IUnknown and IID_IClassFactory; else NULL and
  // E_NOINTERFACE; E_POINTER for a null ppv.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  // TraductionAsciiHtml::CreerInstance(outer, riid, ppv).
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override;
  HRESULT STDMETHODCALLTYPE LockServer(BOOL fLock) override;
};

#endif  // SERVER_FABRIQUE_TRADUCTION_ASCII_HTML_H_
