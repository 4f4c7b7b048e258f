// What the highlighter's tests share: the colourings of a token as the page
// writes them (support/PageAttendue.h), the cutting of a whole source token
// by token, and a named case of a source with its expected tokens.
//
// Plain functions and data; the stand-ins passed in are used from the
// calling thread only.
#ifndef TESTS_CLIENT_SUPPORT_JETONS_H_
#define TESTS_CLIENT_SUPPORT_JETONS_H_

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "client/Surligneur.h"
#include "client/TexteEnAttente.h"
#include "client/support/ComposantsFactices.h"
#include "support/PageAttendue.h"

namespace essai {

// t, n times over.
inline std::string Repete(const std::string& t, int n) {
  std::string r;
  while (n-- > 0) r += t;
  return r;
}

// Cuts the whole of source, token by token, with either translator; a token
// that takes no byte fails the calling test.
template <class Traducteur>
std::vector<std::string> Jetons(const std::string& source, ValidateurFactice& validateur,
                                Traducteur& traducteur) {
  TexteEnAttente attente(source);
  std::vector<std::string> jetons;
  while (!attente.Vide()) {
    const size_t avant = attente.Taille();
    jetons.push_back(ExtraireJeton(attente, &validateur, &traducteur));
    EXPECT_LT(attente.Taille(), avant) << "a token must take at least one byte";
  }
  return jetons;
}

// One row of a table of sources: its name (the test's), the source, the
// tokens it must cut into.
struct Cas {
  const char* nom;
  std::string source;
  std::vector<std::string> jetons;
};

inline void PrintTo(const Cas& cas, std::ostream* os) { *os << cas.nom; }

// A table of Cas run with the translator Traducteur: each row's source must
// cut into its tokens. The fixture owns fresh stand-ins for each row.
template <class Traducteur>
class TableDeJetons : public ::testing::TestWithParam<Cas> {
 protected:
  void VerifierLaRangee() {
    EXPECT_EQ(Jetons(GetParam().source, validateur, traducteur), GetParam().jetons);
  }

  ValidateurFactice validateur;
  Traducteur traducteur;
};

}  // namespace essai

#endif  // TESTS_CLIENT_SUPPORT_JETONS_H_
