// The system registry: a tree of keys under HKEY_CLASSES_ROOT, each key
// holding named values, kept in one SQLite file shared by every process of
// the user ($PLATEFORME_REGISTRE, else
// ${XDG_STATE_HOME:-$HOME/.local/state}/plateforme/registre.sqlite).
//
// Every call returns a system error code (ERROR_SUCCESS on success) and is
// atomic and durable when it returns. Key names are compared without regard
// to ASCII case, keep their case, and are at most 255 bytes; a key lies at
// most 512 levels below HKEY_CLASSES_ROOT (RegCreateKeyExA refuses a deeper
// one with ERROR_INVALID_PARAMETER).
#ifndef PLATEFORME_REGISTRE_H_
#define PLATEFORME_REGISTRE_H_

#include "plateforme/erreurs.h"
#include "plateforme/types.h"

#define HKEY_CLASSES_ROOT ((HKEY)(intptr_t)(int32_t)0x80000000)

#define KEY_QUERY_VALUE 0x0001u
#define KEY_SET_VALUE 0x0002u
#define KEY_CREATE_SUB_KEY 0x0004u
#define KEY_ENUMERATE_SUB_KEYS 0x0008u
#define KEY_NOTIFY 0x0010u
#define KEY_CREATE_LINK 0x0020u
#define KEY_WOW64_64KEY 0x0100u
#define KEY_WOW64_32KEY 0x0200u
#define KEY_READ 0x20019u
#define KEY_WRITE 0x20006u
#define KEY_EXECUTE 0x20019u
#define KEY_ALL_ACCESS 0xF003Fu

#define REG_NONE 0u
#define REG_SZ 1u
#define REG_EXPAND_SZ 2u
#define REG_BINARY 3u
#define REG_DWORD 4u
#define REG_MULTI_SZ 7u
#define REG_QWORD 11u

#define REG_OPTION_NON_VOLATILE 0x0u
#define REG_OPTION_VOLATILE 0x1u

#define REG_CREATED_NEW_KEY 1u
#define REG_OPENED_EXISTING_KEY 2u

#ifdef __cplusplus
#include <cstddef>
#include <string>

namespace plateforme {

// The registry's limits, which the Reg* calls enforce and a tool that
// checks a file before writing any of it must know.
// The longest key name component, in bytes.
inline constexpr size_t kLongueurMaxNomCle = 255;
// The longest value name, in bytes.
inline constexpr size_t kLongueurMaxNomValeur = 16383;
// The deepest a key may lie below HKEY_CLASSES_ROOT, as on the platform.
// A walk of a whole tree may recurse once per level (an export does), so a
// deeper tree read from an outside file would exhaust its stack; the
// registry refuses a file whose tree goes deeper as damaged.
inline constexpr size_t kProfondeurMax = 512;

// For the programs' messages, which name the registry they used: the
// registry file in use now, an absolute path: $PLATEFORME_REGISTRE when
// set and not empty (a relative one taken from the current directory), else
// ${XDG_STATE_HOME:-$HOME/.local/state}/plateforme/registre.sqlite, where a relative XDG_STATE_HOME
// is ignored and an unset or relative HOME is replaced by the user's home from the password
// database.
PLATEFORME_API std::string CheminRegistre();

}  // namespace plateforme
#endif

PLATEFORME_DEBUT_C

// Common results: ERROR_INVALID_HANDLE for a handle that is unknown or
// closed; ERROR_KEY_DELETED for a handle whose key was deleted (it can still
// be closed); ERROR_ACCESS_DENIED when the handle lacks the right the call
// needs; ERROR_BAD_PATHNAME for a subkey with a leading backslash or an empty
// component; ERROR_INVALID_PARAMETER for a name over its limit (key 255,
// value 16,383 bytes), data over 2^31 - 1 bytes, or a key deeper than 512
// levels; ERROR_NOT_ENOUGH_MEMORY when memory runs out (no exception leaves
// any of these calls).
//
// Failures of the registry file itself: ERROR_BADDB for a file that is no
// registry or a damaged one (its keys not one tree, or a schema object its
// version does not make); ERROR_ACCESS_DENIED for a file that cannot be
// read or written; ERROR_TOO_MANY_OPEN_FILES when the process has no file
// descriptor left to open it; ERROR_CANTOPEN for a file that cannot be
// opened otherwise; ERROR_BUSY when another process kept the file locked
// through every retry (a few seconds); ERROR_DISK_FULL when a write found
// no space; ERROR_INVALID_PARAMETER for value data over the file's size
// limit; ERROR_UNTRUSTED_MOUNT_POINT for a file that someone else could
// have changed (confiance.h; RaisonDernierRefusA says why);
// ERROR_UNKNOWN_REVISION for a registry written by a newer version of this
// layer, in a schema this one cannot read: the file is left as it is
// (RaisonDernierRefusA says so); ERROR_REGISTRY_IO_FAILED for other I/O
// failures.
//
// RegCreateKeyExA makes every missing level; a volatile key is refused with
// ERROR_NOT_SUPPORTED, since every key here outlives the session.
// RegQueryValueExA and RegEnumValueA give ERROR_MORE_DATA, with the size
// needed, for a data buffer too small; a missing value or key is
// ERROR_FILE_NOT_FOUND, the end of an enumeration ERROR_NO_MORE_ITEMS.
// RegDeleteKeyA refuses a key that has subkeys with ERROR_ACCESS_DENIED.
PLATEFORME_API LONG WINAPI RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved,
                                           LPSTR lpClass, DWORD dwOptions, REGSAM samDesired,
                                           const SECURITY_ATTRIBUTES* lpSecurityAttributes,
                                           PHKEY phkResult, LPDWORD lpdwDisposition);
PLATEFORME_API LONG WINAPI RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions,
                                         REGSAM samDesired, PHKEY phkResult);
PLATEFORME_API LONG WINAPI RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved,
                                          DWORD dwType, const BYTE* lpData, DWORD cbData);
PLATEFORME_API LONG WINAPI RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved,
                                            LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData);
PLATEFORME_API LONG WINAPI RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName,
                                         LPDWORD lpReserved, LPSTR lpClass, LPDWORD lpcchClass,
                                         PFILETIME lpftLastWriteTime);
PLATEFORME_API LONG WINAPI RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName,
                                         LPDWORD lpcchValueName, LPDWORD lpReserved, LPDWORD lpType,
                                         LPBYTE lpData, LPDWORD lpcbData);
PLATEFORME_API LONG WINAPI RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey);
PLATEFORME_API LONG WINAPI RegDeleteValueA(HKEY hKey, LPCSTR lpValueName);
PLATEFORME_API LONG WINAPI RegCloseKey(HKEY hKey);

// This layer's own additions: what a tool that reads or writes many keys
// at once needs, and a component server that removes its keys.

// The kinds of batch of ExecuterLotRegistre.
#define LOT_REGISTRE_LECTURE 0u   // reads only, all of one state of the registry
#define LOT_REGISTRE_ECRITURE 1u  // reads and writes, taking effect together or not at all

// The body of a batch: returns ERROR_SUCCESS for the batch to hold, any
// other code for it to be undone.
typedef LONG(WINAPI* PCORPS_LOT_REGISTRE)(LPVOID lpContexte);

// Runs lpCorps(lpContexte) once, as one transaction of the registry: the
// Reg* calls that the calling thread makes meanwhile on HKEY_CLASSES_ROOT
// and on the keys it opens from it (a key opened before the batch is read
// and written outside it) read one state of the registry, which
// other processes' writes leave as it is until the batch ends (they wait
// for it, within their own wait for a busy registry, and then fail with
// ERROR_BUSY). A write batch's changes take effect together when the body
// returns ERROR_SUCCESS, and none of them otherwise, nor when the process
// dies before this returns; a write batch creates the registry file as a
// write does. In a read batch, calls that would write fail with
// ERROR_ACCESS_DENIED and change nothing. Calls of other threads wait for
// the batch. A batch inside a batch joins it, its own changes undone when
// its body fails (a write batch inside a read batch: ERROR_ACCESS_DENIED).
// Returns the body's result, or the registry's failure to begin or to
// commit (ERROR_BUSY, ERROR_DISK_FULL and the other failures of the file);
// ERROR_INVALID_PARAMETER for a null body or another kind of batch. A body
// that throws std::bad_alloc undoes the batch, which returns
// ERROR_NOT_ENOUGH_MEMORY; any other exception from it ends the process.
PLATEFORME_API LONG WINAPI ExecuterLotRegistre(DWORD dwLot, PCORPS_LOT_REGISTRE lpCorps,
                                               LPVOID lpContexte);

// Deletes the key lpSubKey below hKey, its values and every key below it,
// as one transaction: all of it or, on any failure (a process killed
// included), nothing. ERROR_FILE_NOT_FOUND when the key is missing;
// ERROR_INVALID_PARAMETER for a NULL or empty lpSubKey (the key itself is
// never the subtree) or one deeper than 512 levels; ERROR_BADDB for a tree
// found damaged on the way; the common results otherwise. Creates no
// registry file.
PLATEFORME_API LONG WINAPI SupprimerArbreRegistreA(HKEY hKey, LPCSTR lpSubKey);

// The calling thread's last failure, among its Reg* calls and batches, that
// tells of the registry file rather than of a key or a value:
// ERROR_BUSY, ERROR_DISK_FULL, ERROR_BADDB, ERROR_TOO_MANY_OPEN_FILES,
// ERROR_ACCESS_DENIED, ERROR_CANTOPEN or ERROR_REGISTRY_IO_FAILED;
// ERROR_SUCCESS when there was none since OublierFauteRegistre. A
// registration host reads it after a server's entry point, whose own
// result (E_FAIL) does not say why the registry failed.
PLATEFORME_API LONG WINAPI DerniereFauteRegistre(void);
PLATEFORME_API void WINAPI OublierFauteRegistre(void);

PLATEFORME_FIN_C

#endif  // PLATEFORME_REGISTRE_H_
