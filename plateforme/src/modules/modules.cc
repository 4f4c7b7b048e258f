// LoadLibraryA, GetProcAddress, FreeLibrary, GetModuleHandleA,
// GetModuleHandleExA, GetModuleFileNameA and RaisonDernierChargementA: the
// argument checks and error codes, over TableModules.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "modules/noms_module.h"
#include "modules/table_modules.h"
#include "plateforme/langue.h"
#include "plateforme/noyau.h"
#include "texte_du_fil.h"

namespace {

using plateforme::modules::CheminAbsolu;
using plateforme::modules::CheminExecutable;
using plateforme::modules::Comparaison;
using plateforme::modules::Duree;
using plateforme::modules::NomsCandidats;
using plateforme::modules::TableModules;

// Why the calling thread's last failed load failed, for tools to print.
constinit plateforme::TexteDuFil raison_chargement;

std::string RepertoireExecutable() {
  return std::filesystem::path(CheminExecutable()).parent_path().string();
}

HMODULE Echec(DWORD erreur, std::string raison) {
  raison_chargement.Noter(raison);
  SetLastError(erreur);
  return nullptr;
}

// Copies `texte` as GetModuleFileNameA does: its length when it fits with
// its terminator, else cut to `taille` bytes with the terminator, `taille`
// returned and ERROR_INSUFFICIENT_BUFFER.
DWORD CopierTexte(std::string_view texte, LPSTR tampon, DWORD taille) {
  if (tampon == nullptr && taille != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (taille == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (texte.size() < taille) {
    std::memcpy(tampon, texte.data(), texte.size());
    tampon[texte.size()] = '\0';
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(texte.size());
  }
  std::memcpy(tampon, texte.data(), taille - 1);
  tampon[taille - 1] = '\0';
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return taille;
}

// A name with a slash is a path; anything else is a file name.
bool EstChemin(LPCSTR nom) { return std::strchr(nom, '/') != nullptr; }

HMODULE TrouverParNom(LPCSTR nom, uint32_t increment) {
  if (EstChemin(nom)) {
    return TableModules::Instance().TrouverParNom(NomsCandidats(CheminAbsolu(nom)),
                                                  Comparaison::CheminComplet, increment);
  }
  return TableModules::Instance().TrouverParNom(NomsCandidats(nom), Comparaison::NomDeFichier,
                                                increment);
}

}  // namespace

extern "C" {

HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName) {
  if (lpLibFileName == nullptr) return Echec(ERROR_INVALID_PARAMETER, _("no module name"));
  if (*lpLibFileName == '\0') return Echec(ERROR_MOD_NOT_FOUND, _("empty module name"));
  TableModules& table = TableModules::Instance();
  DWORD erreur = ERROR_MOD_NOT_FOUND;
  std::string raison;
  if (EstChemin(lpLibFileName)) {
    // A path names exactly one file; no search.
    HMODULE module = table.Charger(CheminAbsolu(lpLibFileName), &erreur, &raison);
    return module != nullptr ? module : Echec(erreur, std::move(raison));
  }
  // A bare name: a module of that name already loaded, then the executable's
  // own directory, and nowhere else (neither the current directory nor the
  // loader's search path, which a user could plant a file in).
  std::vector<std::string> candidats = NomsCandidats(lpLibFileName);
  if (HMODULE module = table.TrouverParNom(candidats, Comparaison::NomDeFichier, 1)) return module;
  std::string repertoire = RepertoireExecutable();
  raison = std::string(lpLibFileName) + ": not found in " + repertoire;
  for (const auto& candidat : candidats) {
    std::string chemin = repertoire + "/" + candidat;
    if (access(chemin.c_str(), F_OK) != 0) continue;
    HMODULE module = table.Charger(chemin, &erreur, &raison);
    return module != nullptr ? module : Echec(erreur, std::move(raison));
  }
  return Echec(ERROR_MOD_NOT_FOUND, std::move(raison));
}

void* WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
  if (lpProcName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // An ordinal (a value in the low word): modules here export by name only.
  if (reinterpret_cast<uintptr_t>(lpProcName) <= 0xFFFFu) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  DWORD erreur = ERROR_INVALID_HANDLE;
  void* adresse = TableModules::Instance().Symbole(hModule, lpProcName, &erreur);
  if (adresse == nullptr) SetLastError(erreur);
  return adresse;
}

BOOL WINAPI FreeLibrary(HMODULE hLibModule) {
  if (!TableModules::Instance().Dereferencer(hLibModule)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName) {
  HMODULE module = lpModuleName == nullptr ? TableModules::Instance().Executable()
                                           : TrouverParNom(lpModuleName, 0);
  if (module == nullptr) SetLastError(ERROR_MOD_NOT_FOUND);
  return module;
}

BOOL WINAPI GetModuleHandleExA(DWORD dwFlags, LPCSTR lpModuleName, HMODULE* phModule) {
  constexpr DWORD kConnus = GET_MODULE_HANDLE_EX_FLAG_PIN |
                            GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT |
                            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS;
  constexpr DWORD kExclusifs =
      GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
  if (phModule == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *phModule = nullptr;
  bool par_adresse = (dwFlags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) != 0;
  if ((dwFlags & ~kConnus) != 0 || (dwFlags & kExclusifs) == kExclusifs ||
      (par_adresse && lpModuleName == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  TableModules& table = TableModules::Instance();
  HMODULE module = par_adresse               ? table.TrouverParAdresse(lpModuleName)
                   : lpModuleName == nullptr ? table.Executable()
                                             : TrouverParNom(lpModuleName, 0);
  if (module == nullptr) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return FALSE;
  }
  if ((dwFlags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT) == 0) {
    const Duree duree =
        (dwFlags & GET_MODULE_HANDLE_EX_FLAG_PIN) != 0 ? Duree::Permanent : Duree::Dechargeable;
    if (!table.Referencer(module, duree)) {
      // Unloaded by another thread in the meantime.
      SetLastError(ERROR_MOD_NOT_FOUND);
      return FALSE;
    }
  }
  *phModule = module;
  return TRUE;
}

DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize) {
  TableModules& table = TableModules::Instance();
  if (hModule == nullptr) hModule = table.Executable();
  std::string chemin;
  if (hModule == nullptr || !table.Chemin(hModule, &chemin)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return CopierTexte(chemin, lpFilename, nSize);
}

DWORD WINAPI RaisonDernierChargementA(LPSTR lpBuffer, DWORD nSize) {
  if (raison_chargement.Vue().empty()) return 0;
  return CopierTexte(raison_chargement.Vue(), lpBuffer, nSize);
}

}  // extern "C"
