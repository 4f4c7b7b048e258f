// An in-process server for the runtime and registration tests. Its
// DllCanUnloadNow answers S_OK only while no object lives and no server
// lock is held, so tests steer it with objects and LockServer. Built with
// SERVEUR_REFUS, its registration exports fail with E_FAIL. As it is
// mapped, it appends a byte to the file QUELVAR_ESSAI_TEMOIN names, when
// that is set: the tests of trust see by it that its code ran.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "essai.h"
#include "plateforme/noyau.h"
#include "plateforme/registre.h"
#include "support/InconnuFactice.h"

// C linkage keeps the entry points' names unmangled and default visibility keeps them exported
// even from a module built with hidden symbols, so that a loader can find them by name.
#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

__attribute__((constructor)) void Temoigner() {
  const char* temoin = std::getenv("QUELVAR_ESSAI_TEMOIN");
  if (temoin == nullptr) return;
  int fd = open(temoin, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  if (write(fd, "x", 1) < 0) {
  }
  close(fd);
}

// Both counters belong to the loaded module and are shared by its objects and factories. They are
// atomic because clients create and release from several threads.
std::atomic<LONG> vivants{0};
std::atomic<LONG> verrous{0};

class ObjetEssai : public essai::Compte<IEssai, IID_IEssai> {
 public:
  ObjetEssai() { ++vivants; }
  ~ObjetEssai() override { --vivants; }
  LONG STDMETHODCALLTYPE Vivants() override { return vivants; }
};

// What a factory does when asked for an object.
enum class Creation { Objets, Refus };

// A factory does not count in `vivants`: a client that holds one keeps the server loaded through
// LockServer, not through the reference itself.
class Fabrique : public essai::Compte<IClassFactory, IID_IClassFactory> {
 public:
  explicit Fabrique(Creation creation) : creation_(creation) {}
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* exterieur, REFIID riid, void** ppv) override {
    if (creation_ == Creation::Refus) return kRefusFabrique;
    if (exterieur != nullptr) return CLASS_E_NOAGGREGATION;
    auto* objet = new (std::nothrow) ObjetEssai;
    if (objet == nullptr) return E_OUTOFMEMORY;
    HRESULT hr = objet->QueryInterface(riid, ppv);
    // Drops the creation reference. On success the caller's reference from QueryInterface remains;
    // when `riid` is refused this destroys the object, so `vivants` returns to its former value.
    objet->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL verrouiller) override {
    verrous += verrouiller ? 1 : -1;
    return S_OK;
  }

 private:
  Creation creation_;
};

// Unused when SERVEUR_REFUS compiles out both callers. The identifier's text is plain ASCII, so
// narrowing it character by character loses nothing.
[[maybe_unused]] std::string CleClasse() {
  LPOLESTR texte = nullptr;
  StringFromCLSID(CLSID_EssaiObjet, &texte);
  std::string cle = "CLSID\\";
  for (LPOLESTR c = texte; c && *c; ++c) cle += static_cast<char>(*c);
  CoTaskMemFree(texte);
  return cle;
}

}  // namespace

EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  if (clsid != CLSID_EssaiObjet && clsid != CLSID_EssaiRefus) return CLASS_E_CLASSNOTAVAILABLE;
  auto* fabrique =
      new (std::nothrow) Fabrique(clsid == CLSID_EssaiRefus ? Creation::Refus : Creation::Objets);
  if (fabrique == nullptr) return E_OUTOFMEMORY;
  HRESULT hr = fabrique->QueryInterface(riid, ppv);
  fabrique->Release();
  return hr;
}

EXPORT HRESULT DllCanUnloadNow(void) { return vivants == 0 && verrous == 0 ? S_OK : S_FALSE; }

// Registers CLSID_EssaiObjet with this file's path.
EXPORT HRESULT DllRegisterServer(void) {
#ifdef SERVEUR_REFUS
  return E_FAIL;
#else
  HMODULE module = nullptr;
  char chemin[4096];
  // The module is found from the address of a function inside it, whatever name it was loaded
  // under. UNCHANGED_REFCOUNT means that no FreeLibrary is owed.
  if (!GetModuleHandleExA(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCSTR>(&DllRegisterServer), &module)) {
    return E_FAIL;
  }
  DWORD longueur = GetModuleFileNameA(module, chemin, sizeof chemin);
  // A length equal to the buffer's size means that the path was truncated.
  if (longueur == 0 || longueur >= sizeof chemin) return E_FAIL;
  HKEY cle = nullptr;
  std::string sous = CleClasse() + "\\InprocServer32";
  if (RegCreateKeyExA(HKEY_CLASSES_ROOT, sous.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_ALL_ACCESS, nullptr, &cle, nullptr) != ERROR_SUCCESS) {
    return E_FAIL;
  }
  // `longueur` leaves out the terminator; the + 1 stores it with the string.
  LONG erreur =
      RegSetValueExA(cle, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(chemin), longueur + 1);
  RegCloseKey(cle);
  return erreur == ERROR_SUCCESS ? S_OK : E_FAIL;
#endif
}

EXPORT HRESULT DllUnregisterServer(void) {
#ifdef SERVEUR_REFUS
  return E_FAIL;
#else
  std::string classe = CleClasse();
  // The subkey goes first, since RegDeleteKey does not remove a key that still has subkeys.
  if (RegDeleteKeyA(HKEY_CLASSES_ROOT, (classe + "\\InprocServer32").c_str()) != ERROR_SUCCESS ||
      RegDeleteKeyA(HKEY_CLASSES_ROOT, classe.c_str()) != ERROR_SUCCESS) {
    return E_FAIL;
  }
  return S_OK;
#endif
}
