// The registry helpers that registration writes and removes its entries
// with: a key-with-value object, two calls that run it under
// HKEY_CLASSES_ROOT and answer with a boolean, a recursive key deletion, and
// the texts registration needs (a module's path, a class identifier's text
// and key path).
//
// All text is narrow (8-bit). Every operation runs on its caller's thread and
// shares nothing but the read-only separator. Two platform calls are checked
// with fatal assertions that are always active.
#ifndef BIBLIOTHEQUES_REGISTRY_H_
#define BIBLIOTHEQUES_REGISTRY_H_

#include <string>

#include "plateforme/registre.h"
#include "plateforme/types.h"

// A key path under a root key, an optional subkey name and a text value.
// Holds no key handle between calls: each operation opens, uses and closes
// its own. Owned by its caller; copyable, since it is only four values.
class CleRegistre {
 public:
  // A path or a value name with a NUL inside is refused with these too, as
  // the calls would read it as another key's.
  class ErreurCreation {};     // Creer: the key cannot be created or opened
  class ErreurOuverture {};    // Modifier: the key cannot be opened
  class ErreurSuppression {};  // SupprimerArborescence: a key cannot be opened or deleted
  class ErreurEcriture {};     // Creer, Modifier: the value cannot be stored

  CleRegistre(HKEY racine, std::string cheminCle, std::string sousCle, std::string valeur);
  virtual ~CleRegistre() = default;

  // Creates or opens cheminCle (or cheminCle\sousCle when sousCle is not
  // empty), with any missing keys above it, and stores valeur as its default
  // value unless valeur is empty. Throws ErreurCreation or ErreurEcriture;
  // the key, once created, stays.
  void Creer() const;

  // Opens the existing key cheminCle (sousCle plays no part) and stores
  // valeur under the value name nom (the default value when nom is empty),
  // unless valeur is empty. Throws ErreurOuverture, creating nothing, or
  // ErreurEcriture.
  void Modifier(const std::string& nom) const;

  // Stores valeur under nom (NULL name when empty) as REG_SZ with its
  // terminating zero, on a key the caller opened; does nothing when valeur is
  // empty. Throws ErreurEcriture when the store fails.
  void EcrireValeur(HKEY cle, const std::string& nom) const;

 private:
  HKEY racine;
  std::string cheminCle;
  std::string sousCle;
  std::string valeur;
};

// The one-backslash string that every key path is joined with; module-wide,
// built at load and destroyed at unload.
const std::string& separateur();

// CleRegistre(HKEY_CLASSES_ROOT, cheminCle, sousCle, valeur).Creer(): true
// on success, false when it threw. Never throws.
bool CreerCle(const std::string& cheminCle, const std::string& sousCle, const std::string& valeur);

// CleRegistre(HKEY_CLASSES_ROOT, cheminCle, "", valeur).Modifier(nom): true
// on success, false when it threw. Never throws.
bool ModifierCle(const std::string& cheminCle, const std::string& nom, const std::string& valeur);

// Deletes the key nom under parent with everything below it, depth first.
// Returns the status of the final RegDeleteKeyA (ERROR_SUCCESS, or
// ERROR_FILE_NOT_FOUND when the key vanished meanwhile). Throws
// CleRegistre::ErreurSuppression at the first key that cannot be opened
// (a missing nom included) or deleted; what was deleted before stays deleted.
// An empty nom, or one with a NUL inside, is refused the same way before
// anything is touched: the calls would read it as the parent itself or as
// one of its ancestors.
// Every key it opened is closed before it returns or throws.
LONG SupprimerArborescence(HKEY parent, const std::string& nom);

// The absolute path of a loaded module, whole whatever its length. A module
// the system does not know ends the process through the assertion on
// "dwResult" (registry, line 361).
std::string CheminModule(HMODULE module);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case digits. A failure of
// the system's conversion ends the process through the assertion on
// "SUCCEEDED(hr)" (registry, line 425).
std::string TexteClsid(REFCLSID clsid);

// "CLSID\" followed by texteClsid.
std::string CheminClsid(const std::string& texteClsid);

// The report of a failed assertion of this library: names the expression,
// the file "registry" and the line on the standard error stream, then ends
// the process. Never returns.
[[noreturn]] void EchecAffirmationRegistre(const char* expression, int ligne);

#endif  // BIBLIOTHEQUES_REGISTRY_H_
