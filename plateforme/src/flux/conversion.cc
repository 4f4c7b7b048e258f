#include "flux/conversion.h"

#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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
#ifdef __SSE2__
  // Sixteen bytes at a time: lines are short, and a memchr and a memcpy per
  // line cost more in calls than in bytes. Each block is stored whole even
  // when an LF cuts it; the bytes past the LF are written again from the
  // next block. Room: with at least 16 bytes of texte left, sortie + 16 is
  // within the 2 * n bytes of brut.
  const __m128i lf = _mm_set1_epi8(kLf);
  while (fin - texte >= 16) {
    const __m128i bloc = _mm_loadu_si128(reinterpret_cast<const __m128i*>(texte));
    const unsigned masque = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bloc, lf)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sortie), bloc);
    if (masque == 0) {
      texte += 16;
      sortie += 16;
      continue;
    }
    const unsigned i = static_cast<unsigned>(__builtin_ctz(masque));
    sortie[i] = kCr;
    sortie[i + 1] = kLf;
    texte += i + 1;
    sortie += i + 2;
  }
#endif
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
