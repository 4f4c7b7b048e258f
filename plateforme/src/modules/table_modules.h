// The modules of the process as HMODULEs. A handle is a number of this table,
// never an address: an unknown or stale handle is refused, it cannot crash.
#ifndef PLATEFORME_MODULES_TABLE_MODULES_H_
#define PLATEFORME_MODULES_TABLE_MODULES_H_

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "plateforme/types.h"

namespace plateforme::modules {

// What TrouverParNom compares a candidate with: a loaded module's file
// name, or its absolute path.
enum class Comparaison { NomDeFichier, CheminComplet };

// Whether a module goes with its last reference, or stays loaded for
// good (not loaded by us, or pinned).
enum class Duree { Dechargeable, Permanent };

// The process-wide table of modules that have been handed out as HMODULEs.
// Each entry owns exactly one reference of the dynamic loader, so that the
// loader's own count decides when code really leaves the process; the
// entry's `compte` counts the LoadLibraryA references not yet given back.
// Modules that the table did not load (the executable, the libraries it was
// linked with) are entered on first look-up and are never unloaded.
//
// Thread-safe. The loader is always called without the table's lock held,
// so that a module's constructors and destructors may call back into it.
class TableModules {
 public:
  static TableModules& Instance();

  TableModules(const TableModules&) = delete;
  TableModules& operator=(const TableModules&) = delete;

  // Loads the file at `chemin` (absolute) or, when it is loaded already,
  // takes one more reference on it. On failure returns nullptr and sets
  // *erreur (ERROR_MOD_NOT_FOUND: no such file or a dependency missing;
  // ERROR_BAD_FORMAT: not a loadable module; ERROR_ACCESS_DENIED;
  // ERROR_PROC_NOT_FOUND: an imported symbol missing) and *raison.
  HMODULE Charger(const std::string& chemin, DWORD* erreur, std::string* raison);

  // The loaded module whose file name (or, by Comparaison::CheminComplet,
  // whose absolute path) matches one of `candidats` without regard to case, with
  // `increment` LoadLibraryA references added; nullptr when none matches.
  HMODULE TrouverParNom(const std::vector<std::string>& candidats, Comparaison comparaison,
                        uint32_t increment);

  // The module that holds `adresse`, or nullptr.
  HMODULE TrouverParAdresse(const void* adresse);

  // The executable's module.
  HMODULE Executable();

  // Adds one reference (Duree::Dechargeable), or pins the module so that
  // it is never unloaded (Duree::Permanent). False when the handle is
  // unknown.
  bool Referencer(HMODULE module, Duree duree);

  // Gives back one reference; the module is unloaded with the last one.
  // False when the handle is unknown.
  bool Dereferencer(HMODULE module);

  // The address of the symbol `nom` that the module itself defines (not one
  // of its dependencies). nullptr with *erreur ERROR_INVALID_HANDLE or
  // ERROR_PROC_NOT_FOUND.
  void* Symbole(HMODULE module, const char* nom, DWORD* erreur);

  // The module's absolute path; false when the handle is unknown.
  bool Chemin(HMODULE module, std::string* chemin);

 private:
  struct Module {
    void* dl;            // the loader's reference owned by this entry
    void* lien;          // the loader's link_map, the module's identity
    std::string chemin;  // absolute path
    uint32_t compte;     // LoadLibraryA references not yet given back
    bool permanent;      // never unloaded: not loaded by us, or pinned
  };

  TableModules() = default;

  // Enters the module of loader reference `dl` (consumed) with `increment`
  // references, or adds them to its entry. nullptr if `dl` has no link map.
  HMODULE Adopter(void* dl, const std::string& chemin, uint32_t increment, Duree duree);

  std::mutex mutex_;
  std::unordered_map<uintptr_t, Module> modules_;  // guarded by mutex_
  std::unordered_map<void*, uintptr_t> par_lien_;  // guarded by mutex_
  uintptr_t suivant_ = 0;                          // guarded by mutex_
};

}  // namespace plateforme::modules

#endif  // PLATEFORME_MODULES_TABLE_MODULES_H_
