// The built server (or a copy of it), loaded for one test with its two
// registration entry points.
#ifndef TESTS_SERVER_ENREGISTREMENT_SERVEUR_CHARGE_H_
#define TESTS_SERVER_ENREGISTREMENT_SERVEUR_CHARGE_H_

#include <gtest/gtest.h>

#include <string>

#include "plateforme/com.h"
#include "plateforme/noyau.h"

namespace essai {

inline const std::string kOustrane = std::string(QUELVAR_REPERTOIRE_BINAIRES) + "/Oustrane.so";

// Loads the module at chemin; unloads it when the object ends. Not copied.
class ServeurCharge {
 public:
  explicit ServeurCharge(const std::string& chemin = kOustrane)
      : module(LoadLibraryA(chemin.c_str())) {
    EXPECT_NE(module, nullptr) << chemin;
    if (module == nullptr) return;
    enregistrer = reinterpret_cast<LPFNREGISTRATION>(GetProcAddress(module, "DllRegisterServer"));
    desenregistrer =
        reinterpret_cast<LPFNREGISTRATION>(GetProcAddress(module, "DllUnregisterServer"));
    EXPECT_NE(enregistrer, nullptr);
    EXPECT_NE(desenregistrer, nullptr);
  }
  ~ServeurCharge() {
    if (module != nullptr) FreeLibrary(module);
  }
  ServeurCharge(const ServeurCharge&) = delete;
  ServeurCharge& operator=(const ServeurCharge&) = delete;

  bool Pret() const { return enregistrer != nullptr && desenregistrer != nullptr; }
  HRESULT Enregistrer() const { return enregistrer(); }
  HRESULT Desenregistrer() const { return desenregistrer(); }

 private:
  HMODULE module;
  LPFNREGISTRATION enregistrer = nullptr;
  LPFNREGISTRATION desenregistrer = nullptr;
};

}  // namespace essai

#endif  // TESTS_SERVER_ENREGISTREMENT_SERVEUR_CHARGE_H_
