/*
 * Turns one code point into the bytes that stand for it in HTML. ASCII is settled first, with only
 * <, > and & replaced. Any other point is mapped to its Windows-1252 byte, which indexes the
 * entity table; a point without a byte, or whose byte has no entity, falls back to a decimal
 * reference. Nothing is kept between calls.
 */
#include "TableEcritures.h"

#include <string.h>

/* The entities of Oustrane's byte table (server/TableEntites.cc), by byte
 * from 0x80: the guillemets and the French accented letters. */
static const char* const kEntites[128] = {
    [0xAB - 0x80] = "&laquo;",  [0xBB - 0x80] = "&raquo;",  [0xC0 - 0x80] = "&Agrave;",
    [0xC2 - 0x80] = "&Acirc;",  [0xC7 - 0x80] = "&Ccedil;", [0xC8 - 0x80] = "&Egrave;",
    [0xC9 - 0x80] = "&Eacute;", [0xCA - 0x80] = "&Ecirc;",  [0xCB - 0x80] = "&Euml;",
    [0xCE - 0x80] = "&Icirc;",  [0xCF - 0x80] = "&Iuml;",   [0xD4 - 0x80] = "&Ocirc;",
    [0xDB - 0x80] = "&Ucirc;",  [0xDC - 0x80] = "&Uuml;",   [0xE0 - 0x80] = "&agrave;",
    [0xE2 - 0x80] = "&acirc;",  [0xE7 - 0x80] = "&ccedil;", [0xE8 - 0x80] = "&egrave;",
    [0xE9 - 0x80] = "&eacute;", [0xEA - 0x80] = "&ecirc;",  [0xEB - 0x80] = "&euml;",
    [0xEE - 0x80] = "&icirc;",  [0xEF - 0x80] = "&iuml;",   [0xF4 - 0x80] = "&ocirc;",
    [0xFB - 0x80] = "&ucirc;",  [0xFC - 0x80] = "&uuml;",
};

/* Points below 0x80 also give -1, so a result that is not negative is at least 0x80 and can index
   kEntites once 0x80 is subtracted. */
int OctetWindows1252(DWORD point) {
  if (point >= 0xA0u && point <= 0xFFu) return (int)point;
  switch (point) {
    case 0x81u:
    case 0x8Du:
    case 0x8Fu:
    case 0x90u:
    case 0x9Du:
      return (int)point;
    case 0x20ACu:
      return 0x80;
    case 0x201Au:
      return 0x82;
    case 0x0192u:
      return 0x83;
    case 0x201Eu:
      return 0x84;
    case 0x2026u:
      return 0x85;
    case 0x2020u:
      return 0x86;
    case 0x2021u:
      return 0x87;
    case 0x02C6u:
      return 0x88;
    case 0x2030u:
      return 0x89;
    case 0x0160u:
      return 0x8A;
    case 0x2039u:
      return 0x8B;
    case 0x0152u:
      return 0x8C;
    case 0x017Du:
      return 0x8E;
    case 0x2018u:
      return 0x91;
    case 0x2019u:
      return 0x92;
    case 0x201Cu:
      return 0x93;
    case 0x201Du:
      return 0x94;
    case 0x2022u:
      return 0x95;
    case 0x2013u:
      return 0x96;
    case 0x2014u:
      return 0x97;
    case 0x02DCu:
      return 0x98;
    case 0x2122u:
      return 0x99;
    case 0x0161u:
      return 0x9A;
    case 0x203Au:
      return 0x9B;
    case 0x0153u:
      return 0x9C;
    case 0x017Eu:
      return 0x9E;
    case 0x0178u:
      return 0x9F;
    default:
      return -1;
  }
}

/* "&#" then the decimal digits then ";": at most 10 bytes for U+10FFFF. */
static DWORD ReferenceNumerique(DWORD point, BYTE* texte) {
  /* The largest point, 0x10FFFF, is 1114111 in decimal: seven digits, so eight places suffice.
     Division yields the lowest digit first, and the copy into texte reads them backwards. */
  char chiffres[8];
  int n = 0;
  do {
    chiffres[n++] = (char)('0' + point % 10u);
    point /= 10u;
  } while (point != 0);
  DWORD longueur = 0;
  texte[longueur++] = '&';
  texte[longueur++] = '#';
  while (n > 0) texte[longueur++] = (BYTE)chiffres[--n];
  texte[longueur++] = ';';
  return longueur;
}

DWORD TexteDuPoint(DWORD point, BYTE* texte) {
  if (point < 0x80u) {
    const char* balisage = point == '<'   ? "&lt;"
                           : point == '>' ? "&gt;"
                           : point == '&' ? "&amp;"
                                          : NULL;
    if (balisage == NULL) {
      texte[0] = (BYTE)point;
      return 1;
    }
    const size_t longueur = strlen(balisage);
    memcpy(texte, balisage, longueur);
    return (DWORD)longueur;
  }
  const int octet = OctetWindows1252(point);
  /* U+00E9 gives byte 0xE9, index 0x69, and so &eacute;. U+20AC gives byte 0x80, index 0, which
     the table leaves null, and so becomes &#8364;. */
  const char* entite = octet < 0 ? NULL : kEntites[octet - 0x80];
  if (entite == NULL) return ReferenceNumerique(point, texte);
  const size_t longueur = strlen(entite);
  memcpy(texte, entite, longueur);
  return (DWORD)longueur;
}
