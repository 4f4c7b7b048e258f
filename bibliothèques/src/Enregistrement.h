// Writing and removing the registry entries through which the component
// runtime finds an in-process server from a class identifier or a ProgID.
//
// Runs on the caller's thread and takes no lock; two registrations run at
// once are not coordinated.
#ifndef BIBLIOTHEQUES_ENREGISTREMENT_H_
#define BIBLIOTHEQUES_ENREGISTREMENT_H_

#include <string>

#include "plateforme/types.h"

// Writes, under HKEY_CLASSES_ROOT and in this order: CLSID\{clsid} with
// nomConvivial; its InprocServer32 (LocalServer32 when nomModule contains
// ".exe") with the module's absolute path; the ThreadingModel value when
// modeleThreads is given; its ProgID and VersionIndependentProgID subkeys;
// the version-independent ProgID key with its CLSID and CurVer subkeys; the
// ProgID key with its CLSID subkey. The first step that fails (a key that
// cannot be created or opened, or a value that cannot be stored) ends the
// sequence, leaving the earlier steps written: the result is then E_FAIL,
// else S_OK. The path written is that of the module holding this code; the
// name nomModule is looked up only when the system cannot tell which module
// that is. Never throws.
HRESULT EnregistrerServeur(const std::string& nomModule, REFCLSID clsid,
                           const std::string& nomConvivial, const std::string& progIdIndependant,
                           const std::string& progId, const char* modeleThreads);

// Deletes CLSID\{clsid}, then progIdIndependant, then progId, each with
// everything below it. The first that is missing or cannot be deleted stops
// the sequence, leaving the later keys in place: E_FAIL, else S_OK. Never
// throws.
HRESULT DesenregistrerServeur(REFCLSID clsid, const std::string& progIdIndependant,
                              const std::string& progId);

// The module that holds this code, or, when the system cannot say, the
// loaded module named nomModule; NULL when neither is found. The handle adds
// no reference.
HMODULE ModuleServeur(const std::string& nomModule);

#endif  // BIBLIOTHEQUES_ENREGISTREMENT_H_
