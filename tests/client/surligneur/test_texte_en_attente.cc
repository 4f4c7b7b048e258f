// The pending text against a plain string doing the same cuts.
#include <gtest/gtest.h>

#include <string>

#include "client/TexteEnAttente.h"

namespace {

TEST(TexteEnAttente, CoupesEtAjoutsMelesCommeUneChaine) {
  TexteEnAttente attente;
  std::string modele;
  unsigned graine = 7;
  // Enough bytes to cross the compaction threshold many times, with cuts of
  // every size, a total drain now and then, and NUL and high bytes.
  for (int tour = 0; tour < 3000; ++tour) {
    graine = graine * 1103515245u + 12345u;
    std::string morceau((graine >> 8) % 40, static_cast<char>(graine >> 16));
    attente.Ajouter(morceau);
    modele += morceau;
    size_t coupe = modele.empty() ? 0 : (graine >> 4) % (modele.size() + 1);
    if (tour % 97 == 0) coupe = modele.size();
    attente.Retirer(coupe);
    modele.erase(0, coupe);
    ASSERT_EQ(attente.Vue(), modele) << "tour " << tour;
    ASSERT_EQ(attente.Vide(), modele.empty());
  }
}

}  // namespace
