// Text from outside (paths, key names) as the tools may print it.
//
// C++ only; exported from libplateforme.so for the tools.
#ifndef PLATEFORME_AFFICHAGE_H_
#define PLATEFORME_AFFICHAGE_H_

#include <string>
#include <string_view>

#include "plateforme/types.h"

namespace plateforme {

// `texte` with every control character written out, so that a file or key
// name cannot drive the terminal it is shown on: "\n", "\r", "\t" for
// those, "\xHH" for the other bytes below 0x20 and for 0x7F, and
// "\xC2\xHH" for the UTF-8 form of the C1 controls (U+0080 to U+009F). A
// backslash stays as it is (key paths are made of them); everything else,
// UTF-8 letters included, is unchanged.
PLATEFORME_API std::string TexteAffichable(const std::string& texte);

// Appends TexteAffichable(texte) to *sortie, allocating nothing when
// *sortie has the room: at most four times texte's length (every escape
// writes at most four bytes for each byte it stands for).
PLATEFORME_API void AjouterAffichable(std::string_view texte, std::string* sortie);

}  // namespace plateforme

#endif  // PLATEFORME_AFFICHAGE_H_
