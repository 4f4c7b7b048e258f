// The in-process servers that the runtime has loaded.
#ifndef PLATEFORME_COM_SERVEURS_CHARGES_H_
#define PLATEFORME_COM_SERVEURS_CHARGES_H_

#include <map>
#include <mutex>
#include <string>

#include "plateforme/com.h"

namespace plateforme::com {

// The process-wide table of servers, each loaded once by its absolute path
// and holding one module reference of the runtime's own until
// LibererInutilises finds that its DllCanUnloadNow allows unloading.
//
// Thread-safe. One recursive lock is held while a server's code runs on the
// runtime's behalf (DllGetClassObject, the factory's CreateInstance,
// DllCanUnloadNow), so that no server is unloaded between handing out a
// factory and the object that factory makes; a server may call back into
// the runtime on the same thread.
class ServeursCharges {
 public:
  // The table, made by the first call. Throws std::bad_alloc when it
  // cannot be made.
  static ServeursCharges& Instance();
  // The table when it was made, else null: for the calls that must not
  // fail, and have nothing to do before it exists.
  static ServeursCharges* SiFaite();

  ServeursCharges(const ServeursCharges&) = delete;
  ServeursCharges& operator=(const ServeursCharges&) = delete;

  // Asks the server at `chemin` (absolute) for the class object of `clsid`
  // with interface `riid`, loading the server first if needed, through
  // ChargerServeurA: it is loaded only once examined and trusted. Results:
  // the server's own; CO_E_DLLNOTFOUND when the file is missing;
  // HRESULT_FROM_WIN32(ERROR_UNTRUSTED_MOUNT_POINT) when someone else could
  // have changed it; E_ACCESSDENIED when it cannot be reached or read;
  // HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE) when its path without
  // links is too long to open, of ERROR_BAD_PATHNAME for too many links;
  // E_OUTOFMEMORY when memory ran out while loading it;
  // HRESULT_FROM_WIN32(ERROR_TOO_MANY_OPEN_FILES) when no file descriptor
  // was left to open it; CO_E_ERRORINDLL when it cannot be loaded or lacks
  // DllGetClassObject. REQUIRES: *ppv is NULL.
  HRESULT ObtenirClasse(const std::string& chemin, REFCLSID clsid, REFIID riid, void** ppv);

  // As CoCreateInstance once the server is known: the factory's
  // CreateInstance, then the factory released, all under the lock.
  // REQUIRES: *ppv is NULL.
  HRESULT CreerObjet(const std::string& chemin, REFCLSID clsid, IUnknown* exterieur, REFIID riid,
                     void** ppv);

  // Unloads every server whose DllCanUnloadNow answers S_OK. A server that
  // does not export it stays. Allocates nothing, and never throws.
  void LibererInutilises();

 private:
  struct Serveur {
    HMODULE module;  // the runtime's reference, given back with FreeLibrary
    LPFNGETCLASSOBJECT obtenir_classe;
    LPFNCANUNLOADNOW peut_decharger;  // may be null
  };

  ServeursCharges() = default;

  // The loaded server at `chemin`, loading it if needed; null with
  // *resultat set on failure. REQUIRES: mutex_ held.
  Serveur* Trouver(const std::string& chemin, HRESULT* resultat);

  std::recursive_mutex mutex_;
  std::map<std::string, Serveur> serveurs_;  // by path; guarded by mutex_
};

}  // namespace plateforme::com

#endif  // PLATEFORME_COM_SERVEURS_CHARGES_H_
