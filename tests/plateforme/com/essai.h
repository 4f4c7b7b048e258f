// What the test servers and the tests that drive them agree on.
#ifndef TESTS_PLATEFORME_COM_ESSAI_H_
#define TESTS_PLATEFORME_COM_ESSAI_H_

#include "plateforme/com.h"

// The tests' identifiers, {0E55A1D0-0000-4000-8000-0000000000NN}: one
// pattern, told apart by their last byte n.
constexpr GUID IdentifiantEssai(unsigned char n) {
  return {0x0E55A1D0u, 0x0000u, 0x4000u, {0x80u, 0x00u, 0x00u, 0x00u, 0x00u, 0x00u, 0x00u, n}};
}

// A class whose factory makes objects.
static const CLSID CLSID_EssaiObjet = IdentifiantEssai(0x01);
// A class whose factory refuses to make any, with kRefusFabrique.
static const CLSID CLSID_EssaiRefus = IdentifiantEssai(0x02);
// A class the servers do not serve.
static const CLSID CLSID_EssaiInconnu = IdentifiantEssai(0x03);
// The objects' interface.
static const IID IID_IEssai = IdentifiantEssai(0xFF);

// CLASS_E_NOTLICENSED: what the refusing factory answers.
#define kRefusFabrique ((HRESULT)0x80040112L)

// The objects' one interface. Slot 3: the number of objects of the server
// now alive, this one included.
struct IEssai : public IUnknown {
  virtual LONG STDMETHODCALLTYPE Vivants() = 0;
};

#endif  // TESTS_PLATEFORME_COM_ESSAI_H_
