/* The words that the keyword validator of C++23 accepts: the 81 keywords
 * of C++23, its 11 alternative tokens (and, bitor, not_eq...) and the two
 * identifiers with a special meaning that are hardly ever names, final and
 * override (import and module are left out: both are common names, such
 * as a module handle). 94 words, all lower-case ASCII with digits and
 * underscores, 2 to 16 bytes long.
 * Constant tables only: safe from any thread. */
#ifndef ECRITURES_MOTS_CLES_CPP23_H_
#define ECRITURES_MOTS_CLES_CPP23_H_

#include "plateforme/types.h"

PLATEFORME_DEBUT_C

/* Nonzero when the NUL-ended word is one of the 94, byte for byte; zero for
 * any other text, the empty word and a word with bytes from 0x80 among them.
 * REQUIRES: mot is not NULL. */
int EstMotCleCpp23(const char* mot);

/* The number of words, and the i-th in ascending byte order, for the
 * tests. REQUIRES: i < NombreMotsClesCpp23(). */
int NombreMotsClesCpp23(void);
const char* MotCleCpp23(int i);

PLATEFORME_FIN_C

#endif /* ECRITURES_MOTS_CLES_CPP23_H_ */
