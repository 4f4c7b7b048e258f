#include "flux/conversion.h"

#include <cstring>

namespace plateforme::flux {

size_t ReduireCrLf(char* octets, size_t n) {
  char* const fin = octets + n;
  char* ecriture = octets;         // end of the converted text
  const char* segment = octets;    // start of the bytes not yet moved
  const char* recherche = octets;  // where to look for the next CR
  while (recherche < fin) {
    const char* cr = static_cast<const char*>(std::memchr(recherche, kCr, fin - recherche));
    if (cr == nullptr) break;
    if (cr + 1 < fin && cr[1] == kLf) {
      // Drop the CR: move the bytes before it, and let the LF start the next
      // segment.
      size_t longueur = cr - segment;
      if (ecriture != segment) std::memmove(ecriture, segment, longueur);
      ecriture += longueur;
      segment = cr + 1;
      recherche = cr + 2;
    } else {
      recherche = cr + 1;
    }
  }
  size_t reste = fin - segment;
  if (ecriture != segment) std::memmove(ecriture, segment, reste);
  return (ecriture + reste) - octets;
}

size_t EtendreLf(const char* texte, size_t n, char* brut) {
  const char* const fin = texte + n;
  char* sortie = brut;
  while (texte < fin) {
    const char* lf = static_cast<const char*>(std::memchr(texte, kLf, fin - texte));
    if (lf == nullptr) break;
    size_t longueur = lf - texte;
    std::memcpy(sortie, texte, longueur);
    sortie += longueur;
    *sortie++ = kCr;
    *sortie++ = kLf;
    texte = lf + 1;
  }
  size_t reste = fin - texte;
  std::memcpy(sortie, texte, reste);
  return (sortie + reste) - brut;
}

}  // namespace plateforme::flux
