/*
 * Scans a line once from left to right, with i moving past the '#', the keyword and the blanks to
 * the opening delimiter. The result is written only after every test has passed, so a refused line
 * leaves *entete untouched.
 */
#include "client/DirectiveInclusion.h"

namespace {

bool EstBlanc(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

bool EstIdentifiant(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

size_t SauterBlancs(std::string_view ligne, size_t i) {
  while (i < ligne.size() && EstBlanc(ligne[i])) ++i;
  return i;
}

}  // namespace

bool TrouverNomEntete(std::string_view ligne, NomEntete* entete) {
  size_t i = SauterBlancs(ligne, 0);
  if (i == ligne.size() || ligne[i] != '#') return false;
  i = SauterBlancs(ligne, i + 1);
  constexpr std::string_view kInclude = "include";
  constexpr std::string_view kSuivante = "_next";
  // i may equal ligne.size() here; substr then gives an empty view and does not throw.
  if (ligne.substr(i, kInclude.size()) != kInclude) return false;
  i += kInclude.size();
  bool suivante = false;
  if (ligne.substr(i, kSuivante.size()) == kSuivante) {
    suivante = true;
    i += kSuivante.size();
  }
  // "#includes" or "#include_nextx" are other words.
  if (i < ligne.size() && EstIdentifiant(ligne[i])) return false;
  i = SauterBlancs(ligne, i);
  if (i == ligne.size() || (ligne[i] != '<' && ligne[i] != '"')) return false;
  const char fermant = ligne[i] == '<' ? '>' : '"';
  const size_t fin = ligne.find(fermant, i + 1);
  if (fin == std::string_view::npos || fin == i + 1) return false;
  // For "# include <a.h>", i is 10 and fin 14: debut 10, longueur 5, nom "a.h".
  entete->debut = i;
  entete->longueur = fin + 1 - i;
  entete->chevrons = fermant == '>';
  entete->suivante = suivante;
  entete->nom = ligne.substr(i + 1, fin - i - 1);
  return true;
}
