#include "server/TableEntites.h"

TableEntites::TableEntites() {
  for (int b = 0; b < 128; ++b) textes[b].push_back(static_cast<char>(b));

  struct Remplacement {
    unsigned char octet;
    const char* texte;
  };
  static const Remplacement kRemplacements[] = {
      {60, "&lt;"},      {62, "&gt;"},      {171, "&laquo;"},  {187, "&raquo;"},  {38, "&amp;"},
      {233, "&eacute;"}, {232, "&egrave;"}, {235, "&euml;"},   {234, "&ecirc;"},  {224, "&agrave;"},
      {226, "&acirc;"},  {239, "&iuml;"},   {238, "&icirc;"},  {244, "&ocirc;"},  {231, "&ccedil;"},
      {251, "&ucirc;"},  {252, "&uuml;"},   {201, "&Eacute;"}, {200, "&Egrave;"}, {203, "&Euml;"},
      {202, "&Ecirc;"},  {192, "&Agrave;"}, {194, "&Acirc;"},  {207, "&Iuml;"},   {206, "&Icirc;"},
      {212, "&Ocirc;"},  {199, "&Ccedil;"}, {219, "&Ucirc;"},  {220, "&Uuml;"}};
  for (const Remplacement& r : kRemplacements) textes[r.octet] = r.texte;
}
