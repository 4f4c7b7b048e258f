// The built Ecritures.so, loaded for one test with its four entry points.
#ifndef TESTS_ECRITURES_COMPOSANT_MODULE_ECRITURES_H_
#define TESTS_ECRITURES_COMPOSANT_MODULE_ECRITURES_H_

#include <gtest/gtest.h>

#include <string>

#include "plateforme/com.h"
#include "plateforme/noyau.h"

namespace essai {

inline const std::string kEcritures = std::string(QUELVAR_REPERTOIRE_BINAIRES) + "/Ecritures.so";

// Loads the module at chemin; unloads it when the object ends. Not copied.
class ModuleEcritures {
 public:
  explicit ModuleEcritures(const std::string& chemin = kEcritures)
      : module(LoadLibraryA(chemin.c_str())) {
    EXPECT_NE(module, nullptr) << chemin;
    if (module == nullptr) return;
    obtenir = reinterpret_cast<LPFNGETCLASSOBJECT>(GetProcAddress(module, "DllGetClassObject"));
    dechargeable = reinterpret_cast<LPFNCANUNLOADNOW>(GetProcAddress(module, "DllCanUnloadNow"));
    enregistrer = reinterpret_cast<LPFNREGISTRATION>(GetProcAddress(module, "DllRegisterServer"));
    desenregistrer =
        reinterpret_cast<LPFNREGISTRATION>(GetProcAddress(module, "DllUnregisterServer"));
  }
  ~ModuleEcritures() {
    if (module != nullptr) FreeLibrary(module);
  }
  ModuleEcritures(const ModuleEcritures&) = delete;
  ModuleEcritures& operator=(const ModuleEcritures&) = delete;

  bool Pret() const {
    return obtenir != nullptr && dechargeable != nullptr && enregistrer != nullptr &&
           desenregistrer != nullptr;
  }
  HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** ppv) const {
    return obtenir(clsid, iid, ppv);
  }
  HRESULT CanUnloadNow() const { return dechargeable(); }
  HRESULT Enregistrer() const { return enregistrer(); }
  HRESULT Desenregistrer() const { return desenregistrer(); }

 private:
  HMODULE module;
  LPFNGETCLASSOBJECT obtenir = nullptr;
  LPFNCANUNLOADNOW dechargeable = nullptr;
  LPFNREGISTRATION enregistrer = nullptr;
  LPFNREGISTRATION desenregistrer = nullptr;
};

}  // namespace essai

#endif  // TESTS_ECRITURES_COMPOSANT_MODULE_ECRITURES_H_
