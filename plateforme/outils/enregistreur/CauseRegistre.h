// Why the registry failed behind a server's E_FAIL, in words.
//
// A server's registration export says only E_FAIL when a registry step
// fails: the registry's own code (busy, full disk, damaged file) stays
// inside the server. The platform notes it per thread
// (DerniereFauteRegistre, plateforme/registre.h); the host reads it after
// the entry point returns and names the cause.
#ifndef OUTILS_ENREGISTREUR_CAUSEREGISTRE_H_
#define OUTILS_ENREGISTREUR_CAUSEREGISTRE_H_

#include <string>

#include "plateforme/types.h"

namespace enregistreur {

// Why the registry failed, from DerniereFauteRegistre, as a clause that
// follows the registry's name, in the user's language; empty for
// ERROR_SUCCESS and any other code.
std::string CauseRegistre(LONG faute);

}  // namespace enregistreur

#endif  // OUTILS_ENREGISTREUR_CAUSEREGISTRE_H_
