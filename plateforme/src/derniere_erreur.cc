// The per-thread last error of the kernel calls.
#include "plateforme/erreurs.h"

namespace {
thread_local DWORD derniere_erreur = ERROR_SUCCESS;
}  // namespace

extern "C" {

DWORD WINAPI GetLastError(void) { return derniere_erreur; }

void WINAPI SetLastError(DWORD dwErrCode) { derniere_erreur = dwErrCode; }

}  // extern "C"
