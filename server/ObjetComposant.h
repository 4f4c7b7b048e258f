// A component object: its reference count (ObjetCompte) and its method (the
// implementation base Moteur), answering IID_IUnknown and Moteur's interface
// with one identity. Moteur derives virtually from its interface, names it
// Moteur::Interface and gives its identifier from Moteur::Identifiant().
//
// Made only by CreerInstance and owned by its references; the Release that
// brings the count to 0 deletes it. Used by one thread at a time.
#ifndef SERVER_OBJET_COMPOSANT_H_
#define SERVER_OBJET_COMPOSANT_H_

#include <new>

#include "bibliothèques/src/ObjetCompte.h"

// Two IUnknown bases by design: the virtual one under ObjetCompte and the one
// at the root of the interface. The overrides below serve both, and
// QueryInterface names the interface's one as the identity, so the ambiguity
// the compiler warns of is never used.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winaccessible-base"
template <class Moteur>
class ObjetComposant : public virtual ObjetCompte, public virtual Moteur {
 public:
  using Interface = typename Moteur::Interface;

  // Stores the object's Interface pointer in *ppv with a reference added for
  // IID_IUnknown and Moteur::Identifiant() (the same pointer for both); NULL
  // and E_NOINTERFACE for any other identifier; E_POINTER for a null ppv.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    if (riid == IID_IUnknown || riid == Moteur::Identifiant()) {
      *ppv = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ObjetCompte::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return ObjetCompte::Release(); }

  // Makes an object and asks it for riid, leaving the caller the only
  // reference. CLASS_E_NOAGGREGATION for a non-null outer and E_OUTOFMEMORY
  // when the object cannot be allocated, *ppv unwritten in both; E_POINTER
  // for a null ppv; the result of QueryInterface otherwise (the object is
  // destroyed again when it fails).
  static HRESULT CreerInstance(IUnknown* outer, REFIID riid, void** ppv) {
    if (ppv == nullptr) return E_POINTER;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    ObjetComposant* objet = new (std::nothrow) ObjetComposant;
    if (objet == nullptr) return E_OUTOFMEMORY;
    const HRESULT hr = objet->QueryInterface(riid, ppv);
    objet->Release();
    return hr;
  }

 private:
  ObjetComposant() = default;
  ~ObjetComposant() override = default;
};
#pragma GCC diagnostic pop

#endif  // SERVER_OBJET_COMPOSANT_H_
