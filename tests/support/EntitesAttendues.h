/* The HTML text the byte translator must give for each byte value, written
 * once for every test that needs it: the fake translators, the C client, the
 * byte table's own test and the fuzz target. Kept apart from the server's
 * table on purpose, so that an entity changed, lost or added there shows as
 * a difference here. Plain C, so that C and C++ tests read the same data.
 *
 * The rule: a byte below 128 stands for itself, the bytes of
 * kEntitesAttendues become their entity, every other byte has no text. */
#ifndef TESTS_SUPPORT_ENTITES_ATTENDUES_H_
#define TESTS_SUPPORT_ENTITES_ATTENDUES_H_

#include <stddef.h>

typedef struct {
  unsigned char octet;
  const char* texte;
} EntiteAttendue;

/* By byte, each with its Windows-1252 character: the three mark-up bytes,
 * the guillemets and the French accented letters. */
static const EntiteAttendue kEntitesAttendues[] = {
    {0x26, "&amp;"},    /* & */
    {0x3C, "&lt;"},     /* < */
    {0x3E, "&gt;"},     /* > */
    {0xAB, "&laquo;"},  /* « */
    {0xBB, "&raquo;"},  /* » */
    {0xC0, "&Agrave;"}, /* À */
    {0xC2, "&Acirc;"},  /* Â */
    {0xC7, "&Ccedil;"}, /* Ç */
    {0xC8, "&Egrave;"}, /* È */
    {0xC9, "&Eacute;"}, /* É */
    {0xCA, "&Ecirc;"},  /* Ê */
    {0xCB, "&Euml;"},   /* Ë */
    {0xCE, "&Icirc;"},  /* Î */
    {0xCF, "&Iuml;"},   /* Ï */
    {0xD4, "&Ocirc;"},  /* Ô */
    {0xDB, "&Ucirc;"},  /* Û */
    {0xDC, "&Uuml;"},   /* Ü */
    {0xE0, "&agrave;"}, /* à */
    {0xE2, "&acirc;"},  /* â */
    {0xE7, "&ccedil;"}, /* ç */
    {0xE8, "&egrave;"}, /* è */
    {0xE9, "&eacute;"}, /* é */
    {0xEA, "&ecirc;"},  /* ê */
    {0xEB, "&euml;"},   /* ë */
    {0xEE, "&icirc;"},  /* î */
    {0xEF, "&iuml;"},   /* ï */
    {0xF4, "&ocirc;"},  /* ô */
    {0xFB, "&ucirc;"},  /* û */
    {0xFC, "&uuml;"},   /* ü */
};

enum { kNombreEntitesAttendues = sizeof kEntitesAttendues / sizeof kEntitesAttendues[0] };

/* The entity of octet, or NULL when the byte has none (then its text is the
 * byte itself below 128, nothing above). */
static inline const char* EntiteAttenduePour(unsigned char octet) {
  size_t i;
  for (i = 0; i < sizeof kEntitesAttendues / sizeof kEntitesAttendues[0]; ++i) {
    if (kEntitesAttendues[i].octet == octet) return kEntitesAttendues[i].texte;
  }
  return NULL;
}

#endif /* TESTS_SUPPORT_ENTITES_ATTENDUES_H_ */
