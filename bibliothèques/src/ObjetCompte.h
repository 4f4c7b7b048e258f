// The reference-counted base of the component objects: one count per object,
// starting at 1, and one unit of the module count held from construction to
// destruction.
//
// The object is owned by its references; the Release that brings the count
// to 0 deletes it. The count itself is not guarded: each object is used by
// one thread at a time. Never copied.
#ifndef BIBLIOTHEQUES_OBJET_COMPTE_H_
#define BIBLIOTHEQUES_OBJET_COMPTE_H_

#include "plateforme/com.h"

class ObjetCompte : public virtual IUnknown {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override = 0;
  // The count after the increment.
  ULONG STDMETHODCALLTYPE AddRef() override;
  // The count after the decrement; 0 once the object has been deleted.
  ULONG STDMETHODCALLTYPE Release() override;
  virtual ~ObjetCompte();

  ObjetCompte(const ObjetCompte&) = delete;
  ObjetCompte& operator=(const ObjetCompte&) = delete;

 protected:
  ObjetCompte();

 private:
  LONG compte;
};

#endif  // BIBLIOTHEQUES_OBJET_COMPTE_H_
