#include "com/serveurs_charges.h"

#include <atomic>

#include "plateforme/confiance.h"
#include "plateforme/noyau.h"

namespace plateforme::com {

namespace {

// The table once made; read by the calls that must not make it.
std::atomic<ServeursCharges*> table{nullptr};

// The result for a server that ChargerServeurA did not load, `erreur` its
// last error: the examination's code (the file missing, refused, out of
// reach) or the loader's.
HRESULT DeEchecChargement(DWORD erreur) {
  switch (erreur) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return CO_E_DLLNOTFOUND;
    case ERROR_ACCESS_DENIED:
      return E_ACCESSDENIED;
    case ERROR_NOT_ENOUGH_MEMORY:
      return E_OUTOFMEMORY;
    case ERROR_UNTRUSTED_MOUNT_POINT:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BAD_PATHNAME:
    // A process out of file descriptors has a sound server file.
    case ERROR_TOO_MANY_OPEN_FILES:
      return HRESULT_FROM_WIN32(erreur);
    default:
      return CO_E_ERRORINDLL;
  }
}

}  // namespace

ServeursCharges& ServeursCharges::Instance() {
  // Never destroyed: servers may still be released from destructors at exit.
  static ServeursCharges* serveurs = [] {
    auto* fait = new ServeursCharges;
    table.store(fait, std::memory_order_release);
    return fait;
  }();
  return *serveurs;
}

ServeursCharges* ServeursCharges::SiFaite() { return table.load(std::memory_order_acquire); }

ServeursCharges::Serveur* ServeursCharges::Trouver(const std::string& chemin, HRESULT* resultat) {
  auto it = serveurs_.find(chemin);
  if (it != serveurs_.end()) return &it->second;
  // The file examined is the file loaded (ChargerServeurA), and nothing
  // but an examination that found it trusted lets the load go on.
  HMODULE module = ChargerServeurA(chemin.c_str());
  if (module == nullptr) {
    *resultat = DeEchecChargement(GetLastError());
    return nullptr;
  }
  auto obtenir = reinterpret_cast<LPFNGETCLASSOBJECT>(GetProcAddress(module, "DllGetClassObject"));
  if (obtenir == nullptr) {
    FreeLibrary(module);
    *resultat = CO_E_ERRORINDLL;
    return nullptr;
  }
  auto peut = reinterpret_cast<LPFNCANUNLOADNOW>(GetProcAddress(module, "DllCanUnloadNow"));
  try {
    return &serveurs_.emplace(chemin, Serveur{module, obtenir, peut}).first->second;
  } catch (...) {
    FreeLibrary(module);  // the table would hold the only record of it
    throw;
  }
}

HRESULT ServeursCharges::ObtenirClasse(const std::string& chemin, REFCLSID clsid, REFIID riid,
                                       void** ppv) {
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
  std::lock_guard<std::recursive_mutex> verrou(mutex_);
  void* fabrique = nullptr;
  HRESULT resultat = ObtenirClasse(chemin, clsid, IID_IClassFactory, &fabrique);
  if (FAILED(resultat)) return resultat;
  if (fabrique == nullptr) return E_UNEXPECTED;
  auto* classe = static_cast<IClassFactory*>(fabrique);
  resultat = classe->CreateInstance(exterieur, riid, ppv);
  classe->Release();
  if (FAILED(resultat)) *ppv = nullptr;
  return resultat;
}

void ServeursCharges::LibererInutilises() {
  // A few at a time in a fixed array: this runs from CoUninitialize, which
  // may not fail, so it allocates nothing.
  constexpr size_t kParPassage = 16;
  for (;;) {
    HMODULE a_liberer[kParPassage];
    size_t nombre = 0;
    {
      std::lock_guard<std::recursive_mutex> verrou(mutex_);
      for (auto it = serveurs_.begin(); it != serveurs_.end() && nombre < kParPassage;) {
        const Serveur& serveur = it->second;
        if (serveur.peut_decharger != nullptr && serveur.peut_decharger() == S_OK) {
          a_liberer[nombre++] = serveur.module;
          it = serveurs_.erase(it);
        } else {
          ++it;
        }
      }
    }
    // Outside the lock and out of the table: the servers' destructors may
    // call the runtime, and a server asked for meanwhile is loaded afresh
    // (the loader keeps the same code while any reference remains).
    for (size_t i = 0; i < nombre; ++i) FreeLibrary(a_liberer[i]);
    if (nombre < kParPassage) return;
  }
}

}  // namespace plateforme::com
