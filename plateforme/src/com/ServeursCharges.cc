/*
 * Loads in-process servers by path and asks them for class objects and instances, keeping the
 * loaded modules in one table for the whole process. A request goes through Trouver, which loads
 * the module on first use and later finds it in the table, then calls the entry point kept there.
 * LibererInutilises takes out the servers that say they can go. One recursive mutex guards the
 * table and stays held while those entry points run.
 */
#include "com/ServeursCharges.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

#include "plateforme/noyau.h"

namespace plateforme::com {

ServeursCharges& ServeursCharges::Instance() {
  // Never destroyed: servers may still be released from destructors at exit.
  static ServeursCharges* serveurs = new ServeursCharges;
  return *serveurs;
}

// Called with mutex_ held. *resultat is written only when null is returned, and a failed load
// leaves no entry, so the next request tries again.
ServeursCharges::Serveur* ServeursCharges::Trouver(const std::string& chemin, HRESULT* resultat) {
  auto it = serveurs_.find(chemin);
  if (it != serveurs_.end()) return &it->second;
  if (access(chemin.c_str(), F_OK) != 0) {
    *resultat = errno == EACCES ? E_ACCESSDENIED : CO_E_DLLNOTFOUND;
    return nullptr;
  }
  HMODULE module = LoadLibraryA(chemin.c_str());
  if (module == nullptr) {
    *resultat = GetLastError() == static_cast<DWORD>(ERROR_ACCESS_DENIED) ? E_ACCESSDENIED
                                                                          : CO_E_ERRORINDLL;
    return nullptr;
  }
  auto obtenir = reinterpret_cast<LPFNGETCLASSOBJECT>(GetProcAddress(module, "DllGetClassObject"));
  if (obtenir == nullptr) {
    FreeLibrary(module);
    *resultat = CO_E_ERRORINDLL;
    return nullptr;
  }
  // May be null: LibererInutilises then keeps this server loaded.
  auto peut = reinterpret_cast<LPFNCANUNLOADNOW>(GetProcAddress(module, "DllCanUnloadNow"));
  return &serveurs_.emplace(chemin, Serveur{module, obtenir, peut}).first->second;
}

HRESULT ServeursCharges::ObtenirClasse(const std::string& chemin, REFCLSID clsid, REFIID riid,
                                       void** ppv) {
  // The mutex is recursive because CreerObjet calls this with it already held; a plain one would
  // deadlock there.
  std::lock_guard<std::recursive_mutex> verrou(mutex_);
  HRESULT resultat = S_OK;
  Serveur* serveur = Trouver(chemin, &resultat);
  if (serveur == nullptr) return resultat;
  resultat = serveur->obtenir_classe(clsid, riid, ppv);
  if (FAILED(resultat)) *ppv = nullptr;
  return resultat;
}

HRESULT ServeursCharges::CreerObjet(const std::string& chemin, REFCLSID clsid, IUnknown* exterieur,
                                    REFIID riid, void** ppv) {
  // Held from getting the factory to releasing it, so that another thread's LibererInutilises
  // cannot pick this server in between.
  std::lock_guard<std::recursive_mutex> verrou(mutex_);
  void* fabrique = nullptr;
  HRESULT resultat = ObtenirClasse(chemin, clsid, IID_IClassFactory, &fabrique);
  if (FAILED(resultat)) return resultat;
  // Covers a server that reports success and yet gives no factory.
  if (fabrique == nullptr) return E_UNEXPECTED;
  auto* classe = static_cast<IClassFactory*>(fabrique);
  resultat = classe->CreateInstance(exterieur, riid, ppv);
  classe->Release();
  if (FAILED(resultat)) *ppv = nullptr;
  return resultat;
}

void ServeursCharges::LibererInutilises() {
  std::vector<HMODULE> a_liberer;
  {
    std::lock_guard<std::recursive_mutex> verrou(mutex_);
    for (auto it = serveurs_.begin(); it != serveurs_.end();) {
      const Serveur& serveur = it->second;
      if (serveur.peut_decharger != nullptr && serveur.peut_decharger() == S_OK) {
        a_liberer.push_back(serveur.module);
        it = serveurs_.erase(it);
      } else {
        ++it;
      }
    }
  }
  // Outside the lock and out of the table: the servers' destructors may
  // call the runtime, and a server asked for meanwhile is loaded afresh
  // (the loader keeps the same code while any reference remains).
  for (HMODULE module : a_liberer) FreeLibrary(module);
}

}  // namespace plateforme::com
