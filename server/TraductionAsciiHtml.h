// The character translator as a component object: its reference count (ObjetCompte)
// and its method (MoteurTraductionAsciiHtml), answering IID_IUnknown and
// IID_ITraductionAsciiHtml with one identity.
//
// Made only by CreerInstance and owned by its references; the Release that
// brings the count to 0 deletes it. Used by one thread at a time.
#ifndef SERVER_TRADUCTION_ASCII_HTML_H_
#define SERVER_TRADUCTION_ASCII_HTML_H_

#include "bibliothèques/src/ObjetCompte.h"
#include "server/FabriqueComposant.h"
#include "server/MoteurTraductionAsciiHtml.h"

// Two IUnknown bases by design: the virtual one under ObjetCompte and the one
// at the root of the interface. The overrides below serve both, and
// QueryInterface names the interface's one as the identity, so the ambiguity
// the compiler warns of is never used.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winaccessible-base"
class TraductionAsciiHtml : public virtual ObjetCompte, public virtual MoteurTraductionAsciiHtml {
 public:
  // Stores the object's ITraductionAsciiHtml pointer in *ppv with a reference
  // added for IID_IUnknown and IID_ITraductionAsciiHtml (the same pointer for
  // both); NULL and E_NOINTERFACE for any other identifier; E_POINTER for a
  // null ppv.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // Makes an object and asks it for riid, leaving the caller the only
  // reference. CLASS_E_NOAGGREGATION for a non-null outer and E_OUTOFMEMORY
  // when the object cannot be allocated, *ppv unwritten in both; E_POINTER
  // for a null ppv; the result of QueryInterface otherwise (the object is
  // destroyed again when it fails).
  static HRESULT CreerInstance(IUnknown* outer, REFIID riid, void** ppv);

 private:
  TraductionAsciiHtml() = default;
  ~TraductionAsciiHtml() override = default;
};
#pragma GCC diagnostic pop

// Its class factory.
using FabriqueTraductionAsciiHtml = FabriqueComposant<TraductionAsciiHtml>;

#endif  // SERVER_TRADUCTION_ASCII_HTML_H_
