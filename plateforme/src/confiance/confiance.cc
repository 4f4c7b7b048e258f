// The exported calls of confiance.h.
#include "plateforme/confiance.h"

#include <cstring>
#include <new>

#include "confiance/examen.h"
#include "plateforme/erreurs.h"
#include "plateforme/noyau.h"

using plateforme::confiance::DernierRefus;
using plateforme::confiance::Examen;
using plateforme::confiance::Examiner;
using plateforme::confiance::Usage;

extern "C" {

LONG WINAPI VerifierServeurA(LPCSTR lpFileName) {
  if (lpFileName == nullptr || *lpFileName == '\0') return ERROR_INVALID_PARAMETER;
  try {
    // When the code is a refusal, Examiner has also noted its sentence, which RaisonDernierRefusA
    // can then read.
    return Examiner(lpFileName, Usage::kServeur).code;
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

HMODULE WINAPI ChargerServeurA(LPCSTR lpFileName) {
  if (lpFileName == nullptr || *lpFileName == '\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  try {
    const Examen examen = Examiner(lpFileName, Usage::kServeur);
    if (examen.code != ERROR_SUCCESS) {
      SetLastError(static_cast<DWORD>(examen.code));
      return nullptr;
    }
    // Loads the link-free path that was judged: lpFileName's links would be followed anew, and
    // could by then lead to another file.
    return LoadLibraryA(examen.resolu.c_str());
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

DWORD WINAPI RaisonDernierRefusA(LPSTR lpBuffer, DWORD nSize) {
  const std::string_view texte = DernierRefus();
  // No refusal noted: 0 with the last error left as it was, unlike the 0 below.
  if (texte.empty()) return 0;
  if (lpBuffer == nullptr || nSize == 0) {
    SetLastError(lpBuffer == nullptr && nSize != 0 ? ERROR_INVALID_PARAMETER
                                                   : ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // Strictly less, to leave room for the terminator: a 10-character sentence needs nSize 11.
  if (texte.size() < nSize) {
    std::memcpy(lpBuffer, texte.data(), texte.size());
    lpBuffer[texte.size()] = '\0';
    return static_cast<DWORD>(texte.size());
  }
  // Truncated: with nSize 10, 9 characters and the terminator are written and 10 is returned. A
  // whole copy returns less than nSize, so the result alone tells them apart.
  std::memcpy(lpBuffer, texte.data(), nSize - 1);
  lpBuffer[nSize - 1] = '\0';
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return nSize;
}

void WINAPI OublierDernierRefus(void) { plateforme::confiance::OublierRefus(); }

}  // extern "C"
