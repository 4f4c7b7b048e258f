// The IUnknown slots of the tests' stand-in components, written once: a
// stand-in derives from one of these and writes only its own interface's
// methods.
//
// NonCompte<I>: for a stand-in its owner keeps alive (on the test's stack,
// in static storage) and passes by pointer, never giving it away.
// QueryInterface answers the object itself whatever is asked, so that any
// caller's request for the one interface it has succeeds; AddRef and
// Release count nothing (they answer 2 and 1, a count that is never zero).
//
// Compte<I, kIid>: for an object that a server hands out and that lives as
// long as its references. QueryInterface answers IID_IUnknown and kIid,
// adding a reference, and refuses any other identifier with
// E_NOINTERFACE; the last Release deletes the object. Counted atomically,
// so any thread may take or drop a reference.
#ifndef TESTS_SUPPORT_INCONNU_FACTICE_H_
#define TESTS_SUPPORT_INCONNU_FACTICE_H_

#include <atomic>

#include "plateforme/com.h"

namespace essai {

template <class I>
class NonCompte : public I {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** sortie) override {
    *sortie = static_cast<I*>(this);
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
};

// REQUIRES: created with new; born with one reference, its creator's.
template <class I, const IID& kIid>
class Compte : public I {
 public:
  Compte() = default;
  Compte(const Compte&) = delete;
  Compte& operator=(const Compte&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == kIid) {
      *ppv = static_cast<I*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++compte_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG reste = --compte_;
    if (reste == 0) delete this;
    return reste;
  }

 protected:
  virtual ~Compte() = default;

 private:
  std::atomic<ULONG> compte_{1};
};

}  // namespace essai

#endif  // TESTS_SUPPORT_INCONNU_FACTICE_H_
