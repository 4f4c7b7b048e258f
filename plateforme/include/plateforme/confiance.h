// Which files this layer trusts with the code a process runs: the registry,
// which names the servers to load, and the component servers themselves.
//
// As a careful program treats its keys and configuration, a file is trusted
// only when no one but the effective user, or root, could have changed it or
// could replace it: the file belongs to the effective user (a component
// server may also be root's), neither its group nor others may write it,
// and on the way to it from "/" every directory belongs to root or the
// effective user and is writable by no one else, unless it is sticky (as
// /tmp is: others may add entries there but not replace ours), and every
// symbolic link followed lies in such a directory and, in a sticky one,
// belongs to root or the effective user. The registry refuses a file that
// fails these checks with ERROR_UNTRUSTED_MOUNT_POINT; the component runtime
// refuses to load such a server with HRESULT_FROM_WIN32 of that code.
//
// This layer's own additions, with C linkage.
#ifndef PLATEFORME_CONFIANCE_H_
#define PLATEFORME_CONFIANCE_H_

#include "plateforme/types.h"

PLATEFORME_DEBUT_C

// Examines the component server `lpFileName` as the runtime does before it
// loads one. ERROR_SUCCESS when it may be loaded; ERROR_UNTRUSTED_MOUNT_POINT
// when it is refused (RaisonDernierRefusA tells why and how to mend it);
// ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND when it is missing;
// ERROR_ACCESS_DENIED when a directory on the way cannot be searched;
// ERROR_INVALID_PARAMETER for a null or empty name.
PLATEFORME_API LONG WINAPI VerifierServeurA(LPCSTR lpFileName);

// Whether the symbolic link `nom`, in the directory open as `repertoire`,
// may be followed: ERROR_SUCCESS when the link (not followed) and that
// directory belong to root or the effective user and the directory is
// writable by neither its group nor others (a link's own mode means
// nothing); ERROR_UNTRUSTED_MOUNT_POINT when refused (RaisonDernierRefusA
// names the link and why); ERROR_INVALID_PARAMETER when `nom` is null,
// empty, holds a '/' or names no symbolic link; else the system's reason
// (ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_INVALID_HANDLE for a
// descriptor that is no directory, ...). Judged on the descriptor, never on
// a path read again. Thread-safe.
PLATEFORME_API LONG WINAPI VerifierLienA(int repertoire, LPCSTR nom);

// The sentence of the calling thread's last refusal, of a registry file or
// of a server: it names the file, what is wrong and the command that mends
// it. Copied as GetModuleFileNameA copies a path; 0 when there is none.
PLATEFORME_API DWORD WINAPI RaisonDernierRefusA(LPSTR lpBuffer, DWORD nSize);

// Forgets the calling thread's last refusal, so that RaisonDernierRefusA
// tells only of what comes after (e.g. across a server's own entry point,
// whose result does not say why the registry failed).
PLATEFORME_API void WINAPI OublierDernierRefus(void);

PLATEFORME_FIN_C

#endif  // PLATEFORME_CONFIANCE_H_
