// The text form of an identifier: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}",
// the groups of the 16-byte layout in order, upper-case hexadecimal.
#ifndef PLATEFORME_COM_TEXTE_GUID_H_
#define PLATEFORME_COM_TEXTE_GUID_H_

#include <string>

#include "plateforme/types.h"

namespace plateforme::com {

// Characters of the text, braces included, without terminator.
constexpr int kLongueurTexteGuid = 38;

// The 38-character text of `guid`.
std::string TexteGuid(const GUID& guid);

// Reads exactly the 38-character form, upper- or lower-case digits, into
// *guid. False (and *guid untouched) for anything else.
bool LireTexteGuid(const char16_t* texte, GUID* guid);

}  // namespace plateforme::com

#endif  // PLATEFORME_COM_TEXTE_GUID_H_
