#include "server/ListeMotsCles.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

// The byte order: unsigned bytes over the shorter length, then the shorter
// string first. memcmp is the unsigned byte comparison by definition, and
// does it a word at a time.
bool PlusPetit(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  if (n != 0) {
    const int difference = std::memcmp(a.data(), b.data(), n);
    if (difference != 0) return difference < 0;
  }
  return a.size() < b.size();
}

}  // namespace

ListeMotsCles::ListeMotsCles() {
  static const char* const kMots[] = {
      "if",       "else",        "goto",         "switch",     "do",
      "while",    "for",         "public",       "private",    "protected",
      "const",    "volatile",    "extern",       "static",     "struct",
      "class",    "enum",        "union",        "signed",     "unsigned",
      "char",     "wchar_t",     "bool",         "short",      "int",
      "long",     "float",       "double",       "void",       "true",
      "false",    "static_cast", "dynamic_cast", "const_cast", "reinterpret_cast",
      "new",      "delete",      "return",       "try",        "throw",
      "operator", "using",       "namespace",    "template",   "typename",
      "typedef"};
  mots.reserve(std::size(kMots));
  for (const char* mot : kMots) mots.emplace_back(mot);
  std::sort(mots.begin(), mots.end(), PlusPetit);
  for (const std::string& mot : mots) {
    longueurs.set(mot.size());
    initiales.set(static_cast<unsigned char>(mot[0]));
  }
}

bool ListeMotsCles::Contient(std::string_view mot) const {
  if (mot.size() > kLongueurMax || !longueurs[mot.size()] ||
      !initiales[static_cast<unsigned char>(mot[0])]) {
    return false;
  }
  // Lower bound by halving, then one test of equality.
  auto premier = mots.begin();
  auto compte = mots.end() - mots.begin();
  while (compte > 0) {
    const auto moitie = compte / 2;
    const auto milieu = premier + moitie;
    if (PlusPetit(*milieu, mot)) {
      premier = milieu + 1;
      compte -= moitie + 1;
    } else {
      compte = moitie;
    }
  }
  return premier != mots.end() && !PlusPetit(mot, *premier);
}
