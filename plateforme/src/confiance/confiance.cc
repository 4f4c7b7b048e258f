// The exported calls of confiance.h.
#include "plateforme/confiance.h"

#include <cstring>

#include "confiance/examen.h"
#include "plateforme/erreurs.h"

using plateforme::confiance::DernierRefus;
using plateforme::confiance::Examiner;
using plateforme::confiance::Usage;

extern "C" {

LONG WINAPI VerifierServeurA(LPCSTR lpFileName) {
  // Answered without a walk, so the thread's last refusal stays as it was.
  if (lpFileName == nullptr || *lpFileName == '\0') return ERROR_INVALID_PARAMETER;
  return Examiner(lpFileName, Usage::kServeur).code;
}

DWORD WINAPI RaisonDernierRefusA(LPSTR lpBuffer, DWORD nSize) {
  const std::string_view texte = DernierRefus();
  // With no refusal noted, 0 comes back and the last error is not touched.
  if (texte.empty()) return 0;
  if (lpBuffer == nullptr || nSize == 0) {
    SetLastError(lpBuffer == nullptr && nSize != 0 ? ERROR_INVALID_PARAMETER
                                                   : ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // Strictly less, to leave room for the terminator: 5 characters need nSize of 6.
  if (texte.size() < nSize) {
    std::memcpy(lpBuffer, texte.data(), texte.size());
    lpBuffer[texte.size()] = '\0';
    return static_cast<DWORD>(texte.size());
  }
  std::memcpy(lpBuffer, texte.data(), nSize - 1);
  lpBuffer[nSize - 1] = '\0';
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  // A truncated text returns nSize itself, which a complete one never does, as its length is below
  // nSize.
  return nSize;
}

void WINAPI OublierDernierRefus(void) { plateforme::confiance::OublierRefus(); }

}  // extern "C"
