// The Reg* calls: argument checks, handles, access rights and the callers'
// buffers. What they read and write goes through the key's store.
#include <cstring>

#include "plateforme/registre.h"
#include "registre/faute_fichier.h"
#include "registre/magasin.h"
#include "registre/noms.h"
#include "registre/poignees.h"
#include "registre/sans_exception.h"

namespace {

using plateforme::CheminCle;
using plateforme::IdCle;
using plateforme::kLongueurMaxNomValeur;
using plateforme::kProfondeurMax;
using plateforme::ValeurRegistre;
using plateforme::registre::DecouperChemin;
using plateforme::registre::NoterFaute;
using plateforme::registre::Poignee;
using plateforme::registre::SansException;
using plateforme::registre::TrouverPoignee;

constexpr DWORD kOptionLien = 0x8;  // REG_OPTION_OPEN_LINK, accepted and ignored
// The largest value data a store takes: SQLite counts a blob's bytes in an
// int, and a larger count would reach it negative.
constexpr DWORD kTailleMaxDonnees = 0x7FFFFFFFu;

// Finds `cle` and checks that it was opened with every right of `droits`.
LONG Acceder(HKEY cle, REGSAM droits, Poignee* poignee) {
  // The look-up comes first because it fills in `poignee`, whose rights the next test reads; an
  // unknown handle is thus reported before a missing right.
  if (!TrouverPoignee(cle, poignee)) return ERROR_INVALID_HANDLE;
  // The rights compared are the `samDesired` stored when the handle was created or opened. A
  // handle opened with KEY_QUERY_VALUE alone therefore fails a request for KEY_SET_VALUE.
  if ((poignee->acces & droits) != droits) return ERROR_ACCESS_DENIED;
  return ERROR_SUCCESS;
}

// A null name and an empty one both become "", the key's unnamed value. The length counts bytes
// without the NUL, and a name of exactly kLongueurMaxNomValeur passes.
LONG NomValeur(LPCSTR nom, std::string* resultat) {
  *resultat = nom ? nom : "";
  return resultat->size() > kLongueurMaxNomValeur ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
}

}  // namespace

extern "C" {

LONG WINAPI RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR /*lpClass*/,
                            DWORD dwOptions, REGSAM samDesired,
                            const SECURITY_ATTRIBUTES* /*lpSecurityAttributes*/, PHKEY phkResult,
                            LPDWORD lpdwDisposition) {
  return SansException([&]() -> LONG {
    // Cleared before the first check, so that a caller who ignores the returned code finds null
    // rather than a stale handle.
    if (phkResult) *phkResult = nullptr;
    Poignee parent;
    if (!TrouverPoignee(hKey, &parent)) return ERROR_INVALID_HANDLE;
    if (Reserved != 0 || phkResult == nullptr) return ERROR_INVALID_PARAMETER;
    // Keys outlive the session here; a volatile key would be a promise we do
    // not keep.
    if (dwOptions & REG_OPTION_VOLATILE) return ERROR_NOT_SUPPORTED;
    // REG_OPTION_NON_VOLATILE is zero, so any option bit still set at this point is refused.
    if (dwOptions != REG_OPTION_NON_VOLATILE) return ERROR_INVALID_PARAMETER;
    CheminCle chemin;
    // ERROR_SUCCESS is zero, so the branch is taken only on failure and passes the code on as it
    // is.
    if (LONG code = DecouperChemin(lpSubKey, &chemin)) return code;
    // The platform documents the depth limit, not the code it fails with.
    size_t profondeur = parent.profondeur + chemin.size();
    // Depth adds up from the root: a parent at depth 3 and a path of two names give 5. The sum is
    // kept in the new handle, so that keys opened below it are measured in turn.
    if (profondeur > kProfondeurMax) return ERROR_INVALID_PARAMETER;
    IdCle cle;
    bool creee = false;
    // The handle is made only after the store has succeeded, so a failure leaves the caller
    // nothing to close.
    if (LONG code = NoterFaute(parent.magasin->Creer(parent.cle, chemin, &cle, &creee)))
      return code;
    *phkResult =
        plateforme::registre::AjouterPoignee(Poignee{parent.magasin, cle, samDesired, profondeur});
    // Written on success only; after a failure the caller's variable keeps its old content.
    if (lpdwDisposition) *lpdwDisposition = creee ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
  });
}

LONG WINAPI RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired,
                          PHKEY phkResult) {
  return SansException([&]() -> LONG {
    if (phkResult) *phkResult = nullptr;
    Poignee parent;
    if (!TrouverPoignee(hKey, &parent)) return ERROR_INVALID_HANDLE;
    // Accepts 0 and 0x8 alone: 0x9 leaves 0x1 once the link bit is masked off, and is refused.
    if (phkResult == nullptr || (ulOptions & ~kOptionLien) != 0) return ERROR_INVALID_PARAMETER;
    CheminCle chemin;
    if (LONG code = DecouperChemin(lpSubKey, &chemin)) return code;
    // No key lies that deep, and a deeper handle would escape the limit.
    if (parent.profondeur + chemin.size() > kProfondeurMax) return ERROR_INVALID_PARAMETER;
    // The predefined handle stands for itself: no entry is added for it and `samDesired` is not
    // recorded. With another parent, an empty path goes through Ouvrir and yields a separate
    // handle with its own rights.
    if (hKey == HKEY_CLASSES_ROOT && chemin.empty()) {
      *phkResult = HKEY_CLASSES_ROOT;
      return ERROR_SUCCESS;
    }
    IdCle cle;
    if (LONG code = NoterFaute(parent.magasin->Ouvrir(parent.cle, chemin, &cle))) return code;
    *phkResult = plateforme::registre::AjouterPoignee(
        Poignee{parent.magasin, cle, samDesired, parent.profondeur + chemin.size()});
    return ERROR_SUCCESS;
  });
}

LONG WINAPI RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType,
                           const BYTE* lpData, DWORD cbData) {
  return SansException([&]() -> LONG {
    Poignee poignee;
    if (LONG code = Acceder(hKey, KEY_SET_VALUE, &poignee)) return code;
    // Null data is accepted only with a zero size, which writes an empty value. The size is tested
    // before the copy below is made: 0x7FFFFFFF passes, 0x80000000 does not.
    if (Reserved != 0 || (lpData == nullptr && cbData != 0) || cbData > kTailleMaxDonnees) {
      return ERROR_INVALID_PARAMETER;
    }
    std::string nom;
    if (LONG code = NomValeur(lpValueName, &nom)) return code;
    // Copied by length, so embedded NULs survive. Nothing is added or trimmed according to
    // `dwType`: a string is stored with its terminator only if `cbData` counted it.
    std::string donnees(reinterpret_cast<const char*>(lpData), lpData ? cbData : 0);
    return NoterFaute(poignee.magasin->EcrireValeur(poignee.cle, nom, dwType, donnees));
  });
}

// Serves three uses: with both `lpData` and `lpcbData` null it tests that the value exists, with
// `lpData` alone null it reports the size, and with both it copies the data.
LONG WINAPI RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                             LPBYTE lpData, LPDWORD lpcbData) {
  return SansException([&]() -> LONG {
    Poignee poignee;
    if (LONG code = Acceder(hKey, KEY_QUERY_VALUE, &poignee)) return code;
    if (lpReserved != nullptr || (lpData != nullptr && lpcbData == nullptr)) {
      return ERROR_INVALID_PARAMETER;
    }
    std::string nom;
    if (LONG code = NomValeur(lpValueName, &nom)) return code;
    ValeurRegistre valeur;
    if (LONG code = NoterFaute(poignee.magasin->LireValeur(poignee.cle, nom, &valeur))) return code;
    // Set before the size check, so a caller whose buffer is too small still learns the type.
    if (lpType) *lpType = valeur.type;
    if (lpcbData == nullptr) return ERROR_SUCCESS;
    DWORD taille = static_cast<DWORD>(valeur.donnees.size());
    // For a 10-byte value and a 4-byte buffer, the buffer is left untouched, `*lpcbData` becomes
    // 10 and the caller can retry with that size. A null `lpData` skips this and gets the size
    // with ERROR_SUCCESS.
    if (lpData != nullptr && *lpcbData < taille) {
      *lpcbData = taille;
      return ERROR_MORE_DATA;
    }
    if (lpData != nullptr) std::memcpy(lpData, valeur.donnees.data(), taille);
    *lpcbData = taille;
    return ERROR_SUCCESS;
  });
}

LONG WINAPI RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName,
                          LPDWORD lpReserved, LPSTR lpClass, LPDWORD lpcchClass,
                          PFILETIME lpftLastWriteTime) {
  return SansException([&]() -> LONG {
    Poignee poignee;
    if (LONG code = Acceder(hKey, KEY_ENUMERATE_SUB_KEYS, &poignee)) return code;
    if (lpName == nullptr || lpcchName == nullptr || lpReserved != nullptr) {
      return ERROR_INVALID_PARAMETER;
    }
    std::string nom;
    // An index past the last subkey comes back as ERROR_NO_MORE_ITEMS, which NoterFaute does not
    // record: it is the normal end of an enumeration.
    if (LONG code = NoterFaute(poignee.magasin->SousCle(poignee.cle, dwIndex, &nom))) return code;
    // The count includes the NUL on the way in and excludes it on the way out: "abc" needs at
    // least 4 and reports 3. A caller that loops must therefore reset it before each call. When
    // the buffer is too short the count is left unchanged.
    if (nom.size() + 1 > *lpcchName) return ERROR_MORE_DATA;
    std::memcpy(lpName, nom.c_str(), nom.size() + 1);
    *lpcchName = static_cast<DWORD>(nom.size());
    // Keys have no class and no recorded write time here.
    if (lpcchClass) {
      // The terminator is written only if the class buffer has room for it.
      if (lpClass && *lpcchClass > 0) lpClass[0] = '\0';
      *lpcchClass = 0;
    }
    if (lpftLastWriteTime) *lpftLastWriteTime = FILETIME{0, 0};
    return ERROR_SUCCESS;
  });
}

LONG WINAPI RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName,
                          LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  return SansException([&]() -> LONG {
    Poignee poignee;
    if (LONG code = Acceder(hKey, KEY_QUERY_VALUE, &poignee)) return code;
    if (lpValueName == nullptr || lpcchValueName == nullptr || lpReserved != nullptr ||
        (lpData != nullptr && lpcbData == nullptr)) {
      return ERROR_INVALID_PARAMETER;
    }
    ValeurRegistre valeur;
    if (LONG code = NoterFaute(poignee.magasin->ValeurNumero(poignee.cle, dwIndex, &valeur)))
      return code;
    DWORD taille = static_cast<DWORD>(valeur.donnees.size());
    // The name is checked before the data, and nothing is copied until both fit. If the name is
    // too long, `*lpcbData` keeps the caller's value; if only the data is, it receives the size
    // needed.
    if (valeur.nom.size() + 1 > *lpcchValueName) return ERROR_MORE_DATA;
    if (lpData != nullptr && *lpcbData < taille) {
      *lpcbData = taille;
      return ERROR_MORE_DATA;
    }
    std::memcpy(lpValueName, valeur.nom.c_str(), valeur.nom.size() + 1);
    *lpcchValueName = static_cast<DWORD>(valeur.nom.size());
    // Unlike in RegQueryValueExA, the type is given only once both buffers have proved large
    // enough.
    if (lpType) *lpType = valeur.type;
    if (lpData != nullptr) std::memcpy(lpData, valeur.donnees.data(), taille);
    if (lpcbData) *lpcbData = taille;
    return ERROR_SUCCESS;
  });
}

LONG WINAPI RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey) {
  return SansException([&]() -> LONG {
    Poignee parent;
    // The handle only locates the parent; its rights are not consulted for a deletion.
    if (!TrouverPoignee(hKey, &parent)) return ERROR_INVALID_HANDLE;
    if (lpSubKey == nullptr) return ERROR_INVALID_PARAMETER;
    CheminCle chemin;
    if (LONG code = DecouperChemin(lpSubKey, &chemin)) return code;
    // Deletes a single key. SupprimerArbreRegistreA is the call that empties a subtree first,
    // deepest keys upwards.
    const LONG code = parent.magasin->SupprimerCle(parent.cle, chemin);
    // A key with subkeys is refused as ERROR_ACCESS_DENIED: that tells of the
    // key, not of the file.
    return code == ERROR_ACCESS_DENIED ? code : NoterFaute(code);
  });
}

LONG WINAPI RegDeleteValueA(HKEY hKey, LPCSTR lpValueName) {
  return SansException([&]() -> LONG {
    Poignee poignee;
    // Deleting a value takes the same right as writing one.
    if (LONG code = Acceder(hKey, KEY_SET_VALUE, &poignee)) return code;
    std::string nom;
    if (LONG code = NomValeur(lpValueName, &nom)) return code;
    return NoterFaute(poignee.magasin->SupprimerValeur(poignee.cle, nom));
  });
}

LONG WINAPI RegCloseKey(HKEY hKey) {
  return SansException([&]() -> LONG {
    return plateforme::registre::RetirerPoignee(hKey) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
  });
}

}  // extern "C"
