// How the registry compares key and value names: ASCII letters without
// regard to case, every other byte as it is. The C library's strcasecmp
// follows the user's LC_CTYPE, which the tool takes for its messages: it
// would make names equal in one locale and distinct in another.
#ifndef PLATEFORME_OUTILS_REGISTRE_NOMS_H_
#define PLATEFORME_OUTILS_REGISTRE_NOMS_H_

#include <string_view>

namespace registre {

// Whether a and b are the same name for the registry.
inline bool EgauxSansCasseAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace registre

#endif  // PLATEFORME_OUTILS_REGISTRE_NOMS_H_
