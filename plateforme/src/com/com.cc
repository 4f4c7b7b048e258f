// The runtime's exported calls: argument checks and the order of the steps,
// over Appartement, CheminServeur, ServeursCharges and TexteGuid.
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "com/appartement.h"
#include "com/chemin_serveur.h"
#include "com/serveurs_charges.h"
#include "com/texte_guid.h"
#include "plateforme/com.h"

using plateforme::com::Appartement;
using plateforme::com::kLongueurTexteGuid;
using plateforme::com::ServeursCharges;

extern "C" {

const IID IID_IUnknown = {
    0x00000000u, 0x0000u, 0x0000u, {0xC0u, 0x00u, 0x00u, 0x00u, 0x00u, 0x00u, 0x00u, 0x46u}};
const IID IID_IClassFactory = {
    0x00000001u, 0x0000u, 0x0000u, {0xC0u, 0x00u, 0x00u, 0x00u, 0x00u, 0x00u, 0x00u, 0x46u}};
const GUID GUID_NULL = {0u, 0u, 0u, {0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u}};

HRESULT WINAPI CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit) {
  // COINIT_MULTITHREADED is zero, so it needs no place in the mask: it is simply the absence of
  // COINIT_APARTMENTTHREADED.
  constexpr DWORD kConnus =
      COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE | COINIT_SPEED_OVER_MEMORY;
  if (pvReserved != nullptr || (dwCoInit & ~kConnus) != 0) return E_INVALIDARG;
  // Only the apartment bit goes further; the other two accepted flags change nothing here.
  return Appartement::Entrer(dwCoInit & COINIT_APARTMENTTHREADED);
}

HRESULT WINAPI CoInitialize(LPVOID pvReserved) {
  return CoInitializeEx(pvReserved, COINIT_APARTMENTTHREADED);
}

void WINAPI CoUninitialize(void) {
  // Servers are swept only when Quitter answers true; otherwise the table is left alone.
  if (!Appartement::Quitter()) return;
  if (ServeursCharges* serveurs = ServeursCharges::SiFaite()) serveurs->LibererInutilises();
}

HRESULT WINAPI CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, LPVOID pvReserved, REFIID riid,
                                LPVOID* ppv) {
  // *ppv is cleared before the remaining checks, so their early returns leave the caller a null
  // pointer, and ObtenirClasse gets the null *ppv it requires.
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  if (!Appartement::EstDedans()) return CO_E_NOTINITIALIZED;
  // No remote servers: a server description has nowhere to go.
  if (pvReserved != nullptr) return E_INVALIDARG;
  // Other context bits may accompany the in-process one: CLSCTX_INPROC_SERVER |
  // CLSCTX_LOCAL_SERVER passes, CLSCTX_LOCAL_SERVER alone is refused.
  if ((dwClsContext & CLSCTX_INPROC_SERVER) == 0) return REGDB_E_CLASSNOTREG;
  // The path, the table and a new entry are allocated: exhausted memory is
  // a result, as the platform has it, not an exception out of a C call.
  try {
    std::string chemin;
    HRESULT resultat = plateforme::com::CheminServeur(rclsid, &chemin);
    // A class whose path cannot be found ends here, before the table of servers is made or
    // touched.
    if (FAILED(resultat)) return resultat;
    return ServeursCharges::Instance().ObtenirClasse(chemin, rclsid, riid, ppv);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT WINAPI CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext,
                                REFIID riid, LPVOID* ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  if (!Appartement::EstDedans()) return CO_E_NOTINITIALIZED;
  if ((dwClsContext & CLSCTX_INPROC_SERVER) == 0) return REGDB_E_CLASSNOTREG;
  try {
    std::string chemin;
    HRESULT resultat = plateforme::com::CheminServeur(rclsid, &chemin);
    if (FAILED(resultat)) return resultat;
    // CreerObjet obtains the factory and uses it under one hold of the table's lock; calling
    // CoGetClassObject and then CreateInstance from here would leave a gap in which a sweep could
    // unload the server.
    return ServeursCharges::Instance().CreerObjet(chemin, rclsid, pUnkOuter, riid, ppv);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

void WINAPI CoFreeUnusedLibraries(void) {
  // The same sweep as in CoUninitialize, but without asking Appartement first.
  if (ServeursCharges* serveurs = ServeursCharges::SiFaite()) serveurs->LibererInutilises();
}

LPVOID WINAPI CoTaskMemAlloc(SIZE_T cb) {
  // A zero-byte request still gets a block of its own.
  return std::malloc(cb == 0 ? 1 : cb);
}

// Pairs with the malloc in CoTaskMemAlloc, and so also frees the text from StringFromCLSID; null
// does nothing.
void WINAPI CoTaskMemFree(LPVOID pv) { std::free(pv); }

int WINAPI StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax) {
  // cchMax counts characters, terminator included: 39 is enough, while 38 returns 0 with the
  // buffer untouched.
  if (lpsz == nullptr || cchMax < kLongueurTexteGuid + 1) return 0;
  std::string texte = plateforme::com::TexteGuid(rguid);
  // The text is plain ASCII, so widening each char gives the right UTF-16 unit.
  for (int i = 0; i < kLongueurTexteGuid; ++i) lpsz[i] = static_cast<OLECHAR>(texte[i]);
  lpsz[kLongueurTexteGuid] = u'\0';
  return kLongueurTexteGuid + 1;
}

HRESULT WINAPI StringFromCLSID(REFCLSID rclsid, LPOLESTR* lplpsz) {
  if (lplpsz == nullptr) return E_INVALIDARG;
  *lplpsz = nullptr;
  // Room for 39 characters, the least StringFromGUID2 accepts; the caller owns the block and frees
  // it with CoTaskMemFree.
  auto* texte = static_cast<LPOLESTR>(CoTaskMemAlloc((kLongueurTexteGuid + 1) * sizeof(OLECHAR)));
  if (texte == nullptr) return E_OUTOFMEMORY;
  StringFromGUID2(rclsid, texte, kLongueurTexteGuid + 1);
  *lplpsz = texte;
  return S_OK;
}

HRESULT WINAPI CLSIDFromString(LPCOLESTR lpsz, LPCLSID pclsid) {
  if (pclsid == nullptr) return E_INVALIDARG;
  // A null text gets the same answer as a malformed one, and *pclsid keeps its old value in both
  // cases.
  if (lpsz == nullptr || !plateforme::com::LireTexteGuid(lpsz, pclsid)) return CO_E_CLASSSTRING;
  return S_OK;
}

BOOL WINAPI IsEqualGUID(REFGUID rguid1, REFGUID rguid2) {
  // The fields (4 + 2 + 2 + 8 bytes) leave no padding, so comparing bytes compares values.
  return std::memcmp(&rguid1, &rguid2, sizeof(GUID)) == 0 ? TRUE : FALSE;
}

}  // extern "C"
