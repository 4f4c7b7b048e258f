/*
 * Builds and removes the registry keys that link a class identifier, its two ProgIDs and the
 * module's path. Registration first finds the module and derives the key paths, then writes the
 * entries in a fixed order; removal rebuilds the same class path from the identifier. Both turn
 * failures into an HRESULT and undo nothing already done.
 */
#include "bibliothèques/src/Enregistrement.h"

#include <new>

#include "bibliothèques/src/registry.h"
#include "plateforme/erreurs.h"
#include "plateforme/noyau.h"
#include "plateforme/registre.h"

HMODULE ModuleServeur(const std::string& nomModule) {
  // The name alone can miss (the file renamed, or found under its ".so" name)
  // or hit another copy loaded under the same name; an address inside this
  // code always leads to the server's own file.
  HMODULE module = nullptr;
  // FROM_ADDRESS makes the second argument an address inside the module instead of a name.
  // UNCHANGED_REFCOUNT leaves the load count alone, so callers must not pass the handle to
  // FreeLibrary.
  if (GetModuleHandleExA(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCSTR>(&ModuleServeur), &module) &&
      module != nullptr) {
    return module;
  }
  return GetModuleHandleA(nomModule.c_str());
}

HRESULT EnregistrerServeur(const std::string& nomModule, REFCLSID clsid,
                           const std::string& nomConvivial, const std::string& progIdIndependant,
                           const std::string& progId, const char* modeleThreads) {
  try {
    const std::string chemin = CheminModule(ModuleServeur(nomModule));
    const std::string texteClsid = TexteClsid(clsid);
    const std::string cheminClsid = CheminClsid(texteClsid);
    // The search is case-sensitive and matches anywhere in the name: "a.exe" selects
    // LocalServer32, "a.dll" InprocServer32.
    const bool executable = nomModule.find(".exe") != std::string::npos;
    const std::string serveur = executable ? "LocalServer32" : "InprocServer32";

    // The && chain stops at the first false result. For an executable, the || skips the
    // ThreadingModel step without failing the chain.
    const bool ok =
        CreerCle(cheminClsid, "", nomConvivial) && CreerCle(cheminClsid, serveur, chemin) &&
        (executable || ModifierCle(cheminClsid + separateur() + "InprocServer32", "ThreadingModel",
                                   modeleThreads ? modeleThreads : "")) &&
        CreerCle(cheminClsid, "ProgID", progId) &&
        CreerCle(cheminClsid, "VersionIndependentProgID", progIdIndependant) &&
        CreerCle(progIdIndependant, "", nomConvivial) &&
        CreerCle(progIdIndependant, "CLSID", texteClsid) &&
        CreerCle(progIdIndependant, "CurVer", progId) && CreerCle(progId, "", nomConvivial) &&
        CreerCle(progId, "CLSID", texteClsid);
    return ok ? S_OK : E_FAIL;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT DesenregistrerServeur(REFCLSID clsid, const std::string& progIdIndependant,
                              const std::string& progId) {
  // A deletion reports failure by throwing, which jumps over the remaining ones.
  try {
    const std::string cheminClsid = CheminClsid(TexteClsid(clsid));
    SupprimerArborescence(HKEY_CLASSES_ROOT, cheminClsid);
    SupprimerArborescence(HKEY_CLASSES_ROOT, progIdIndependant);
    SupprimerArborescence(HKEY_CLASSES_ROOT, progId);
    return S_OK;
  } catch (const CleRegistre::ErreurSuppression&) {
    return E_FAIL;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}
