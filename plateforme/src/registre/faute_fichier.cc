/*
 * Keeps one failure code per thread: NoterFaute overwrites it with each code on its list,
 * DerniereFauteRegistre reads it without clearing it, and OublierFauteRegistre resets it.
 */
#include "registre/faute_fichier.h"

#include "plateforme/registre.h"

namespace plateforme::registre {

namespace {
// Trivially destructible: a thread of CreateThread registers no destructor.
constinit thread_local LONG derniere_faute = ERROR_SUCCESS;
}  // namespace

LONG NoterFaute(LONG code) {
  switch (code) {
    case ERROR_BUSY:
    case ERROR_DISK_FULL:
    case ERROR_BADDB:
    case ERROR_TOO_MANY_OPEN_FILES:
    case ERROR_ACCESS_DENIED:
    case ERROR_CANTOPEN:
    case ERROR_REGISTRY_IO_FAILED:
      derniere_faute = code;
      break;
    // ERROR_SUCCESS lands here too, so a later success does not erase an earlier failure.
    default:
      break;
  }
  return code;
}

}  // namespace plateforme::registre

extern "C" {

LONG WINAPI DerniereFauteRegistre(void) { return plateforme::registre::derniere_faute; }

void WINAPI OublierFauteRegistre(void) { plateforme::registre::derniere_faute = ERROR_SUCCESS; }

}  // extern "C"
