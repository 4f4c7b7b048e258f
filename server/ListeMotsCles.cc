#include "server/ListeMotsCles.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string_view>

namespace {

// The byte order: unsigned bytes over the shorter length, then the shorter
// string first. std::string's compare goes through char_traits<char>, which
// is defined to compare as unsigned char, but the order is spelled out here
// so that it does not depend on that.
// The words are a few bytes long: a loop in place costs less than a call
// to memcmp.
inline bool PlusPetit(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

// The keywords in the order the build appends them.
constexpr std::string_view kMotsCles[] = {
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

// What Contient relies on, so that a word it could never find does not
// build: each word has a first byte to index the stretches by, and a
// length that Contient looks at and that the stretch's bitmask can hold;
// every position fits the stretches' bytes.
constexpr bool LongueursAdmises() {
  for (std::string_view mot : kMotsCles) {
    if (mot.empty() || mot.size() > ListeMotsCles::kLongueurMax) return false;
  }
  return true;
}
static_assert(LongueursAdmises(), "every keyword is 1 to kLongueurMax bytes long");
static_assert(ListeMotsCles::kLongueurMax < 32, "a stretch's lengths are bits of a uint32_t");
static_assert(std::size(kMotsCles) <= 255, "positions in the list are unsigned char");

}  // namespace

ListeMotsCles::ListeMotsCles() : mots(std::begin(kMotsCles), std::end(kMotsCles)) {
  std::sort(mots.begin(), mots.end(), PlusPetit);
  for (std::size_t i = 0; i < mots.size(); ++i) {
    Tranche& tranche = tranches[static_cast<unsigned char>(mots[i][0])];
    if (tranche.longueurs == 0) tranche.debut = static_cast<unsigned char>(i);
    tranche.fin = static_cast<unsigned char>(i + 1);
    tranche.longueurs |= uint32_t{1} << mots[i].size();
  }
}

bool ListeMotsCles::Contient(std::string_view mot) const {
  if (mot.empty() || mot.size() > kLongueurMax) return false;
  // Lower bound by halving, then one test of equality, over the entries
  // with the word's first byte: any other entry is smaller or greater than
  // the word by that byte alone. When none of them has the word's length,
  // there is nothing to search.
  const Tranche tranche = tranches[static_cast<unsigned char>(mot[0])];
  if ((tranche.longueurs >> mot.size() & 1) == 0) return false;
  auto premier = mots.begin() + tranche.debut;
  const auto fin = mots.begin() + tranche.fin;
  auto compte = fin - premier;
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
  return premier != fin && !PlusPetit(mot, *premier);
}

bool ListeMotsCles::ContientChaine(const char* mot) const {
  std::size_t n = 0;
  while (n <= kLongueurMax && mot[n] != '\0') ++n;
  if (n > kLongueurMax) return false;
  return Contient(std::string_view(mot, n));
}
