// What the test servers and the tests that drive them agree on.
#ifndef TESTS_PLATEFORME_COM_ESSAI_H_
#define TESTS_PLATEFORME_COM_ESSAI_H_

#include "plateforme/com.h"

// A class whose factory makes objects.
// {0E55A1D0-0000-4000-8000-000000000001}
static const CLSID CLSID_EssaiObjet = {
    0x0E55A1D0u, 0x0000u, 0x4000u, {0x80u, 0x00u, 0x00u, 0x00u, 0x00u, 0x00u, 0x00u, 0x01u}};
// A class whose factory refuses to make any, with kRefusFabrique.
// {0E55A1D0-0000-4000-8000-000000000002}
static const CLSID CLSID_EssaiRefus = {
    0x0E55A1D0u, 0x0000u, 0x4000u, {0x80u, 0x00u, 0x00u, 0x00u, 0x00u, 0x00u, 0x00u, 0x02u}};
// A class the servers do not serve.
// {0E55A1D0-0000-4000-8000-000000000003}
static const CLSID CLSID_EssaiInconnu = {
    0x0E55A1D0u, 0x0000u, 0x4000u, {0x80u, 0x00u, 0x00u, 0x00u, 0x00u, 0x00u, 0x00u, 0x03u}};
// {0E55A1D0-0000-4000-8000-0000000000FF}
static const IID IID_IEssai = {
    0x0E55A1D0u, 0x0000u, 0x4000u, {0x80u, 0x00u, 0x00u, 0x00u, 0x00u, 0x00u, 0x00u, 0xFFu}};

// CLASS_E_NOTLICENSED: what the refusing factory answers.
#define kRefusFabrique ((HRESULT)0x80040112L)

// The objects' one interface. Slot 3: the number of objects of the server
// now alive, this one included.
struct IEssai : public IUnknown {
  virtual LONG STDMETHODCALLTYPE Vivants() = 0;
};

#endif  // TESTS_PLATEFORME_COM_ESSAI_H_
