/* The HTML text of a Unicode code point, as the character translator gives
 * it: below U+0080 the text Oustrane's byte translator gives that byte; from
 * U+0080 the named entity Oustrane's table gives the character's
 * Windows-1252 byte, where it gives one, else a decimal numeric reference.
 * Constant tables only: safe from any thread. */
#ifndef ECRITURES_TABLE_ECRITURES_H_
#define ECRITURES_TABLE_ECRITURES_H_

#include "plateforme/types.h"

PLATEFORME_DEBUT_C

/* The Windows-1252 byte of a code point from U+0080, as the WHATWG index
 * maps it (U+00A0 to U+00FF the same byte, the 27 characters of 0x80 to
 * 0x9F, and U+0081, U+008D, U+008F, U+0090, U+009D for the five bytes the
 * code page leaves unassigned); -1 when the code page has no byte for it. */
int OctetWindows1252(DWORD point);

/* Writes the text of point into texte (at most 12 bytes, no NUL) and returns
 * its length. REQUIRES: point is at most U+10FFFF. */
DWORD TexteDuPoint(DWORD point, BYTE* texte);

PLATEFORME_FIN_C

#endif /* ECRITURES_TABLE_ECRITURES_H_ */
