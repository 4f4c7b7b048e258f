// Key and value names: splitting a subkey argument into its components and
// folding names the way the registry compares them (ASCII case ignored).
#ifndef PLATEFORME_SRC_REGISTRE_NOMS_H_
#define PLATEFORME_SRC_REGISTRE_NOMS_H_

#include <string>
#include <string_view>

#include "registre/magasin.h"

namespace plateforme::registre {

// The limits are plateforme::kLongueurMaxNomCle, kLongueurMaxNomValeur
// and kProfondeurMax (plateforme/registre.h).

// Splits `sous_cle` (NULL or empty: no component) at its backslashes into
// `*chemin`. One trailing backslash is tolerated. Returns ERROR_SUCCESS;
// ERROR_BAD_PATHNAME for a leading backslash or an empty component;
// ERROR_INVALID_PARAMETER for a component over kLongueurMaxNomCle bytes.
LONG DecouperChemin(const char* sous_cle, CheminCle* chemin);

// `nom` with ASCII upper-case letters lowered; bytes above 127 unchanged.
std::string Minuscules(std::string_view nom);

}  // namespace plateforme::registre

#endif  // PLATEFORME_SRC_REGISTRE_NOMS_H_
