// A built component server (or a copy of it), loaded for one test with its
// four entry points, and the copy of one in a long path that the
// registration tests of both servers load.
#ifndef TESTS_SERVER_ENREGISTREMENT_SERVEUR_CHARGE_H_
#define TESTS_SERVER_ENREGISTREMENT_SERVEUR_CHARGE_H_

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "plateforme/com.h"
#include "plateforme/noyau.h"
#include "support/RepertoireTemporaire.h"

namespace essai {

inline const std::string kOustrane = std::string(QUELVAR_REPERTOIRE_BINAIRES) + "/Oustrane.so";

// Loads the module at chemin; unloads it when the object ends. Not copied.
class ServeurCharge {
 public:
  explicit ServeurCharge(const std::string& chemin = kOustrane)
      : module(LoadLibraryA(chemin.c_str())) {
    EXPECT_NE(module, nullptr) << chemin;
    if (module == nullptr) return;
    obtenir = reinterpret_cast<LPFNGETCLASSOBJECT>(GetProcAddress(module, "DllGetClassObject"));
    dechargeable = reinterpret_cast<LPFNCANUNLOADNOW>(GetProcAddress(module, "DllCanUnloadNow"));
    enregistrer = reinterpret_cast<LPFNREGISTRATION>(GetProcAddress(module, "DllRegisterServer"));
    desenregistrer =
        reinterpret_cast<LPFNREGISTRATION>(GetProcAddress(module, "DllUnregisterServer"));
  }
  ~ServeurCharge() {
    if (module != nullptr) FreeLibrary(module);
  }
  ServeurCharge(const ServeurCharge&) = delete;
  ServeurCharge& operator=(const ServeurCharge&) = delete;

  // True when the module was loaded with its four entry points.
  bool Pret() const {
    return obtenir != nullptr && dechargeable != nullptr && enregistrer != nullptr &&
           desenregistrer != nullptr;
  }
  // REQUIRES for each: Pret().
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

// A copy of the file source named nom, six folders of 120 bytes below
// dossier: a path of over 700 bytes.
inline std::filesystem::path CopieDansUnLongChemin(const std::filesystem::path& dossier,
                                                   const std::string& source,
                                                   const std::string& nom) {
  std::filesystem::path profond = dossier;
  for (int i = 0; i < 6; ++i) profond /= std::string(120, static_cast<char>('a' + i));
  CreerDossiers(profond);
  std::filesystem::copy_file(source, profond / nom);
  return profond / nom;
}

}  // namespace essai

#endif  // TESTS_SERVER_ENREGISTREMENT_SERVEUR_CHARGE_H_
