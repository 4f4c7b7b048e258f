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

/* In the server's order: the mark-up bytes and the guillemets, then the
 * French accented letters. */
static const EntiteAttendue kEntitesAttendues[] = {
    {60, "&lt;"},      {62, "&gt;"},      {171, "&laquo;"},  {187, "&raquo;"},  {38, "&amp;"},
    {233, "&eacute;"}, {232, "&egrave;"}, {235, "&euml;"},   {234, "&ecirc;"},  {224, "&agrave;"},
    {226, "&acirc;"},  {239, "&iuml;"},   {238, "&icirc;"},  {244, "&ocirc;"},  {231, "&ccedil;"},
    {251, "&ucirc;"},  {252, "&uuml;"},   {201, "&Eacute;"}, {200, "&Egrave;"}, {203, "&Euml;"},
    {202, "&Ecirc;"},  {192, "&Agrave;"}, {194, "&Acirc;"},  {207, "&Iuml;"},   {206, "&Icirc;"},
    {212, "&Ocirc;"},  {199, "&Ccedil;"}, {219, "&Ucirc;"},  {220, "&Uuml;"}};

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
